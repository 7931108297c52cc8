/*
 * Implements the base component handler, which reads its settings through the manager from the
 * component's XML element and installs nothing itself. Settings such as the UI style and role are
 * looked up once and cached as coded numbers, with 0 meaning not yet read. File and directory
 * lookups try candidate paths in order and pass each existing one through the file trust check
 * before accepting it. Fatal messages abort the handler, and error codes become texts through a
 * list of zero-terminated tables in which the first match wins.
 */
#include "stphandler.h"

#include "stpmanager.h"
#include "ulkapppath.h"
#include "ulkfiletrust.h"
#include "ulklog.h"
#include "ulkmessagefactory.h"
#include "ulkpluginaction.h"
#include "ulkpluginpage.h"
#include "ulksubstitute.h"
#include "ulktexthelpers.h"
#include "ulktrustedread.h"
#include "ulkxmlnode.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Its first code is 0, so the table ends at once and errorText finds nothing in it.
const SStpErrorText noErrorTexts[] = { { 0, nullptr } };

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool isDirectory(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

struct SWordCode
{
    const char *word;
    int code;
};

// Words are compared as written; any other word gets the fallback.
int codeOf(const QString &word, std::initializer_list<SWordCode> codes, int fallback)
{
    for (const SWordCode &entry : codes) {
        if (word == QLatin1String(entry.word))
            return entry.code;
    }
    return fallback;
}

} // namespace

TStpHandler::TStpHandler(TUlkXmlNode *element, TStpManager *manager, const char *name)
    : TUlkPluginBase(manager, name)
    , m_element(element)
    , m_manager(manager)
{
    m_errorTables.append(noErrorTexts);
}

TStpHandler::~TStpHandler() = default;

bool TStpHandler::isInteractive()
{
    // UiNone and UiFull both count as interactive here.
    const int style = uiStyle();
    return style != UiQuiet && style != UiSilent;
}

bool TStpHandler::isIdle()
{
    // Relies on the order of the status values: every status up to eStatusReady counts as idle.
    return status() <= STP::eStatusReady;
}

STP::eStatus TStpHandler::status()
{
    return m_status;
}

void TStpHandler::setStatus(STP::eStatus status)
{
    m_status = status;
    // Listeners hear of each call through stateChange, even when the status is the same as before.
    emit stateChange(status, this);
}

TUlkXmlNode *TStpHandler::configNode() const
{
    return m_element;
}

QString TStpHandler::name() const
{
    return m_element->attribute(QStringLiteral("name"));
}

QString TStpHandler::displayName()
{
    return configValue(QStringLiteral("display_name"));
}

QString TStpHandler::group()
{
    return configValue(QStringLiteral("group"));
}

QString TStpHandler::description()
{
    return configValue(QStringLiteral("description"));
}

int TStpHandler::uiStyle()
{
    // A style set by setUiStyle, or one read before, is answered without reading the description
    // again.
    if (m_uiStyle != 0)
        return m_uiStyle;
    QString style = configValue(QStringLiteral("ui"));
    // With no "ui" value, the style attribute of the ui child element is used.
    if (style.isEmpty())
        style = m_element->child(QStringLiteral("ui"))->attribute(QStringLiteral("style"));
    // For example "quiet" gives UiQuiet, while an empty or unknown word, such as "Quiet", gives
    // UiFull.
    m_uiStyle = codeOf(
        style, { { "none", UiNone }, { "quiet", UiQuiet }, { "silent", UiSilent } }, UiFull);
    return m_uiStyle;
}

void TStpHandler::setUiStyle(int style)
{
    m_uiStyle = style;
}

int TStpHandler::role()
{
    // Read only while the cached role is 0; an empty or unknown role word gives RoleProduct.
    if (m_role == 0)
        m_role = codeOf(configValue(QStringLiteral("role")),
            { { "none", RoleNone }, { "system", RoleSystem }, { "support", RoleSupport } },
            RoleProduct);
    return m_role;
}

bool TStpHandler::failShort()
{
    const TUlkXmlNode *fail = m_element->child(QStringLiteral("fail"));
    // Without a fail element the handler fails in full; with one, its text is substituted before
    // being compared with "short".
    if (ulkIsNullXmlNode(fail))
        return false;
    return ulkSubstitute(fail->text(), m_element, nullptr, false) == QLatin1String("short");
}

int TStpHandler::progressWeight()
{
    // The base handler adds no weight to the progress.
    return 0;
}

QString TStpHandler::configValue(const QString &key, const QString &defaultValue)
{
    return m_manager->configValue(m_element, key, defaultValue);
}

QString TStpHandler::configText(const QString &key, const QString &defaultValue)
{
    return m_manager->configText(m_element, key, defaultValue);
}

QStringList TStpHandler::configArguments(const QString &key)
{
    QStringList words = ulkSplitCommandLine(m_manager->localizedChild(m_element, key)->text());
    for (QString &word : words)
        word = m_manager->substitute(word, m_element);
    return words;
}

STP::eStatus TStpHandler::checkedInstaller(const QString &installer, const QString &missing)
{
    // Only the first call judges; once the status has left eStatusUnchecked, it is answered as it
    // stands, whatever installer is passed.
    if (m_status != STP::eStatusUnchecked)
        return m_status;
    if (installer.isEmpty()) {
        // The fatal message aborts the handler, which sets eStatusFailed; the next line then
        // overwrites that with eStatusUnavailable and announces it.
        reportMessage(STP::eMessageTypeFatal, missing);
        setStatus(STP::eStatusUnavailable);
    } else {
        setStatus(STP::eStatusReady);
    }
    return m_status;
}

// A directory left empty would make the candidate relative to whatever the
// current directory happens to be.
QString TStpHandler::joinedCandidate(const QString &directory, const QString &path) const
{
    // For example an empty directory with "tool" gives null, with "/bin/tool" the path itself, and
    // "/opt" with "tool" gives "/opt/tool".
    if (directory.isEmpty() && QDir::isRelativePath(path))
        return QString();
    return QDir(directory).filePath(path);
}

QString TStpHandler::findFile(const QString &path)
{
    return findEntry(path, EntryKind::File);
}

QString TStpHandler::findDirectory(const QString &path)
{
    return findEntry(path, EntryKind::Directory);
}

QString TStpHandler::runnableFile(const QString &path)
{
    return isFile(path) ? trustedEntry(path, EntryKind::File) : QString();
}

QString TStpHandler::findEntry(const QString &path, EntryKind kind)
{
    // An empty name finds nothing rather than matching a candidate directory itself.
    if (path.isEmpty())
        return QString();
    const QString rootPath = m_manager->rootPath();
    const QString underRoot = joinedCandidate(rootPath, path);
    // The program's directory is tried before the root path, so a file in both is taken from the
    // program's directory.
    QStringList candidates { joinedCandidate(ulkAppPath(), path), underRoot };
    const QString rootText = stpDescriptionRoot(m_manager->configRoot());
    const bool hasRoot = !rootText.isNull();
    if (hasRoot) {
        // The description's root is tried as given, then below the root path, then the browse
        // path; a null candidate fails the existence test and is passed over.
        candidates << joinedCandidate(rootText, path)
                   << joinedCandidate(joinedCandidate(rootPath, rootText), path)
                   << joinedCandidate(m_manager->browsePath(), path);
    }
    // An absolute name makes every candidate the same: judged once.
    candidates.removeDuplicates();
    // Choosing the test as a plain function lets one loop serve both kinds.
    const auto exists = kind == EntryKind::File ? isFile : isDirectory;
    for (const QString &candidate : std::as_const(candidates)) {
        // An existing entry that the trust check refuses is logged there, and the search moves on
        // to the next candidate.
        const QString usable = exists(candidate) ? trustedEntry(candidate, kind) : QString();
        if (!usable.isNull())
            return QDir::toNativeSeparators(usable);
    }
    if (hasRoot)
        return QString();
    // underRoot is null only when the root path is empty and the name relative; then the name
    // itself comes back, so "tar" stays "tar".
    return QDir::toNativeSeparators(underRoot.isNull() ? path : underRoot);
}

// What the payload brought is the run's own; anything else another user
// could have put or changed there, in a directory they can write to.
QString TStpHandler::trustedEntry(const QString &path, EntryKind kind)
{
    // Where the file rule does not apply, the path is answered as it is, without being opened.
    if (!ulkFileRuleApplies(path))
        return path;
    QString fault;
    QString checked;
    // The descriptor serves only the check and closes when it goes out of scope; the path that the
    // check reports is what is answered.
    const TUlkFileDescriptor opened(kind == EntryKind::File
            ? ulkOpenTrustedFile(path, fault, &checked)
            : ulkOpenTrustedDirectory(path, fault, &checked));
    if (opened.isValid())
        return checked;
    ulkLogInstance()->error(
        QStringLiteral("%1: refusing %2: %3")
            .arg(objectName(), path,
                fault.isNull() ? QStringLiteral("it cannot be opened") : fault));
    return QString();
}

QString TStpHandler::message(const QString &text)
{
    return createMessageFactory(m_element, QStringLiteral("@default"), 1).message(text);
}

void TStpHandler::addPages(TStpInstallTask *)
{ }

QString TStpHandler::typeName() const
{
    return QStringLiteral("default");
}

bool TStpHandler::setup()
{
    // The default kind always fails its setup, leaving a reason for the log.
    setFailureReason(
        QStringLiteral("a component of the kind %1 installs nothing").arg(objectName()));
    return false;
}

bool TStpHandler::remove()
{
    return false;
}

void TStpHandler::abort()
{
    // The status is written directly rather than through setStatus, so no stateChange is sent;
    // aborting is emitted before the change.
    emit aborting();
    m_status = STP::eStatusFailed;
}

void TStpHandler::enable(bool on)
{
    m_enabled = on;
}

TStpManager *TStpHandler::setupManager() const
{
    return m_manager;
}

QString TStpHandler::lastMessage() const
{
    return m_lastMessage;
}

QString TStpHandler::failureReason() const
{
    return m_failureReason;
}

void TStpHandler::setFailureReason(const QString &reason)
{
    m_failureReason = reason;
}

void TStpHandler::reportMessage(STP::eMessageType type, const QString &text)
{
    // The text is stored first, so listeners of exceptionMessage can read it through lastMessage.
    m_lastMessage = text;
    emit exceptionMessage(type, this);
    if (type == STP::eMessageTypeFatal)
        abort();
}

bool TStpHandler::isEnabled() const
{
    return m_enabled;
}

QStringList TStpHandler::pageNames() const
{
    return m_pageNames;
}

void TStpHandler::addPage(TUlkPluginAction *action, TUlkPluginPage *page)
{
    action->addPage(page);
    m_pageNames.append(page->objectName());
}

bool TStpHandler::hasGroup() const
{
    return ulkIsNotNullXmlNode(m_element->child(QStringLiteral("group")));
}

STP::eStatus TStpHandler::applyDirective(const QString &key, const QString &defaultValue,
    const QString &reason, const QString &text, const QString &context)
{
    // "install" answers ready and "hold" answers eStatusOk; any other value, including an empty
    // one with no default, fails.
    const QString directive = configValue(key, defaultValue);
    if (directive == QLatin1String("install")) {
        ulkLog(QStringLiteral("Installing \"%1\" as directed. (%2)").arg(displayName(), reason));
        return STP::eStatusReady;
    }
    if (directive == QLatin1String("hold")) {
        ulkLog(
            QStringLiteral("Not Installing \"%1\" as directed. (%2)").arg(displayName(), reason));
        return STP::eStatusOk;
    }
    // The fatal message aborts the handler, and eStatusFailed is also returned to the caller.
    reportMessage(STP::eMessageTypeFatal,
        createMessageFactory(m_element, context, 1).message(text, QString()));
    ulkLog(QStringLiteral("Failing \"%1\" as directed. (%2)").arg(displayName(), reason));
    return STP::eStatusFailed;
}

void TStpHandler::addErrorTable(const SStpErrorText *table)
{
    m_errorTables.append(table);
}

QString TStpHandler::errorText(int code)
{
    // Tables are searched in the order added, the empty built-in one first, and the first entry
    // with the code wins, so a later table cannot override an earlier one.
    for (const SStpErrorText *table : std::as_const(m_errorTables)) {
        // A code of 0 can never be found, since it ends each table: errorText(0) gives "Unknown
        // error code: (0)".
        for (const SStpErrorText *entry = table; entry->code != 0; ++entry) {
            if (entry->code == code)
                return message(tr(entry->text));
        }
    }
    return tr("Unknown error code: (%1)").arg(code);
}

TStpHandler *stpNewDefaultHandler(TStpManager *manager, TUlkXmlNode *element)
{
    return new TStpHandler(element, manager, "default");
}

void stpRegisterDefaultHandler()
{
    stpRegisterHandlerFactory(QStringLiteral("default"), stpNewDefaultHandler);
}
