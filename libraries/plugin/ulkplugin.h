#ifndef ULKPLUGIN_H
#define ULKPLUGIN_H

#include "ulkpluginbase.h"

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>

class TUlkPluginAction;
class TUlkPluginLibrary;
class TUlkPluginPage;

// The unit that contributes tasks. It owns its actions, a few string values
// and the link to its manager, through which page changes, action changes
// and jumps pass.
class TUlkPlugin : public TUlkPluginBase
{
    Q_OBJECT

public:
    // Registers with the manager as the last step, before a subclass's own
    // constructor body runs. The library is null for a built-in plugin.
    TUlkPlugin(TUlkPluginManager *manager, TUlkPluginLibrary *library, const char *name);
    ~TUlkPlugin() override;

    QString paramName() const override;
    TUlkPluginManager *manager() const override;

    // Shown by the home page; null by default.
    virtual QString statusMessage() const;
    virtual TUlkPluginAction *findAction(const QString &name) const;
    virtual bool actionChanged(TUlkPluginAction *action);
    virtual void setValue(const QString &key, const QString &value);
    // Null for a key never set.
    virtual QString value(const QString &key) const;
    virtual TUlkPluginLibrary *library() const;
    virtual bool registerWithManager();
    virtual bool unregisterFromManager();

    const QList<TUlkPluginAction *> &actions() const;
    // Actions do not add themselves.
    void addAction(TUlkPluginAction *action);
    bool removeAction(TUlkPluginAction *action);
    // The manager's resolution, which throws TUlkException for a dotted path
    // through a plugin or action that does not exist.
    TUlkPluginPage *findPage(const QString &name) const;
    // On success the path loses its first part.
    TUlkPluginAction *findActionInPath(QString &path) const;
    QPixmap loadPixmap(const QString &name) const;

public slots:
    // "action.page": the action's jump with the rest of the path.
    virtual bool jump(const QString &path);
    virtual void pageChanged(TUlkPluginPage *page);
    virtual bool pageChanging(TUlkPluginPage *from, TUlkPluginPage *&to, bool forward);

private:
    TUlkPluginManager *m_manager;
    QList<TUlkPluginAction *> m_actions;
    QMap<QString, QString> m_values;
    TUlkPluginLibrary *m_library;
};

#endif
