/*
 * Implements the plugin manager: it keeps the registered plugins in a list and a name map, finds
 * plugin files along its search paths and loads their libraries, and drives the wizard through the
 * current action. Loading runs loadPlugins, then buildPluginPaths, then buildPluginList, then
 * loadPlugin for each entry; the first call fills the paths that the scan and each library use.
 * Navigation shares m_currentAction and m_history: nextPage pushes the page it leaves and
 * previousPage pops it, and a null entry stands for the state before an action's first page. Pages
 * reach the window only through this object's progress, button and shutdown signals.
 */
#include "ulkpluginmanager.h"

#include "ulkapppath.h"
#include "ulkcategory.h"
#include "ulkexception.h"
#include "ulkglobal.h"
#include "ulklocale.h"
#include "ulklog.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginfiletrust.h"
#include "ulkpluginlibrary.h"
#include "ulkpluginpage.h"
#include "ulksettings.h"
#include "ulktranslationfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <memory>

namespace {

// Global key behind hideDefaults: the constructor reads it and setHideDefaults writes it back.
const char useDefaultsName[] = "UseDefaults";

// The whole name given goes into the message, so a failed "a.b.c" in findPage reports all three
// parts.
[[noreturn]] void throwNotFound(const char *format, const QString &name)
{
    throw TUlkException(QString::fromLatin1(format).arg(name).toUtf8().constData());
}

// A page that belongs to an action other than the one given.
TUlkPluginAction *otherAction(TUlkPluginPage *page, TUlkPluginAction *action)
{
    // A null page, a page with no action, or a page of the given action all answer null, so
    // callers switch actions only on a real change.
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
    // Deletes through a copy, so the loop is not disturbed if a plugin's destructor changes
    // m_plugins.
    const QList<TUlkPlugin *> registered = m_plugins;
    qDeleteAll(registered);
    // A deleted QObject leaves its parent's children, so this finds only the children that were
    // never registered.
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
    // Gives a null string when no plugin has a message.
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
    // The map is keyed by the object name at registration, and unregisterPlugin removes by the
    // name at that time, so a registered plugin must not be renamed.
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

const QMap<QString, TUlkPluginLibrary *> &TUlkPluginManager::libraries() const
{
    return m_libraries;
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

TUlkPluginManager::BackTarget TUlkPluginManager::backTarget() const
{
    if (!currentPage() || m_history.isEmpty())
        return BackTarget::None;
    // History entries are QPointers, so a page deleted since it was pushed also reads as null here
    // and counts as ActionStart.
    return m_history.first() ? BackTarget::Page : BackTarget::ActionStart;
}

bool TUlkPluginManager::isRunningDeferredSlot() const
{
    // A count rather than a flag, so a deferred slot that itself runs another deferred slot keeps
    // this true until both finish.
    return m_deferredDepth > 0;
}

bool TUlkPluginManager::isUninterruptible() const
{
    return m_uninterruptible;
}

void TUlkPluginManager::setUninterruptible(bool uninterruptible)
{
    // Emits only on a real change.
    if (uninterruptible == m_uninterruptible)
        return;
    m_uninterruptible = uninterruptible;
    emit uninterruptibleChanged(uninterruptible);
}

// The member is in SLOT() form: a code digit, the name, the arguments. The
// manager may be gone before the call, or go during it.
void TUlkPluginManager::callLater(QObject *receiver, const char *member)
{
    // Skips the SLOT() code digit; for "1doWork()" the name becomes "doWork". Only the name is
    // kept and invokeMethod passes no arguments, so the slot runs as a method without arguments.
    const QByteArray signature = QMetaObject::normalizedSignature(member + 1);
    const QByteArray name = signature.left(signature.indexOf('('));
    const QPointer<QObject> target(receiver);
    const QPointer<TUlkPluginManager> self(this);
    // The receiver is the timer's context, so the call runs in its thread; the lambda checks it
    // again anyway.
    QTimer::singleShot(1, receiver, [self, target, name] {
        if (!target)
            return;
        if (self)
            ++self->m_deferredDepth;
        // The guard lowers the count on every way out and checks self again, since the slot may
        // delete the manager.
        const auto done = qScopeGuard([self] {
            if (self)
                --self->m_deferredDepth;
        });
        QMetaObject::invokeMethod(target, name.constData());
    });
}

bool TUlkPluginManager::removeFromHistory(TUlkPluginPage *page)
{
    // Newest first, so indexOf finds the newest entry; a null page matches the newest null entry,
    // which may be an action start or a page deleted since.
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
    // "p.a.x" looks p up in the name map and throws if it is absent, leaving "a.x" for the next
    // step.
    if (parts.size() == 3) {
        plugin = m_pluginNames.value(parts.takeFirst());
        if (!plugin)
            throwNotFound("Could not find plugin %1 in findPage", name);
    }
    // With two parts but no plugin, which happens when there is no current action, the answer is
    // null rather than an exception.
    if (parts.size() == 2) {
        if (!plugin)
            return nullptr;
        action = plugin->findAction(parts.takeFirst());
        if (!action)
            throwNotFound("Could not find action %1 in findPage", name);
    }
    // An empty name gives null; four or more parts skip both branches and search the current
    // action for the first part.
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
    // Nothing to leave counts as success, as does a current action with no next page.
    if (!m_currentAction)
        return true;
    if (!target)
        target = m_currentAction->findNextPage();
    if (!target)
        return true;
    TUlkPluginPage *current = m_currentAction->currentPage();
    // Implicit pages never enter the history, so Back passes over them; a null current page is
    // pushed as null and later reads as ActionStart.
    if (!current || !current->isImplicit())
        m_history.prepend(current);
    const bool accepted = m_currentAction->pageChanging(current, target, true);
    // The action switch comes before the refusal test and sets m_currentAction directly, without
    // relax or initialize.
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
    // Reopens the current page's requests even when the history is empty and the call then fails.
    m_currentAction->reopenRequests(current);
    if (m_history.isEmpty())
        return false;
    // The entry is taken off before the action is asked, so a refusal does not restore it.
    TUlkPluginPage *target = m_history.takeFirst();
    const bool accepted = m_currentAction->pageChanging(current, target, false);
    // Unlike nextPage, this switch emits no changeAction.
    if (TUlkPluginAction *action = otherAction(target, m_currentAction))
        m_currentAction = action;
    // Example: history [p2, null] and current p3; a refused change to p2 still shows p2 and
    // answers false, while a refused change to null answers false and stays on p3.
    if (!accepted && !target)
        return false;
    m_currentAction->setPage(target);
    m_currentAction->dropRequests(m_currentAction->currentPage());
    return accepted;
}

void TUlkPluginManager::reset()
{
    // The action's answer to relax is ignored; the current action stays selected.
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
        // Each plugin counts one step before its loop and then corrects for its actions, so total
        // ends as the number of actions. Example: plugins with 3 and 0 actions give 2, then 4,
        // then 3, and done reaches 3 without passing total.
        total += int(actions.size()) - 1;
        for (TUlkPluginAction *action : actions) {
            action->updatePriority();
            emit progress(++done, total, message);
        }
    }
}

bool TUlkPluginManager::selectAction(TUlkPluginAction *action)
{
    // A current action that refuses to relax keeps its place. A null action deselects and
    // succeeds.
    if (m_currentAction && !m_currentAction->relax())
        return false;
    // Set before initialize runs, so an action that fails to initialize is still current.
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
    // Emits even when the value is unchanged.
    emit hideDefaultChange(hide);
}

bool TUlkPluginManager::jump(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    TUlkPlugin *plugin = findPlugin(parts.takeFirst());
    // "disk.setup.start" asks plugin "disk" to jump to "setup.start"; an unknown plugin or an
    // empty path answers false.
    return plugin && plugin->jump(parts.join(QLatin1Char('.')));
}

void TUlkPluginManager::pageChanged(TUlkPluginPage *page)
{
    // A page of another action selects that action first; a refusal from selectAction is ignored
    // and changed is still emitted.
    if (TUlkPluginAction *action = otherAction(page, m_currentAction))
        actionChanged(action);
    emit changed(page);
}

bool TUlkPluginManager::pageChanging(TUlkPluginPage *from, TUlkPluginPage *&to, bool forward)
{
    bool refuse = false;
    // Handlers may set refuse and replace to; with several handlers, the last to write wins.
    emit changing(from, to, forward, refuse);
    return !refuse;
}

bool TUlkPluginManager::actionChanged(TUlkPluginAction *action)
{
    return selectAction(action);
}

void TUlkPluginManager::progressBegin(QObject *receiver, const char *member)
{
    // The signal goes out at once; the member runs only after control returns to the event loop.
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

namespace {

// Each argument once, in the order given.
QStringList plainArguments(const TUlkCommandLine &commandLine)
{
    QStringList arguments;
    // The count is read from the class, not from the object passed in.
    for (int i = 0; i < TUlkCommandLine::argumentCount(); ++i) {
        const QString argument = commandLine.argument(i);
        if (!arguments.contains(argument))
            arguments.append(argument);
    }
    return arguments;
}

// Adds the name and the absolute path of each plugin file in the directory
// whose name is not listed yet.
void scanDirectory(const QString &path, QStringList &list)
{
    // Capture 2 is the plugin name: "libkvw_disk.so" and "kvw_disk.xml" both give "disk".
    static const QRegularExpression pluginFileName(QStringLiteral("(lib)?kvw_(.+)\\.(so|xml)"));
    ulkLog(QStringLiteral("buildPluginList: Looking for plugins in %1").arg(path));
    const QFileInfo directory(path);
    if (!directory.isDir() || !directory.isReadable())
        return;
    // Sorted by name ignoring case, so in one directory "kvw_disk.xml" comes before
    // "libkvw_disk.so" and the library is then skipped as a repeated name.
    const QFileInfoList entries
        = QDir(path).entryInfoList({ QStringLiteral("libkvw_*.so"), QStringLiteral("kvw_*.xml") },
            QDir::Files | QDir::NoSymLinks | QDir::Readable | QDir::CaseSensitive,
            QDir::Name | QDir::IgnoreCase);
    ulkLog(QStringLiteral("buildPluginList: directory is not empty"));
    for (const QFileInfo &entry : entries) {
        const QString file = entry.absoluteFilePath();
        ulkLog(QStringLiteral("buildPluginList: considering %1").arg(file));
        const QRegularExpressionMatch match = pluginFileName.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        const QString name = match.captured(2);
        if (list.contains(name) || !ulkIsTrustedPluginFile(file))
            continue;
        // Adds two entries per file, the name and the path, and loadPlugins loads each entry on
        // its own.
        list << name << file;
    }
}

} // namespace

int TUlkPluginManager::buildPluginPaths()
{
    // Order matters: the scan keeps the first file of each name, so the configured paths win over
    // ".", "lib" and "../lib" (relative to the working directory), then Qt's paths, then the
    // application's directory.
    m_pluginPaths = ulkGlobalStringList(QStringLiteral("PluginPaths"));
    m_pluginPaths << QStringLiteral(".") << QStringLiteral("lib") << QStringLiteral("../lib");
    m_pluginPaths += QCoreApplication::libraryPaths();
    const QString application = appPath();
    m_pluginPaths << application << application + QStringLiteral("/../lib")
                  << application + QStringLiteral("/lib");
    return int(m_pluginPaths.size());
}

const QStringList &TUlkPluginManager::pluginPaths() const
{
    return m_pluginPaths;
}

int TUlkPluginManager::buildPluginList(QStringList &list)
{
    const QStringList arguments = plainArguments(m_commandLine);
    // Command-line arguments replace whatever the caller passed.
    if (!arguments.isEmpty()) {
        list = arguments;
        return int(list.size());
    }
    // A list the caller filled is kept, and the scan is skipped.
    if (list.isEmpty()) {
        for (const QString &path : std::as_const(m_pluginPaths))
            scanDirectory(path, list);
    }
    return int(list.size());
}

// The toolkit's library paths stay as they are: Qt loads its own plugins
// through them. Libraries look for descriptions along the search paths.
int TUlkPluginManager::loadPlugins()
{
    buildPluginPaths();
    QStringList list;
    buildPluginList(list);
    ulkLog(QStringLiteral("PluginPaths: %1").arg(m_pluginPaths.join(QLatin1Char(':'))));
    ulkLog(QStringLiteral("Plugins:     %1").arg(list.join(QLatin1Char(' '))));
    // Entries of the command line are the operator's choice; files found by
    // the scan must pass the checks again when they are used.
    const bool scanned = plainArguments(m_commandLine).isEmpty();
    for (const QString &entry : std::as_const(list))
        loadPlugin(entry, scanned);
    return 0;
}

namespace {

// The settings store need not be root's own, so running as root its path
// must pass the checks; a refused one leaves the entry as it is.
QString pathSetting(const QString &entry)
{
    // The entry, a name or a path, becomes part of the key, so each entry can be redirected to
    // another file.
    const QString key = QStringLiteral("/qvkvw/plugins/%1/path").arg(entry);
    const QString path = ulkReadSetting(key);
    // A null answer keeps the entry; only a non-null path is checked.
    if (path.isNull() || ulkIsTrustedPluginFile(path))
        return path;
    ulkLogInstance()->error(
        QStringLiteral("Refusing the setting %1: %2 is not a trusted plugin file").arg(key, path));
    return QString();
}

} // namespace

// A library whose entry function ran stays loaded even when it registered
// nothing: objects it made may still point into its code.
void TUlkPluginManager::loadPlugin(const QString &entry, bool scanned)
{
    const QString setting = pathSetting(entry);
    const QString path = setting.isNull() ? entry : setting;
    ulkLog(QStringLiteral("-------------------------- Library: %1").arg(path));
    auto library = std::make_unique<TUlkPluginLibrary>(path);
    library->setSearchPaths(m_pluginPaths);
    // Command-line entries without a setting are used as given; scanned entries and paths from
    // settings must pass the checks again.
    library->setTrustRequired(scanned || !setting.isNull());
    if (!library->load()) {
        // The library object is destroyed when the function returns.
        library->unload();
        qWarning("%s",
            qUtf8Printable(QStringLiteral("Failed to load %1 from %2")
                               .arg(path, m_pluginPaths.join(QLatin1Char(':')))));
        return;
    }
    const QString key = library->name();
    // Counted before init, so the registration test at the end sees only this library's plugins.
    const int count = pluginCount();
    // A key already kept is not initialized again; its translations are not reloaded either.
    if (!m_libraries.contains(key)) {
        for (const QString &name : library->translations())
            loadTranslation(name);
        if (library->init(this))
            ulkLog(QStringLiteral("registering: %1").arg(key));
    }
    // Without an entry call the unique_ptr destroys the object, and its destructor unloads the
    // library.
    if (!library->entryCalled())
        return;
    // From here on the library keeps itself for the rest of the run.
    TUlkPluginLibrary *kept = library.release();
    // A kept library that registered nothing stays loaded but is not listed in libraries().
    if (pluginCount() > count)
        m_libraries.insert(key, kept);
}

void TUlkPluginManager::loadTranslation(const QString &name)
{
    // Keyed by name only, so a later change of locale does not reload a translation.
    if (m_translations.contains(name))
        return;
    const QString locale = ulkLocaleCode();
    ulkLoadTranslation(locale, name, appPath());
    m_translations.insert(name, locale);
}
