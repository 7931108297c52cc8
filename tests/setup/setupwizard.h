#ifndef SETUPWIZARD_H
#define SETUPWIZARD_H

#include "installfixture.h"
#include "stpfiledialog.h"
#include "stpmanager.h"
#include "ulkframe.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginpage.h"
#include "ulkpluginwidget.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>

// A setup plugin in small: a plugin holding a setup manager as
// "SetupManager" and one task, on the install fixture's plugin manager and
// page area. Tests add the pages they drive, then enter the task.
struct SetupWizard
{
    // The description is read from a file, as the wizard reads it.
    explicit SetupWizard(const QString &description = QStringLiteral("<setup/>"));

    template <class Page> Page *add(Page *page)
    {
        action->addPage(page);
        return page;
    }

    // Enters the task and moves to its first page that agrees to be shown.
    void start();

    TUlkPluginPage *shownPage() const;

    // The last state of the wizard's "Next" button.
    bool nextEnabled() const;

    template <class Widget> Widget *child(const QString &name) const
    {
        const auto *frame = qobject_cast<TUlkFrame *>(widget.currentWidget());
        return frame ? frame->findChild<Widget *>(name) : nullptr;
    }

    InstallFixture install;
    TUlkPlugin *plugin = new TUlkPlugin(&install.manager(), nullptr, "Setup");
    TStpManager *setupManager = new TStpManager(QString(), plugin);
    TUlkPluginAction *action = new TUlkPluginAction(plugin, QStringLiteral("SetupInstallAction"));
    TUlkPluginWidget &widget = install.widget();
    QSignalSpy nexts { &widget, &TUlkPluginWidget::enableNext };
};

// Clicks the only button of the next message box shown, and keeps its text.
class MessageBoxAnswer
{
public:
    MessageBoxAnswer();

    QString text() const;

private:
    QTimer m_timer;
    QString m_text;
};

// How the page set up the dialog it asked for.
struct DialogSeen
{
    QString name;
    QString title;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool dirsOnly = false;
    QStringList filters;
    QString directory;
};

// Answers every dialog with the path it holds (null: cancelled) and counts
// them.
class DialogAnswer
{
public:
    explicit DialogAnswer(const QString &path = QString());
    DialogAnswer(const DialogAnswer &) = delete;
    DialogAnswer &operator=(const DialogAnswer &) = delete;
    ~DialogAnswer();

    void setPath(const QString &path);

    int asked = 0;
    DialogSeen seen;

private:
    QString m_path;
};

#endif
