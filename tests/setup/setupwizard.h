#ifndef SETUPWIZARD_H
#define SETUPWIZARD_H

#include "stpmanager.h"
#include "ulkframe.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginmanager.h"
#include "ulkpluginpage.h"
#include "ulkpluginwidget.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

// A setup plugin in small: a plugin holding a setup manager as
// "SetupManager" and one task, in a plugin widget. Tests add the pages they
// drive, then enter the task.
struct SetupWizard
{
    // The description is read from a file, as the wizard reads it.
    explicit SetupWizard(const QString &description = QStringLiteral("<setup/>"))
    {
        plugin->setPointerSymbol(QStringLiteral("SetupManager"), setupManager);
        plugin->addAction(action);
        QFile file(directory.filePath(QStringLiteral("setup.xml")));
        if (file.open(QIODevice::WriteOnly) && file.write(description.toUtf8()) > 0) {
            file.close();
            setupManager->setConfigPath(file.fileName());
        }
    }

    template <class Page> Page *add(Page *page)
    {
        action->addPage(page);
        return page;
    }

    // Enters the task and moves to its first page that agrees to be shown.
    void start()
    {
        widget.showHomePage();
        widget.changeTask(action);
        widget.next();
    }

    TUlkPluginPage *shownPage() const
    {
        const auto *frame = qobject_cast<TUlkFrame *>(widget.currentWidget());
        return frame ? frame->page() : nullptr;
    }

    template <class Widget> Widget *child(const QString &name) const
    {
        const auto *frame = qobject_cast<TUlkFrame *>(widget.currentWidget());
        return frame ? frame->findChild<Widget *>(name) : nullptr;
    }

    QTemporaryDir directory;
    TUlkPluginManager pluginManager;
    TUlkPlugin *plugin = new TUlkPlugin(&pluginManager, nullptr, "Setup");
    TStpManager *setupManager = new TStpManager(QString(), plugin);
    TUlkPluginAction *action = new TUlkPluginAction(plugin, QStringLiteral("SetupInstallAction"));
    TUlkPluginWidget widget { nullptr, "fpPluginWidget", &pluginManager };
};

// Clicks the only button of the next message box shown, and keeps its text.
class MessageBoxAnswer
{
public:
    MessageBoxAnswer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_text = box->text();
            m_timer.stop();
            box->accept();
        });
        m_timer.start();
    }

    QString text() const
    {
        return m_text;
    }

private:
    QTimer m_timer;
    QString m_text;
};

#endif
