#include "ulkpluginmanager.h"

#include "ulkapppath.h"
#include "ulkcategory.h"
#include "ulkexception.h"
#include "ulkglobal.h"
#include "ulklog.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginpage.h"

#include <QScopeGuard>
#include <QTimer>

namespace {

const char useDefaultsName[] = "UseDefaults";

[[noreturn]] void throwNotFound(const char *format, const QString &name)
{
    throw TUlkException(QString::fromLatin1(format).arg(name).toUtf8().constData());
}

// A page that belongs to an action other than the one given.
TUlkPluginAction *otherAction(TUlkPluginPage *page, TUlkPluginAction *action)
{
    if (!page || !page->action() || page->action() == action)
        return nullptr;
    return page->action();
}

} // namespace

TUlkPluginManager::TUlkPluginManager(QObject *parent, const char *name, int flags)
    : TUlkPluginBase(parent, name)
    , m_flags(flags)
    , m_hideDefaults(ulkGlobalInt(QLatin1String(useDefaultsName)) != 0)
    , m_commandLine(QStringList())
{
    ulkSetCategoryOrder(QStringLiteral("Administrative Tasks"), 0);
}

TUlkPluginManager::~TUlkPluginManager()
{
    deletePlugins();
}

// Refused plugins are children too; they go while the lists still exist.
void TUlkPluginManager::deletePlugins()
{
    const QList<TUlkPlugin *> registered = m_plugins;
    qDeleteAll(registered);
    qDeleteAll(findChildren<TUlkPlugin *>(QString(), Qt::FindDirectChildrenOnly));
}

QString TUlkPluginManager::statusMessage() const
{
    QStringList messages;
    for (const TUlkPlugin *plugin : m_plugins) {
        const QString message = plugin->statusMessage();
        if (!message.isEmpty())
            messages.append(message);
    }
    return messages.isEmpty() ? QString() : messages.join(QLatin1Char(' '));
}

TUlkPlugin *TUlkPluginManager::findPlugin(const QString &name) const
{
    for (TUlkPlugin *plugin : m_plugins) {
        if (plugin->objectName() == name)
            return plugin;
    }
    return nullptr;
}

bool TUlkPluginManager::registerPlugin(TUlkPlugin *plugin)
{
    if (!plugin || m_plugins.contains(plugin) || m_pluginNames.contains(plugin->objectName()))
        return false;
    m_plugins.append(plugin);
    m_pluginNames.insert(plugin->objectName(), plugin);
    return true;
}

bool TUlkPluginManager::unregisterPlugin(TUlkPlugin *plugin)
{
    if (!m_plugins.removeOne(plugin))
        return false;
    m_pluginNames.remove(plugin->objectName());
    return true;
}

int TUlkPluginManager::pluginCount() const
{
    return int(m_plugins.size());
}

const QList<TUlkPlugin *> &TUlkPluginManager::plugins() const
{
    return m_plugins;
}

QString TUlkPluginManager::appPath()
{
    return ulkAppPath();
}

int TUlkPluginManager::flags() const
{
    return m_flags;
}

int TUlkPluginManager::setFlags(int flags)
{
    const int old = m_flags;
    m_flags = flags;
    return old;
}

bool TUlkPluginManager::hideDefaults() const
{
    return m_hideDefaults;
}

const TUlkCommandLine &TUlkPluginManager::commandLine() const
{
    return m_commandLine;
}

QString TUlkPluginManager::sideBarImageName() const
{
    ulkLog(QStringLiteral("manager sideBarImageName %1")
               .arg(m_currentAction ? QStringLiteral("ACTION") : QStringLiteral("NO ACTION")));
    return m_currentAction ? m_currentAction->sideBarImageName() : QString();
}

TUlkPluginAction *TUlkPluginManager::currentAction() const
{
    return m_currentAction;
}

TUlkPluginPage *TUlkPluginManager::currentPage() const
{
    return m_currentAction ? m_currentAction->currentPage() : nullptr;
}

bool TUlkPluginManager::isLastPage() const
{
    return m_currentAction && m_currentAction->isLastPage();
}

bool TUlkPluginManager::isRunningDeferredSlot() const
{
    return m_deferredDepth > 0;
}

// The member is in SLOT() form: a code digit, the name, the arguments.
void TUlkPluginManager::callLater(QObject *receiver, const char *member)
{
    const QByteArray signature = QMetaObject::normalizedSignature(member + 1);
    const QByteArray name = signature.left(signature.indexOf('('));
    const QPointer<QObject> target(receiver);
    QTimer::singleShot(1, receiver, [this, target, name] {
        if (!target)
            return;
        ++m_deferredDepth;
        const auto done = qScopeGuard([this] { --m_deferredDepth; });
        QMetaObject::invokeMethod(target, name.constData());
    });
}

bool TUlkPluginManager::removeFromHistory(TUlkPluginPage *page)
{
    const qsizetype at = m_history.indexOf(page);
    if (at < 0)
        return false;
    m_history.removeAt(at);
    return true;
}

TUlkPluginPage *TUlkPluginManager::findPage(const QString &name) const
{
    QStringList parts = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    TUlkPluginAction *action = m_currentAction;
    TUlkPlugin *plugin = action ? action->plugin() : nullptr;
    if (parts.size() == 3) {
        plugin = m_pluginNames.value(parts.takeFirst());
        if (!plugin)
            throwNotFound("Could not find plugin %1 in findPage", name);
    }
    if (parts.size() == 2) {
        if (!plugin)
            return nullptr;
        action = plugin->findAction(parts.takeFirst());
        if (!action)
            throwNotFound("Could not find action %1 in findPage", name);
    }
    if (!action || parts.isEmpty())
        return nullptr;
    return action->findPage(parts.first());
}

void TUlkPluginManager::cancel()
{
    if (m_currentAction)
        m_currentAction->cancel();
}

// A refused change keeps the history entry and the change of action.
bool TUlkPluginManager::nextPage(TUlkPluginPage *target)
{
    if (!m_currentAction)
        return true;
    if (!target)
        target = m_currentAction->findNextPage();
    if (!target)
        return true;
    TUlkPluginPage *current = m_currentAction->currentPage();
    if (!current || !current->isImplicit())
        m_history.prepend(current);
    const bool accepted = m_currentAction->pageChanging(current, target, true);
    if (TUlkPluginAction *action = otherAction(target, m_currentAction)) {
        m_currentAction = action;
        emit changeAction(action);
    }
    if (!accepted)
        return false;
    ulkLog(QStringLiteral("next page: %1").arg(target ? target->objectName() : QString()));
    m_currentAction->setPage(target);
    return true;
}

// A refused change back to a page still goes ahead; only leaving the action
// for the state before its first page can be refused.
bool TUlkPluginManager::previousPage()
{
    TUlkPluginPage *current = currentPage();
    if (!current)
        return false;
    m_currentAction->reopenRequests(current);
    if (m_history.isEmpty())
        return false;
    TUlkPluginPage *target = m_history.takeFirst();
    const bool accepted = m_currentAction->pageChanging(current, target, false);
    if (TUlkPluginAction *action = otherAction(target, m_currentAction))
        m_currentAction = action;
    if (!accepted && !target)
        return false;
    m_currentAction->setPage(target);
    m_currentAction->dropRequests(m_currentAction->currentPage());
    return accepted;
}

void TUlkPluginManager::reset()
{
    if (m_currentAction)
        m_currentAction->relax();
    m_history.clear();
}

void TUlkPluginManager::updatePriorities()
{
    const QString message = tr("Finding tasks...");
    int total = int(m_plugins.size());
    int done = 0;
    emit progress(0, total, message);
    const QList<TUlkPlugin *> plugins = m_plugins;
    for (TUlkPlugin *plugin : plugins) {
        const QList<TUlkPluginAction *> actions = plugin->actions();
        total += int(actions.size()) - 1;
        for (TUlkPluginAction *action : actions) {
            action->updatePriority();
            emit progress(++done, total, message);
        }
    }
}

bool TUlkPluginManager::selectAction(TUlkPluginAction *action)
{
    if (m_currentAction && !m_currentAction->relax())
        return false;
    m_currentAction = action;
    return !action || action->initialize();
}

QString TUlkPluginManager::paramName() const
{
    return QStringLiteral("/%1").arg(pathName());
}

TUlkPluginManager *TUlkPluginManager::manager() const
{
    return const_cast<TUlkPluginManager *>(this);
}

void TUlkPluginManager::setHideDefaults(bool hide)
{
    m_hideDefaults = hide;
    ulkSetGlobalInt(QLatin1String(useDefaultsName), hide ? 1 : 0, true);
    emit hideDefaultChange(hide);
}

bool TUlkPluginManager::jump(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    TUlkPlugin *plugin = findPlugin(parts.takeFirst());
    return plugin && plugin->jump(parts.join(QLatin1Char('.')));
}

void TUlkPluginManager::pageChanged(TUlkPluginPage *page)
{
    if (TUlkPluginAction *action = otherAction(page, m_currentAction))
        actionChanged(action);
    emit changed(page);
}

bool TUlkPluginManager::pageChanging(TUlkPluginPage *from, TUlkPluginPage *&to, bool forward)
{
    bool refuse = false;
    emit changing(from, to, forward, refuse);
    return !refuse;
}

bool TUlkPluginManager::actionChanged(TUlkPluginAction *action)
{
    return selectAction(action);
}

void TUlkPluginManager::progressBegin(QObject *receiver, const char *member)
{
    emit progBegin();
    if (receiver && member)
        callLater(receiver, member);
}

void TUlkPluginManager::progressEnd(QObject *receiver, const char *member)
{
    emit progEnd();
    if (receiver && member)
        callLater(receiver, member);
}

void TUlkPluginManager::progressMessage(const QString &message)
{
    emit progMessage(message);
}

void TUlkPluginManager::progressRange(int minimum, int maximum)
{
    emit progRange(minimum, maximum);
}

void TUlkPluginManager::progressUpdate(int value)
{
    emit progUpdate(value);
}

void TUlkPluginManager::enableNext(bool enable)
{
    emit nextEnableChange(enable);
}

void TUlkPluginManager::enableBack(bool enable)
{
    emit backEnableChange(enable);
}

void TUlkPluginManager::doShutdown()
{
    emit shutdown();
}

void TUlkPluginManager::changeButtonCaption(int button, const QString &caption)
{
    emit buttonCaption(button, caption);
}
