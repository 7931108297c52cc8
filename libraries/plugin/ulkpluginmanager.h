#ifndef ULKPLUGINMANAGER_H
#define ULKPLUGINMANAGER_H

#include "ulkcommandline.h"
#include "ulkpluginbase.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

class TUlkPlugin;
class TUlkPluginAction;
class TUlkPluginLibrary;
class TUlkPluginPage;

// The registry of plugins and the wizard's navigator: the current action,
// the history of pages, Next, Back and jumps, and the hub through which pages
// reach the window's progress display, buttons and shutdown.
class TUlkPluginManager : public TUlkPluginBase
{
    Q_OBJECT

public:
    // The wizard's buttons, as changeButtonCaption numbers them.
    enum Button { CloseButton = 1, BackButton = 2, NextButton = 3 };
    // Where Back from the current page leads: nowhere, to an earlier page,
    // or to the state before the action's first page.
    enum class BackTarget { None, Page, ActionStart };

    explicit TUlkPluginManager(
        QObject *parent = nullptr, const char *name = nullptr, int flags = 0);
    // Deletes every plugin it owns, registered or not.
    ~TUlkPluginManager() override;

    virtual QString statusMessage() const;
    virtual TUlkPlugin *findPlugin(const QString &name) const;

    // False for a plugin already registered or a name already taken.
    bool registerPlugin(TUlkPlugin *plugin);
    bool unregisterPlugin(TUlkPlugin *plugin);
    int pluginCount() const;
    const QList<TUlkPlugin *> &plugins() const;
    // Libraries that registered plugins, by "description::library".
    const QMap<QString, TUlkPluginLibrary *> &libraries() const;
    static QString appPath();

    // The directories searched for plugin files, duplicates kept.
    int buildPluginPaths();
    const QStringList &pluginPaths() const;
    // The plain command-line arguments, or else the name and the absolute
    // path of each plugin file found along the search paths.
    int buildPluginList(QStringList &list);
    // Loads every plugin of the list into this manager; answers 0.
    int loadPlugins();

    int flags() const;
    // Answers the old flags.
    int setFlags(int flags);
    bool hideDefaults() const;
    const TUlkCommandLine &commandLine() const;
    QString sideBarImageName() const;

    TUlkPluginAction *currentAction() const;
    TUlkPluginPage *currentPage() const;
    bool isLastPage() const;
    BackTarget backTarget() const;
    // True while a slot that a page asked for with progressBegin or
    // progressEnd runs.
    bool isRunningDeferredSlot() const;
    // True while a page does work that must not be cut off half way; the
    // window refuses to close meanwhile.
    bool isUninterruptible() const;
    // Removes the newest entry of the page.
    bool removeFromHistory(TUlkPluginPage *page);

    // "page" in the current action, "action.page" in its plugin,
    // "plugin.action.page"; a name of more parts is its first part in the
    // current action. Throws TUlkException for a plugin or action that does
    // not exist; without a current action only the three-part form resolves.
    TUlkPluginPage *findPage(const QString &name) const;

public slots:
    void cancel();
    // Without a target the current action searches for one.
    bool nextPage(TUlkPluginPage *target = nullptr);
    bool previousPage();
    void reset();
    void updatePriorities();
    bool selectAction(TUlkPluginAction *action);
    QString paramName() const override;
    TUlkPluginManager *manager() const override;
    virtual void setHideDefaults(bool hide);
    // "plugin.action.page...": the plugin's jump with the rest of the path.
    virtual bool jump(const QString &path);
    virtual void pageChanged(TUlkPluginPage *page);
    // Only over direct connections: receivers of changing may replace the
    // target and refuse the change.
    virtual bool pageChanging(TUlkPluginPage *from, TUlkPluginPage *&to, bool forward);
    virtual bool actionChanged(TUlkPluginAction *action);
    // The member, a slot of the receiver in SLOT() form, is called 1 ms later.
    virtual void progressBegin(QObject *receiver = nullptr, const char *member = nullptr);
    virtual void progressEnd(QObject *receiver = nullptr, const char *member = nullptr);
    virtual void progressMessage(const QString &message);
    virtual void progressRange(int minimum, int maximum);
    virtual void progressUpdate(int value);
    virtual void enableNext(bool enable);
    virtual void enableBack(bool enable);
    // Once per name and manager, in the locale's language.
    virtual void loadTranslation(const QString &name);
    virtual void doShutdown();
    // Buttons: see Button.
    virtual void changeButtonCaption(int button, const QString &caption);
    void setUninterruptible(bool uninterruptible);

signals:
    void changing(TUlkPluginPage *from, TUlkPluginPage *&to, bool forward, bool &refuse);
    void changed(TUlkPluginPage *page);
    void progress(int done, int total, QString message);
    void hideDefaultChange(bool hide);
    void changeAction(TUlkPluginAction *action);
    void progBegin();
    void progEnd();
    void progMessage(const QString &message);
    void progRange(int minimum, int maximum);
    void progUpdate(int value);
    void nextEnableChange(bool enable);
    void backEnableChange(bool enable);
    void moveNext();
    void moveBack();
    void shutdown();
    void buttonCaption(int button, const QString &caption);
    void uninterruptibleChanged(bool uninterruptible);

private:
    void deletePlugins();
    void callLater(QObject *receiver, const char *member);
    void loadPlugin(const QString &entry, bool scanned);

    QList<TUlkPlugin *> m_plugins;
    QMap<QString, TUlkPlugin *> m_pluginNames;
    int m_flags;
    QPointer<TUlkPluginAction> m_currentAction;
    // Newest first; null stands for the state before an action's first page.
    QList<QPointer<TUlkPluginPage>> m_history;
    bool m_hideDefaults;
    TUlkCommandLine m_commandLine;
    int m_deferredDepth = 0;
    bool m_uninterruptible = false;
    QMap<QString, TUlkPluginLibrary *> m_libraries;
    QStringList m_pluginPaths;
    // Translation name to the locale it was loaded for.
    QMap<QString, QString> m_translations;
};

#endif
