/*
 * Holds a plugin's actions and string values, and passes registration, page lookups and
 * page-change notices on to its manager. With no manager, each forwarding call answers false or
 * null. The constructor registers and the destructor unregisters first, so the manager stops
 * listing the plugin before its actions are deleted. A jump resolves the first dotted part to an
 * action by object name and hands the rest to that action.
 */
#include "ulkplugin.h"

#include "ulkpixmap.h"
#include "ulkpluginaction.h"
#include "ulkpluginmanager.h"

TUlkPlugin::TUlkPlugin(TUlkPluginManager *manager, TUlkPluginLibrary *library, const char *name)
    : TUlkPluginBase(manager, name)
    , m_manager(manager)
    , m_library(library)
{
    registerWithManager();
}

// Leaves the manager's lists before the actions go, so that nothing finds a
// plugin on its way out.
TUlkPlugin::~TUlkPlugin()
{
    unregisterFromManager();
    // Iterates a copy, because removeOne inside the loop changes m_actions.
    const QList<TUlkPluginAction *> actions = m_actions;
    for (TUlkPluginAction *action : actions) {
        m_actions.removeOne(action);
        delete action;
    }
}

QString TUlkPlugin::paramName() const
{
    // For example, a pathName of "net" gives "/qvkvw/net".
    return QStringLiteral("/qvkvw/%1").arg(pathName());
}

TUlkPluginManager *TUlkPlugin::manager() const
{
    return m_manager;
}

QString TUlkPlugin::statusMessage() const
{
    return QString();
}

TUlkPluginAction *TUlkPlugin::findAction(const QString &name) const
{
    // A linear search by object name; if two actions share a name, the one added first wins.
    for (TUlkPluginAction *action : m_actions) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

bool TUlkPlugin::actionChanged(TUlkPluginAction *action)
{
    return m_manager && m_manager->actionChanged(action);
}

void TUlkPlugin::setValue(const QString &key, const QString &value)
{
    m_values.insert(key, value);
}

QString TUlkPlugin::value(const QString &key) const
{
    return m_values.value(key);
}

TUlkPluginLibrary *TUlkPlugin::library() const
{
    return m_library;
}

bool TUlkPlugin::registerWithManager()
{
    return m_manager && m_manager->registerPlugin(this);
}

bool TUlkPlugin::unregisterFromManager()
{
    return m_manager && m_manager->unregisterPlugin(this);
}

const QList<TUlkPluginAction *> &TUlkPlugin::actions() const
{
    return m_actions;
}

void TUlkPlugin::addAction(TUlkPluginAction *action)
{
    // Null actions and actions already listed are skipped, so the list never holds duplicates.
    if (action && !m_actions.contains(action))
        m_actions.append(action);
}

bool TUlkPlugin::removeAction(TUlkPluginAction *action)
{
    return m_actions.removeOne(action);
}

TUlkPluginPage *TUlkPlugin::findPage(const QString &name) const
{
    return m_manager ? m_manager->findPage(name) : nullptr;
}

TUlkPluginAction *TUlkPlugin::findActionInPath(QString &path) const
{
    // For "setup.network.page" the action "setup" is looked up and, when found, path becomes
    // "network.page". Empty parts are skipped, so "..setup" also finds setup. When nothing is
    // found, path is left as it was.
    QStringList parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return nullptr;
    TUlkPluginAction *action = findAction(parts.takeFirst());
    if (action)
        path = parts.join(QLatin1Char('.'));
    return action;
}

QPixmap TUlkPlugin::loadPixmap(const QString &name) const
{
    return ulkLoadPixmap(name);
}

bool TUlkPlugin::jump(const QString &path)
{
    // Works on a copy, because findActionInPath trims the path it is given.
    QString rest = path;
    TUlkPluginAction *action = findActionInPath(rest);
    return action && action->jump(rest);
}

void TUlkPlugin::pageChanged(TUlkPluginPage *page)
{
    if (m_manager)
        m_manager->pageChanged(page);
}

bool TUlkPlugin::pageChanging(TUlkPluginPage *from, TUlkPluginPage *&to, bool forward)
{
    return m_manager && m_manager->pageChanging(from, to, forward);
}
