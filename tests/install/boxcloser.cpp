// A Qt generic plugin that tests load into the unchanged installer
// (QT_QPA_GENERIC_PLUGINS=boxcloser). It reports every window shown on
// standard error, answers each message box with its only button and closes
// a main window as soon as it is shown.

#include <QAbstractButton>
#include <QApplication>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

void report(const QString &line)
{
    // Every line carries the "boxcloser: " prefix that pluginReport() strips.
    std::fprintf(stderr, "boxcloser: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

// Sorted class names, so the report does not depend on the order Qt lists windows.
QString windowList()
{
    QStringList names;
    for (const QWidget *widget : QApplication::topLevelWidgets())
        names.append(QString::fromLatin1(widget->metaObject()->className()));
    names.sort();
    return names.join(QLatin1Char(' '));
}

void answer(QMessageBox *box)
{
    // The icon is reported as its enum number and the flags as 0 or 1.
    report(QStringLiteral("box icon=%1 modal=%2 parent=%3 buttons=%4")
               .arg(int(box->icon()))
               .arg(box->isModal() ? 1 : 0)
               .arg(box->parentWidget() ? 1 : 0)
               .arg(box->buttons().size()));
    report(QStringLiteral("box title=") + box->windowTitle());
    report(QStringLiteral("box text=") + box->text());
    report(QStringLiteral("windows ") + windowList());
    // The box may be gone before the timer fires. The guard turns that into a no-op.
    const QPointer<QMessageBox> guard(box);
    // The zero-delay timer defers the click until this Show event has been handled. Boxes with
    // more than one button are left alone.
    QTimer::singleShot(0, box, [guard] {
        if (guard && guard->buttons().size() == 1)
            guard->buttons().first()->click();
    });
}

void closeLater(QWidget *window)
{
    const QPointer<QWidget> guard(window);
    // The result of close() is reported as 1 or 0, since a window may refuse to close.
    QTimer::singleShot(0, window, [guard] {
        if (guard)
            report(QStringLiteral("closed %1").arg(guard->close() ? 1 : 0));
    });
}

class BoxCloser : public QObject
{
public:
    BoxCloser()
    {
        // Filtering on the application sees events for every object, including windows made later.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only Show events on top-level widgets matter; child widgets are ignored below.
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!widget->isWindow())
            return false;
        report(QStringLiteral("shown ") + QString::fromLatin1(widget->metaObject()->className()));
        if (auto *box = qobject_cast<QMessageBox *>(widget))
            answer(box);
        else if (qobject_cast<QMainWindow *>(widget))
            closeLater(widget);
        // Always false, so the installer still receives every event.
        return false;
    }
};

} // namespace

class BoxCloserPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "boxcloser.json")

public:
    QObject *create(const QString &, const QString &) override
    {
        // The test can look for this line to confirm the plugin was loaded.
        report(QStringLiteral("loaded"));
        return new BoxCloser;
    }
};

#include "boxcloser.moc"
