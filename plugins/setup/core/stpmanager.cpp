/*
 * Loads a setup description, an XML document whose "setup" element holds top-level values and
 * "component" children, builds one handler per usable component through registered factories, and
 * runs those handlers in order. readConfig looks for the description by name and then below the
 * root path, copies its top-level values into the manager's strings and rebuilds the handler list.
 * start() makes a first pass that reports each handler's status and sums the progress weight, then
 * sets up each handler that is enabled and not yet Ok, relaying its signals. While a run is going,
 * m_running makes every call that would replace the description or the handler list refuse and
 * log.
 */
#include "stpmanager.h"

#include "stphandler.h"
#include "stprunoutcome.h"
#include "ulkapppath.h"
#include "ulkdescriptorhelpers.h"
#include "ulkdomfilter.h"
#include "ulkglobal.h"
#include "ulklocale.h"
#include "ulklog.h"
#include "ulkpluginfiletrust.h"
#include "ulkquitrequest.h"
#include "ulksubstitute.h"
#include "ulksystemhelpers.h"
#include "ulkxmlelement.h"
#include "ulkxmlnode.h"
#include "ulkxmlpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopedValueRollback>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A Failed handler also counts as needing a run, but runHandlers stops with Failed before the
// install loop whenever any handler is Failed.
bool needsRun(TStpHandler *handler)
{
    return handler->isEnabled() && handler->status() != STP::eStatusOk;
}

// A function-local static is built on first use, so a factory registered from another file's
// static initialiser still finds the map constructed.
QMap<QString, TStpHandlerFactory> &handlerFactories()
{
    static QMap<QString, TStpHandlerFactory> factories;
    return factories;
}

// For example, openFault("setup.xml", "Permission denied") gives "setup.xml cannot be opened:
// Permission denied".
QString openFault(const QString &fileName, const QString &reason)
{
    return QStringLiteral("%1 cannot be opened: %2").arg(fileName, reason);
}

// Running as root, a description the search found decides what runs as
// root, so it is read through the descriptor that passed the plugin file
// checks. Null when refused, with the checks' reason.
TUlkXmlNode *readTrustedDescription(const QString &fileName, QString &fault)
{
    // A non-null refusal marks the file as refused even when a descriptor came back; an empty but
    // non-null refusal would still count.
    QString refusal;
    TUlkFileDescriptor descriptor(ulkOpenTrustedFile(fileName, refusal));
    // errno is saved at once, because building the QFileInfo path and the strings below may
    // overwrite it before the open fault is worded.
    const int error = errno;
    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (!refusal.isNull()) {
        fault = QStringLiteral("%1 is refused: %2").arg(path, refusal);
        ulkLogInstance()->error(QStringLiteral("Refusing description %1: %2").arg(path, refusal));
        return nullptr;
    }
    // Reached only without a refusal: the open itself failed, so the saved errno gives the reason.
    if (!descriptor.isValid()) {
        fault = openFault(fileName, ulkSystemError(error));
        return nullptr;
    }
    QFile file;
    descriptor.openFile(file, QIODevice::ReadOnly);
    return stpReadDescription(file, fileName, fault);
}

TUlkXmlNode *readNamedDescription(const QString &fileName, QString &fault)
{
    // The open result is not checked here; stpReadDescription sees the closed file and reports its
    // errorString.
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    return stpReadDescription(file, fileName, fault);
}

// Where a description is looked for: the name, taken from the current
// directory, then below the root path, read below the directory held open
// as rootDescriptor when there is one. Checked: a default name, looked for
// where others may write.
struct SDescriptionSearch
{
    QString name;
    QString rootPath;
    // Negative means no directory is held open; setConfigPath passes -1, and readCandidate uses
    // openat only when this is 0 or more.
    int rootDescriptor;
    bool checked;
};

TUlkXmlNode *readCandidate(
    const SDescriptionSearch &search, const QString &candidate, bool belowRoot, QString &fault)
{
    // Through the descriptor the relative name is opened below that directory; the candidate path
    // serves only for messages. An absolute name falls through to a path read even below the root.
    if (belowRoot && search.rootDescriptor >= 0 && QDir::isRelativePath(search.name))
        return stpReadDescriptionAt(search.rootDescriptor, search.name, candidate, fault);
    // A directory or a missing path both give "is missing", so findDescription moves on to the
    // next candidate.
    if (!QFileInfo(candidate).isFile()) {
        fault = QStringLiteral("%1 is missing").arg(candidate);
        return nullptr;
    }
    // checked is set for relative names only, so an absolute name skips the plugin file checks.
    return search.checked ? readTrustedDescription(candidate, fault)
                          : readNamedDescription(candidate, fault);
}

// The first candidate that gives a document: one that is not there, is
// refused, cannot be opened or is not well formed is passed over. Null when
// none gives one, with the reason of the last one tried in fault.
TUlkXmlNode *findDescription(const SDescriptionSearch &search, QString &fileName, QString &fault)
{
    // For an absolute name, QDir::filePath returns the name unchanged, so there is one candidate.
    // For name "setup.xml" and root "/srv/pkg" the candidates are "setup.xml", then
    // "/srv/pkg/setup.xml".
    const QString belowRoot = QDir(search.rootPath).filePath(search.name);
    QStringList candidates { search.name };
    if (belowRoot != search.name)
        candidates.append(belowRoot);
    for (const QString &candidate : std::as_const(candidates)) {
        TUlkXmlNode *root = readCandidate(search, candidate, candidate == belowRoot, fault);
        // Each read overwrites fault, and a successful read clears it, so a failed first candidate
        // leaves no reason once the second one succeeds.
        if (root) {
            fileName = candidate;
            return root;
        }
    }
    return nullptr;
}

// A child that is there but empty reads as the empty text, not as missing.
QString presentText(const TUlkXmlNode *child)
{
    const QString text = child->text();
    return text.isNull() ? QStringLiteral("") : text;
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

// The top-level values of a description that the manager takes as its own.
const QStringList &topLevelNames()
{
    static const QStringList names { QStringLiteral("title"), QStringLiteral("product"),
        QStringLiteral("version"), QStringLiteral("variant"), QStringLiteral("osversion"),
        QStringLiteral("sidebar"), QStringLiteral("root"), QStringLiteral("display_status") };
    return names;
}

// The description's value of that name when the manager takes one of that
// name from it, else null. An empty element gives the empty text, which
// still removes its placeholder from texts.
QString topLevelValue(TUlkXmlNode *description, const QString &name)
{
    TUlkXmlNode *child
        = topLevelNames().contains(name) ? description->child(name) : ulkNullXmlNode();
    return ulkIsNullXmlNode(child) ? QString() : presentText(child);
}

} // namespace

TUlkXmlNode *stpReadDescription(QFile &file, const QString &fileName, QString &fault)
{
    const QString unread = QStringLiteral("Could not read a configuration from %1").arg(fileName);
    if (!file.isOpen()) {
        fault = openFault(fileName, file.errorString());
        ulkLog(unread);
        return nullptr;
    }
    // A nameless element serves as the document holder; the file's top element is read in as its
    // child.
    auto *document = new TUlkXmlElement(nullptr, QString());
    TUlkXmlNode *root = nullptr;
    if (!document->read(&file)) {
        fault = QStringLiteral("%1 is not well formed").arg(fileName);
        ulkLog(unread);
    } else {
        // The "setup" element is taken out of the holder, so it outlives the holder deleted below
        // and becomes the caller's to delete.
        root = document->takeChild(QStringLiteral("setup"));
        // When no "setup" element is there, the fault is still set, and readConfig then neither
        // applies values nor sets m_configured.
        fault = ulkIsNullXmlNode(root) ? QStringLiteral("%1 has no \"setup\" element").arg(fileName)
                                       : QString();
    }
    ulkDeleteXmlTree(document);
    return root;
}

TUlkXmlNode *stpReadDescriptionAt(
    int directory, const QString &name, const QString &fileName, QString &fault)
{
    // O_NOFOLLOW refuses a final symbolic link, and the read stays relative to the held directory
    // whatever its path now names.
    TUlkFileDescriptor descriptor(::openat(
        directory, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!descriptor.isValid()) {
        const int error = errno;
        ulkLog(QStringLiteral("Could not open %1 for read").arg(fileName));
        // ENOENT gets the same "is missing" wording as a missing path in readCandidate.
        fault = error == ENOENT ? QStringLiteral("%1 is missing").arg(fileName)
                                : openFault(fileName, ulkSystemError(error));
        return nullptr;
    }
    struct stat status;
    // The check is made on the opened descriptor, so the file tested is the file read; a directory
    // or device opened by the name is rejected here.
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        fault = QStringLiteral("%1 is not a regular file").arg(fileName);
        return nullptr;
    }
    QFile file;
    descriptor.openFile(file, QIODevice::ReadOnly);
    return stpReadDescription(file, fileName, fault);
}

QString stpDescriptionRoot(TUlkXmlNode *description)
{
    // A null description gives a null string; one without a "root" element also gives null, while
    // an empty "root" element gives the empty text.
    return description ? topLevelValue(description, QStringLiteral("root")) : QString();
}

void stpRegisterHandlerFactory(const QString &name, TStpHandlerFactory factory)
{
    // QMap::insert replaces an earlier factory of the same name, so the last registration wins.
    handlerFactories().insert(name, factory);
    ulkLog(QStringLiteral("TStpManager registered handler factory: %1, %2")
               .arg(name, QString::number(reinterpret_cast<quintptr>(factory))));
}

TStpManager::TStpManager(const QString &rootPath, QObject *parent, const char *name)
    : TUlkPluginBase(parent, name)
    , m_rootPath(rootPath)
{
    // Both symbols exist from construction on, empty and null, before any browse page sets them.
    setString(QStringLiteral("browsepath"), QString(), false);
    setPointerSymbol(QStringLiteral("browsevalidator"), nullptr);
}

// The handlers point into the description, so they go first.
TStpManager::~TStpManager()
{
    qDeleteAll(m_handlers);
    ulkDeleteXmlTree(m_configRoot);
}

QString TStpManager::paramName() const
{
    return QStringLiteral("/StpManager");
}

TUlkPluginManager *TStpManager::manager() const
{
    return nullptr;
}

// Used by every call that replaces the description or the handler list, because the run iterates
// over m_handlers and handlers point into the description.
bool TStpManager::refusedWhileRunning(const char *what) const
{
    if (!m_running)
        return false;
    ulkLogInstance()->error(
        QStringLiteral("TStpManager: %1 refused while the handlers run").arg(QLatin1String(what)));
    return true;
}

void TStpManager::setConfigNode(TUlkXmlNode *root)
{
    if (refusedWhileRunning("setConfigNode"))
        return;
    discardDescription();
    // The manager takes ownership of root and deletes it on the next discard or in its destructor.
    // Unlike readConfig, this path sets no top-level strings and leaves isConfigured false.
    m_configRoot = root;
    rebuildHandlerList();
}

void TStpManager::discardDescription()
{
    // The handlers go before the tree they point into.
    clearHandlerList();
    ulkDeleteXmlTree(m_configRoot);
    m_configRoot = nullptr;
    m_configured = false;
    m_configFault.clear();
}

void TStpManager::setConfigPath(const QString &path)
{
    if (refusedWhileRunning("setConfigPath"))
        return;
    readConfig(path, -1);
}

void TStpManager::setUnpackedConfig(const QString &directory, int descriptor)
{
    if (refusedWhileRunning("setUnpackedConfig"))
        return;
    // The root path is set first, so findDescription's below-root candidate uses this directory,
    // and the descriptor makes that read go through openat.
    setRootPath(directory);
    readConfig(QString(), descriptor);
}

void TStpManager::readConfig(const QString &path, int rootDescriptor)
{
    discardDescription();
    QString name = path;
    // The name comes from the given path, then the "setup_config" global, then "setup.xml".
    if (name.isEmpty())
        name = ulkGlobalString(QStringLiteral("setup_config"));
    if (name.isEmpty())
        name = QStringLiteral("setup.xml");
    // A relative name, given or the default, is looked for in places others
    // may write to; an absolute one is the operator's own choice of a file.
    const bool checked = QDir::isRelativePath(name);
    QString fileName;
    m_configRoot
        = findDescription({ name, m_rootPath, rootDescriptor, checked }, fileName, m_configFault);
    if (!m_configRoot)
        return;
    // A description without a "setup" element still arrives here with its fault set; it gives no
    // values and leaves the manager unconfigured, but the handler list is rebuilt from it.
    if (ulkIsNotNullXmlNode(m_configRoot)) {
        ulkLog(QStringLiteral("Found a configuration at %1, setting parameters.").arg(fileName));
        applyConfigSymbols(m_configRoot);
        m_configured = true;
    }
    rebuildHandlerList();
}

void TStpManager::applyConfigSymbols(TUlkXmlNode *description)
{
    for (const QString &name : topLevelNames()) {
        const QString value = topLevelValue(description, name);
        // A null value, an absent element, leaves an existing string as it was; an empty element
        // sets the empty text.
        if (!value.isNull())
            setString(name, value, false);
    }
}

void TStpManager::clearHandlerList()
{
    // Also refused while running, so discardDescription called mid-run keeps the handlers.
    if (refusedWhileRunning("clearHandlerList"))
        return;
    qDeleteAll(m_handlers);
    m_handlers.clear();
    m_selectableCount = 0;
}

void TStpManager::rebuildHandlerList()
{
    if (refusedWhileRunning("rebuildHandlerList"))
        return;
    clearHandlerList();
    if (!m_configRoot)
        return;
    // Only "component" children are visited; a component that yields no handler is skipped without
    // a fault.
    for (auto it = m_configRoot->begin(QStringLiteral("component")); it != m_configRoot->end();
         it.next()) {
        TStpHandler *handler = createHandler(it.current());
        if (!handler)
            continue;
        m_handlers.append(handler);
        // Only handlers with a group count as selectable, for example three components of which
        // two have groups give a count of 2.
        if (handler->hasGroup())
            ++m_selectableCount;
    }
}

TStpHandler *TStpManager::createHandler(TUlkXmlNode *component)
{
    const TUlkXmlNode *handlerNode = component->child(QStringLiteral("handler"));
    QString kind = handlerNode->text();
    // A component without a "handler" child, or with an empty one, uses the factory registered as
    // "default".
    if (kind.isEmpty())
        kind = QStringLiteral("default");
    const QString architecture = ulkXmlText(component, QStringLiteral("architecture"));
    // A component with an architecture that does not match this machine gets no handler; an empty
    // or absent architecture matches any.
    if (!architecture.isEmpty() && !ulkArchitectureMatches(architecture))
        return nullptr;
    ulkLog(QStringLiteral("instantiating handler: %1").arg(kind));
    const TStpHandlerFactory factory = handlerFactories().value(kind);
    // A kind with no registered factory gives a null factory from value(), and the component is
    // dropped.
    if (!factory)
        return nullptr;
    TStpHandler *handler = factory(this, component);
    if (handler)
        ulkLog(QStringLiteral("adding handler: %1 to fHandlerList").arg(kind));
    return handler;
}

TStpManager::RunResult TStpManager::start()
{
    if (m_running) {
        ulkLogInstance()->error(QStringLiteral("TStpManager: start refused, a run is going"));
        return RunResult::Failed;
    }
    // The rollback resets m_running on each return, so the guarded setters work again once the run
    // ends.
    QScopedValueRollback<bool> running(m_running, true);
    // A failure that a handler shows, by its state or by its message, is
    // handed to the outcome at once: a way out of the program may never
    // come back here.
    const auto showFailure = [](bool shown) {
        if (shown)
            stpSetStandingFailure(true);
    };
    // The watches listen to the manager's own signals, so they see both the relayed handler
    // signals and the stateChange the first pass emits for handlers already Failed.
    const QMetaObject::Connection watches[] = {
        connect(this, &TStpManager::stateChange, this,
            [&showFailure](STP::eStatus status) { showFailure(status == STP::eStatusFailed); }),
        connect(this, &TStpManager::exceptionMessage, this,
            [&showFailure](STP::eMessageType type) {
                showFailure(type == STP::eMessageTypeError || type == STP::eMessageTypeFatal);
            }),
    };
    const RunResult result = runHandlers();
    // Disconnected after the run, so later state changes outside a run set no standing failure.
    for (const QMetaObject::Connection &watch : watches)
        disconnect(watch);
    return result;
}

TStpManager::RunResult TStpManager::runHandlers()
{
    // Asked to stop before it began (the window closed), the run tries nothing.
    if (startsNoFurtherHandler())
        return RunResult::Cancelled;
    // The first pass runs no handler; it counts products and failures and sums the weight the
    // install loop can report.
    int products = 0;
    int productsOk = 0;
    int failures = 0;
    int weight = 0;
    for (TStpHandler *handler : std::as_const(m_handlers)) {
        // The relay lets a message that a handler emits while its status or role is read reach the
        // manager's listeners; it is cut before the next handler.
        const QMetaObject::Connection relay = connect(
            handler, &TStpHandler::exceptionMessage, this, &TStpManager::exceptionMessage);
        const STP::eStatus status = handler->status();
        // Only enabled handlers report their state, so a disabled Failed handler shows nothing but
        // still counts below.
        if (handler->isEnabled())
            emit stateChange(status, handler);
        // With no product handler at all, products and productsOk are both 0, so the run ends as
        // NothingToDo before any handler runs.
        if (handler->role() == TStpHandler::RoleProduct) {
            ++products;
            if (status == STP::eStatusOk)
                ++productsOk;
        }
        // Failed handlers add no weight and Ok ones add none either; for example weights 10
        // Pending, 5 Ok and 3 Failed give a total of 10.
        if (status == STP::eStatusFailed)
            ++failures;
        else if (status != STP::eStatusOk)
            weight += handler->progressWeight();
        disconnect(relay);
    }
    // Progress starts at 0 of the summed weight; handlers then report through the relayed
    // progressUpdate.
    emit progressUpdate(0, weight);
    if (products == productsOk)
        return RunResult::NothingToDo;
    // Any Failed handler, enabled or not, ends the run as Failed before anything is installed.
    if (failures != 0)
        return RunResult::Failed;

    bool installed = false;
    bool failed = false;
    bool leftOut = false;
    for (TStpHandler *handler : std::as_const(m_handlers)) {
        // The stop check is made only before a handler that would run, so handlers that need
        // nothing never turn a finished run into Cancelled.
        if (needsRun(handler) && startsNoFurtherHandler()) {
            leftOut = true;
            break;
        }
        const RunResult result = runHandler(handler);
        // A handler that fails short ends the whole run at once; later handlers are not tried and
        // earlier results are dropped.
        if (result == RunResult::StoppedShort)
            return result;
        installed = installed || result == RunResult::Installed;
        failed = failed || result == RunResult::Failed;
    }
    if (failed)
        return RunResult::Failed;
    // A stop that came while the last handler ran left nothing out.
    if (leftOut)
        return RunResult::Cancelled;
    // Installed needs at least one handler to have set up successfully; a loop where every handler
    // was already done gives NothingToDo.
    return installed ? RunResult::Installed : RunResult::NothingToDo;
}

// Asked before each handler would start; the one that runs is never
// interrupted here: a cancel lets the running installer end, but starts no
// other.
bool TStpManager::startsNoFurtherHandler()
{
    if (m_cancelled) {
        ulkLog(QStringLiteral("TStpManager: cancelled, no further handler starts"));
        return true;
    }
    // After a cancel the quit request is not asked; either one alone stops further handlers.
    if (!ulkQuitRequested())
        return false;
    ulkLogInstance()->error(
        QStringLiteral("TStpManager: the application quits; no further handler starts"));
    return true;
}

TStpManager::RunResult TStpManager::runHandler(TStpHandler *handler)
{
    if (!needsRun(handler))
        return RunResult::NothingToDo;
    // These relays exist only while this handler runs, so its signals reach the manager's
    // listeners as if they were the manager's own.
    const QMetaObject::Connection relays[] = {
        connect(handler, &TStpHandler::progressUpdate, this, &TStpManager::progressUpdate),
        connect(handler, &TStpHandler::progressMessage, this, &TStpManager::progressMessage),
        connect(handler, &TStpHandler::stateChange, this, &TStpManager::stateChange),
        connect(handler, &TStpHandler::exceptionMessage, this, &TStpManager::exceptionMessage),
        connect(handler, &TStpHandler::enableCancel, this, &TStpManager::enableCancel),
        connect(handler, &TStpHandler::background, this, &TStpManager::background),
    };
    handler->setStatus(STP::eStatusInstalling);
    // Cancel is disabled before setup; a handler that can be cancelled re-enables it through the
    // relayed enableCancel.
    emit enableCancel(false);
    // Cleared so that logFailure never reports a reason left from an earlier attempt.
    handler->setFailureReason(QString());
    const bool installed = handler->setup();
    if (!installed)
        logFailure(handler);
    // A handler that gave up without saying so must not stay "installing".
    if (!installed && handler->status() == STP::eStatusInstalling)
        handler->setStatus(STP::eStatusFailed);
    // failShort is asked only after a failure; for example a failed handler whose failShort is
    // true gives StoppedShort.
    const RunResult result = installed
        ? RunResult::Installed
        : (handler->failShort() ? RunResult::StoppedShort : RunResult::Failed);
    for (const QMetaObject::Connection &relay : relays)
        disconnect(relay);
    return result;
}

void TStpManager::logFailure(TStpHandler *handler)
{
    // The component is named by its display name, else its name; the reason comes from
    // failureReason, else the last message, else "no reason given".
    QString component = handler->displayName();
    if (component.isEmpty())
        component = handler->name();
    QString reason = handler->failureReason();
    if (reason.isEmpty())
        reason = handler->lastMessage();
    if (reason.isEmpty())
        reason = QStringLiteral("no reason given");
    ulkLogInstance()->error(QStringLiteral("Component \"%1\" failed: %2").arg(component, reason));
}

void TStpManager::abort()
{ }

void TStpManager::setNeedReboot()
{
    m_needReboot = true;
}

bool TStpManager::needReboot() const
{
    return m_needReboot;
}

void TStpManager::background(bool on)
{
    // Only a change is signalled: background(true) twice emits sigBackground once.
    if (on == m_background)
        return;
    m_background = on;
    emit sigBackground(on);
}

void TStpManager::setRootPath(const QString &path)
{
    m_rootPath = path;
}

void TStpManager::cancel()
{
    m_cancelled = true;
}

TUlkXmlNode *TStpManager::configRoot() const
{
    return m_configRoot;
}

int TStpManager::handlerCount() const
{
    return m_handlers.size();
}

TStpHandler *TStpManager::handlerAt(int index) const
{
    // Out of range, for example -1 or handlerCount(), gives null.
    return m_handlers.value(index, nullptr);
}

TStpInstallTask *TStpManager::installTask() const
{
    return m_installTask;
}

void TStpManager::setInstallTask(TStpInstallTask *task)
{
    m_installTask = task;
}

bool TStpManager::isCancelled() const
{
    return m_cancelled;
}

bool TStpManager::isConfigured() const
{
    return m_configured;
}

int TStpManager::selectableCount() const
{
    return m_selectableCount;
}

QString TStpManager::rootPath() const
{
    return m_rootPath;
}

QStringList TStpManager::translationList() const
{
    return m_translationList;
}

void TStpManager::setTranslationList(const QStringList &list)
{
    m_translationList = list;
}

bool TStpManager::hasConfigElement(const QString &name) const
{
    // Without a description this is false; a child that is present but empty counts as present.
    return m_configRoot && ulkIsNotNullXmlNode(m_configRoot->child(name));
}

QString TStpManager::configFault() const
{
    return m_configFault;
}

QStringList TStpManager::pageNames() const
{
    QStringList names;
    for (const TStpHandler *handler : m_handlers)
        names += handler->pageNames();
    return names;
}

QString TStpManager::componentValue(
    const QString &child, const QString &key, const QString &defaultValue)
{
    // Looks up the named top-level child of the description and then its localized, substituted
    // key, with the default when either is missing.
    if (!m_configRoot)
        return defaultValue;
    TUlkXmlNode *element = m_configRoot->child(child);
    if (ulkIsNullXmlNode(element))
        return defaultValue;
    return configValue(element, key, defaultValue);
}

TUlkXmlNode *TStpManager::localizedChild(TUlkXmlNode *element, const QString &key) const
{
    if (!element)
        return ulkNullXmlNode();
    // For locale code "de", a key inside a "locale" element with name "de" is preferred over the
    // element's own key.
    const TUlkDomFilter ownLocale(QStringLiteral("name=%1").arg(ulkLocaleCode()));
    TUlkXmlNode *child = element->child(QStringLiteral("locale"), ownLocale)->child(key);
    // When no locale element matches or it lacks the key, the element's own child of that key is
    // used.
    return ulkIsNotNullXmlNode(child) ? child : element->child(key);
}

QString TStpManager::substitute(const QString &text, TUlkXmlNode *element)
{
    return ulkSubstitute(text, element, this, false);
}

QString TStpManager::localizedValue(TUlkXmlNode *element, const QString &key,
    const TUlkValueLookup &values, const QString &defaultValue) const
{
    // An empty child gives the empty text, not the default; only a missing child gives the
    // default.
    TUlkXmlNode *child = localizedChild(element, key);
    if (ulkIsNullXmlNode(child))
        return defaultValue;
    return ulkSubstituteWith(presentText(child), element, values, false);
}

QString TStpManager::configValue(
    TUlkXmlNode *element, const QString &key, const QString &defaultValue)
{
    // Placeholders are filled from the manager's strings, such as the top-level values readConfig
    // copied.
    const auto symbols = [this](const QString &name) { return stringValue(name); };
    return localizedValue(element, key, symbols, defaultValue);
}

QString TStpManager::componentInstaller(TUlkXmlNode *component)
{
    const QString key = QStringLiteral("installer");
    // A component of the loaded description, or one without a parent, uses the manager's strings
    // alone.
    TUlkXmlNode *description = component ? component->parent() : nullptr;
    if (!description || description == m_configRoot)
        return configValue(component, key);
    // For a component of another description, that description's own top-level values win, for
    // example its "root", and the manager's strings fill the rest; the default is the empty text.
    const auto values = [this, description](const QString &name) {
        const QString value = topLevelValue(description, name);
        return value.isNull() ? stringValue(name) : value;
    };
    return localizedValue(component, key, values, QString());
}

QString TStpManager::configText(
    TUlkXmlNode *element, const QString &key, const QString &defaultValue)
{
    // Unlike configValue, no locale child is looked for, and the text is substituted against the
    // manager itself.
    TUlkXmlNode *child = element ? element->child(key) : ulkNullXmlNode();
    if (ulkIsNullXmlNode(child))
        return defaultValue;
    // An empty child substitutes the empty text rather than returning the default.
    return substitute(presentText(child), element);
}

QString TStpManager::sidebarPath(SidebarLookup lookup)
{
    // Only a Checked lookup reads the description's sidebar text, and only a "PNG:" value is
    // returned from it; any other value falls back to the "sidebar" string.
    if (lookup == SidebarLookup::Checked) {
        const QString picture
            = ulkXmlSubstitutedText(QStringLiteral("sidebar"), m_configRoot, this);
        if (picture.startsWith(QLatin1String("PNG:")))
            return picture;
    }
    const QString sidebar = stringValue(QStringLiteral("sidebar"));
    if (sidebar.isEmpty())
        return QString();
    QString root = stringValue(QStringLiteral("root"));
    if (root.isEmpty())
        root = m_rootPath;
    // The sidebar value is tried as it stands first, relative to the current directory when it is
    // relative.
    if (exists(sidebar))
        return sidebar;
    // Without a root, the path beside the program is returned whether or not it exists.
    if (root.isEmpty())
        return QDir(ulkAppPath()).filePath(sidebar);
    const QString belowRoot = QDir(root).filePath(sidebar);
    if (exists(belowRoot))
        return belowRoot;
    // For sidebar "side.png", root "data" and program path "/opt/app", the tries are "side.png",
    // "data/side.png", then "/opt/app/data/side.png"; an absolute root makes this the same as
    // belowRoot.
    const QString besideProgram = QDir(ulkAppPath()).filePath(belowRoot);
    // A component page takes the path beside the program even when nothing is there.
    if (lookup == SidebarLookup::ComponentPage || exists(besideProgram))
        return besideProgram;
    // Nothing found, so the sidebar value is returned unchanged.
    return sidebar;
}

QString TStpManager::browsePath() const
{
    return stringValue(QStringLiteral("browsepath"));
}

void TStpManager::setBrowsePath(const QString &path)
{
    setString(QStringLiteral("browsepath"), path, false);
}

void TStpManager::setBrowseValidator(TStpBrowseValidator *validator)
{
    setPointerSymbol(QStringLiteral("browsevalidator"), validator);
}
