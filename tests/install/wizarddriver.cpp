// A Qt generic plugin that tests load into the unchanged installer
// (QT_QPA_GENERIC_PLUGINS=wizarddriver) to go through the wizard as a user
// would. It reports on standard error every page shown and, once a page has
// settled, its texts and list items, then presses Next. The test steers it
// through the environment:
//   WIZARDDRIVER_CLOSE=<page>       closes the window on that page once it
//                                   waits for no work of its own
//   WIZARDDRIVER_CANCEL=<page>      presses Close there
//   WIZARDDRIVER_TERMINATE=<page>   sends the program SIGTERM there
//   WIZARDDRIVER_STUCK=<page>       describes that page once it stayed for
//                                   three looks with Next off, and closes
//                                   the window then
//   WIZARDDRIVER_CLOSE_WHEN=<file>  closes the window once that file exists
//                                   (so that a test's installer script can
//                                   say when it runs)
//   WIZARDDRIVER_PICTURES=<folder>  list items name the picture of that
//                                   folder they show
//   WIZARDDRIVER_CHOOSE=<text>      a page that keeps Next off has its texts
//                                   read to the end and the radio button of
//                                   that text chosen
//   WIZARDDRIVER_TICK=<text>        list items of that text are ticked
//   WIZARDDRIVER_SHOTS=<folder>     every settled page is saved as
//                                   <folder>/<page>.png
//   WIZARDDRIVER_REBOOT=1           the setup manager is told by name that
//                                   the installation needs a restart
//   WIZARDDRIVER_TEXTS=1            every visible label of the window is
//                                   reported too

#include "ulkframe.h"
#include "ulkpluginpage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGenericPlugin>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

// One line each: a line break inside a text is written as a backslash and "n".
void report(QString line)
{
    line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    std::fprintf(stderr, "wizarddriver: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

QImage normalized(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class Driver : public QObject
{
public:
    Driver()
    {
        const QDir pictures(qEnvironmentVariable("WIZARDDRIVER_PICTURES"));
        if (!pictures.path().isEmpty() && pictures.path() != QLatin1String("."))
            for (const QString &name : pictures.entryList({ QStringLiteral("*.png") }, QDir::Files))
                m_pictures.insert(name, normalized(QImage(pictures.filePath(name))));
        connect(&m_timer, &QTimer::timeout, this, &Driver::look);
        m_timer.start(100);
    }

private:
    QMainWindow *window() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *main = qobject_cast<QMainWindow *>(widget))
                return main;
        return nullptr;
    }

    static TUlkFrame *frameOf(QMainWindow *window)
    {
        auto *stack = window->findChild<QStackedWidget *>(QStringLiteral("fpPluginWidget"));
        return stack ? qobject_cast<TUlkFrame *>(stack->currentWidget()) : nullptr;
    }

    static TUlkPluginPage *pageOf(QMainWindow *window)
    {
        const TUlkFrame *frame = frameOf(window);
        return frame ? frame->page() : nullptr;
    }

    // The slot has no caller in the installer: only a test or a screenshot
    // wants the restart page.
    void askForRestart(const TUlkPluginPage *page)
    {
        if (m_restartAsked || !m_restart)
            return;
        const QObject *top = page;
        while (top->parent())
            top = top->parent();
        for (QObject *object : top->findChildren<QObject *>())
            if (qstrcmp(object->metaObject()->className(), "TStpManager") == 0) {
                m_restartAsked = QMetaObject::invokeMethod(object, "setNeedReboot");
                report(QStringLiteral("asked for a restart"));
                return;
            }
    }

    static void closeOn(QMainWindow *window, const QString &page)
    {
        report(QStringLiteral("closing on %1").arg(page));
        window->close();
    }

    // Closes the window, or presses Close, when asked to on this page, once
    // it has stayed idle for three looks: the work it started has ended.
    bool leave(QMainWindow *window, const QString &page) const
    {
        if (page.isEmpty())
            return false;
        if (page == m_closeOn) {
            closeOn(window, page);
            return true;
        }
        if (page == m_cancelOn) {
            report(QStringLiteral("cancelling on %1").arg(page));
            window->findChild<QPushButton *>(QStringLiteral("pbCancel"))->click();
            return true;
        }
        if (page == m_terminateOn) {
            report(QStringLiteral("terminating on %1").arg(page));
            kill(getpid(), SIGTERM);
            return true;
        }
        return false;
    }

    // Once only: a refused close is not asked again.
    void closeWhenAsked(QMainWindow *window)
    {
        if (m_closeWhen.isEmpty() || m_closedWhen || !QFileInfo::exists(m_closeWhen))
            return;
        m_closedWhen = true;
        report(QStringLiteral("closing as %1 exists").arg(m_closeWhen));
        window->close();
    }

    // As a user would: read to the end, then choose.
    void choose(QMainWindow *window) const
    {
        TUlkFrame *frame = frameOf(window);
        if (m_choice.isEmpty() || !frame)
            return;
        for (QTextEdit *view : frame->findChildren<QTextEdit *>())
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        for (QRadioButton *button : frame->findChildren<QRadioButton *>())
            if (button->text() == m_choice && button->isEnabled() && !button->isChecked())
                button->click();
    }

    // As shown: a disabled list shows its pictures in their disabled form.
    // Only where a user could: a disabled list takes no ticks.
    void tick(QMainWindow *window) const
    {
        TUlkFrame *frame = frameOf(window);
        if (m_ticked.isEmpty() || !frame)
            return;
        for (QTreeWidget *list : frame->findChildren<QTreeWidget *>()) {
            if (!list->isEnabled())
                continue;
            for (QTreeWidgetItem *item :
                list->findItems(m_ticked, Qt::MatchExactly | Qt::MatchRecursive))
                if (item->flags().testFlag(Qt::ItemIsUserCheckable)
                    && item->checkState(0) != Qt::Checked) {
                    report(QStringLiteral("ticking %1").arg(m_ticked));
                    item->setCheckState(0, Qt::Checked);
                }
        }
    }

    QString pictureOf(const QIcon &icon, QIcon::Mode mode) const
    {
        const QImage shown = normalized(icon.pixmap(32, 32, mode).toImage());
        for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it)
            if (it.value() == shown)
                return it.key();
        return icon.isNull() ? QStringLiteral("none") : QStringLiteral("other");
    }

    void describe(QMainWindow *window, const QString &page)
    {
        QWidget *frame = frameOf(window);
        report(QStringLiteral("settled %1").arg(page));
        report(QStringLiteral("title=%1")
                   .arg(window->findChild<QLabel *>(QStringLiteral("tlCaption"))->text()));
        for (const char *name : { "fpHead", "methodMsg", "fileMsg" })
            if (auto *label = frame->findChild<QLabel *>(QLatin1String(name)))
                report(QStringLiteral("%1=%2").arg(QLatin1String(name), label->text()));
        if (auto *list = frame->findChild<QTreeWidget *>(QStringLiteral("handlerlist"))) {
            const QIcon::Mode mode = list->isEnabled() ? QIcon::Normal : QIcon::Disabled;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                report(QStringLiteral("item %1 %2")
                           .arg(list->topLevelItem(i)->text(0),
                               pictureOf(list->topLevelItem(i)->icon(0), mode)));
        }
        for (const char *name : { "pbCancel", "pbBack", "pbNext" }) {
            auto *button = window->findChild<QPushButton *>(QLatin1String(name));
            report(QStringLiteral("%1 %2 %3")
                       .arg(QLatin1String(name), button->text(),
                           button->isEnabled() ? QStringLiteral("on") : QStringLiteral("off")));
        }
        if (m_allTexts)
            reportLabels(window);
        if (!m_shots.isEmpty())
            window->grab().save(QDir(m_shots).filePath(page + QStringLiteral(".png")));
    }

    static void reportLabels(QMainWindow *window)
    {
        report(QStringLiteral("window=%1").arg(window->windowTitle()));
        for (const QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                report(QStringLiteral("shown %1=%2").arg(label->objectName(), label->text()));
    }

    // A page waits for no work of its own while Next or Close is on: the
    // install list page turns both off while it runs.
    static bool idle(QMainWindow *window)
    {
        for (const char *name : { "pbNext", "pbCancel" })
            if (auto *button = window->findChild<QPushButton *>(QLatin1String(name));
                button && button->isEnabled())
                return true;
        return false;
    }

    // A page has settled when it stayed the same for three looks with
    // Next enabled.
    void look()
    {
        QMainWindow *main = window();
        if (!main || !main->isVisible())
            return;
        closeWhenAsked(main);
        const TUlkPluginPage *current = pageOf(main);
        const QString page = current ? current->objectName() : QString();
        if (page != m_page) {
            m_page = page;
            m_steady = 0;
            m_idle = 0;
            report(QStringLiteral("page %1").arg(page));
            if (current)
                askForRestart(current);
        }
        tick(main);
        auto *next = main->findChild<QPushButton *>(QStringLiteral("pbNext"));
        if (next && !next->isEnabled())
            choose(main);
        if (next && !next->isEnabled() && page == m_stuckOn) {
            if (++m_steady == 3) {
                describe(main, page);
                closeOn(main, page);
            }
            return;
        }
        if (idle(main) && ++m_idle == 3 && leave(main, page))
            return;
        if (!next || !next->isEnabled() || ++m_steady < 3)
            return;
        if (m_steady == 3)
            describe(main, page);
        if (m_steady == 4) {
            report(QStringLiteral("next on %1").arg(page));
            next->click();
            m_steady = 0;
        }
    }

    const QString m_closeOn = qEnvironmentVariable("WIZARDDRIVER_CLOSE");
    const QString m_cancelOn = qEnvironmentVariable("WIZARDDRIVER_CANCEL");
    const QString m_stuckOn = qEnvironmentVariable("WIZARDDRIVER_STUCK");
    const QString m_terminateOn = qEnvironmentVariable("WIZARDDRIVER_TERMINATE");
    const QString m_closeWhen = qEnvironmentVariable("WIZARDDRIVER_CLOSE_WHEN");
    const QString m_choice = qEnvironmentVariable("WIZARDDRIVER_CHOOSE");
    const QString m_ticked = qEnvironmentVariable("WIZARDDRIVER_TICK");
    const QString m_shots = qEnvironmentVariable("WIZARDDRIVER_SHOTS");
    const bool m_restart = qEnvironmentVariable("WIZARDDRIVER_REBOOT") == QLatin1String("1");
    const bool m_allTexts = qEnvironmentVariable("WIZARDDRIVER_TEXTS") == QLatin1String("1");
    QTimer m_timer;
    QString m_page;
    int m_steady = 0;
    int m_idle = 0;
    bool m_restartAsked = false;
    bool m_closedWhen = false;
    QMap<QString, QImage> m_pictures;
};

} // namespace

class WizardDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "wizarddriver.json")

public:
    QObject *create(const QString &, const QString &) override
    {
        report(QStringLiteral("loaded"));
        return new Driver;
    }
};

#include "wizarddriver.moc"
