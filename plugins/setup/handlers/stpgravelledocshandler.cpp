#include "stpgravelledocshandler.h"

#include "stpexitcleanup.h"
#include "stpgetdestinationpage.h"
#include "stpgravelledocsintropage.h"
#include "stpinstalltask.h"
#include "stpmanager.h"
#include "stppathhelpers.h"
#include "ulkdescriptorhelpers.h"
#include "ulkfiledescriptor.h"
#include "ulkfiletrust.h"
#include "ulklog.h"
#include "ulkpluginaction.h"
#include "ulktexthelpers.h"
#include "ulktrustedread.h"
#include "ulkxmlnode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One buffer for every copy: the copy runs on the GUI thread only.
char copyBuffer[1 << 20];

// Nothing the copy makes can be changed by group or others.
constexpr mode_t madeDirectoryMode = 0755;
constexpr mode_t madeFileModeBits = 0755;

// The names in the directory as a listing shows them, by name with letter
// case ignored; false, with errno, when it cannot be read. An empty answer
// then means an empty directory, not one we cannot read.
bool listNames(int directoryFd, QStringList &names)
{
    const std::optional<QByteArrayList> listed = ulkListDirectory(directoryFd);
    if (!listed)
        return false;
    for (const QByteArray &name : *listed)
        names.append(ulkDecodeUtf8Piece(name));
    std::sort(names.begin(), names.end(), [](const QString &left, const QString &right) {
        return left.compare(right, Qt::CaseInsensitive) < 0;
    });
    return true;
}

// An entry made under a name of its own beside the target and renamed over
// the target once complete, so that nothing found at the target (a link, a
// second name of another file, a FIFO) is ever opened. It goes again unless
// it got there, also when an exit() cuts its copy off.
class ReplacementEntry
{
public:
    ReplacementEntry(int directoryFd, const QString &target)
        : m_directoryFd(directoryFd)
        , m_target(QFile::encodeName(target))
    { }

    ReplacementEntry(const ReplacementEntry &) = delete;
    ReplacementEntry &operator=(const ReplacementEntry &) = delete;

    ~ReplacementEntry()
    {
        if (!m_placed)
            removeMade();
    }

    // Makes the entry with the call given, in the directory given, which
    // must fail with EEXIST when the name is taken already; false, with
    // errno, when it cannot.
    template <typename Make> bool make(Make makeAt)
    {
        for (int attempt = 0; attempt < NameAttempts; ++attempt) {
            const QByteArray name
                = ".gvdocs-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            if (makeAt(m_directoryFd, name.constData())) {
                m_name = name;
                m_cutOff.emplace([this] { removeMade(); });
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    bool place()
    {
        m_placed
            = ::renameat(m_directoryFd, m_name.constData(), m_directoryFd, m_target.constData())
            == 0;
        if (m_placed)
            m_cutOff.reset();
        return m_placed;
    }

private:
    static constexpr int NameAttempts = 100;

    void removeMade()
    {
        if (!m_name.isEmpty())
            ::unlinkat(m_directoryFd, m_name.constData(), 0);
    }

    int m_directoryFd;
    QByteArray m_target;
    QByteArray m_name;
    bool m_placed = false;
    std::optional<TStpExitCleanup> m_cutOff;
};

} // namespace

// A directory of the copy, held open and named for the messages. A target
// that could not be opened keeps the error, which its first entry fails
// with, as that entry's own open would.
struct TStpGravelleDocsHandler::CopyDirectory
{
    TUlkFileDescriptor fd;
    QString path;
    int error = 0;
    // Of a source: whether each of its entries is looked at first.
    bool checkEntries = false;
};

TStpGravelleDocsHandler::TStpGravelleDocsHandler(TUlkXmlNode *element, TStpManager *manager)
    : TStpHandler(element, manager, "gvdocsinstaller")
{
    TStpInstallTask *task = manager->installTask();
    addPages(task);
    m_sourceDirectory = getSrcDir();
    const int size = getSrcSize();
    if (task)
        task->taskAction()->setInt(QStringLiteral("src_size"), size, true);
    m_expectedFiles = getSrcFileCount();
}

TStpGravelleDocsHandler::~TStpGravelleDocsHandler() = default;

void TStpGravelleDocsHandler::addPages(TStpInstallTask *task)
{
    if (!task)
        return;
    TUlkPluginAction *action = task->taskAction();
    addPage(action,
        new TStpGravelleDocsIntroPage(action, configValue(QStringLiteral("doc_site")),
            configValue(QStringLiteral("doc_media_name"))));
    addPage(action, new TStpGetDestinationPage(action));
}

QString TStpGravelleDocsHandler::getSrcDir()
{
    const QString found = findDirectory(sourceName());
    return found.isNull() ? QString() : QDir(found).absolutePath();
}

QString TStpGravelleDocsHandler::sourceName() const
{
    const QString name = configNode()->child(QStringLiteral("srcdir"))->text();
    return name.isEmpty() ? QStringLiteral("Help") : name;
}

QString TStpGravelleDocsHandler::getDestPath()
{
    TStpInstallTask *task = setupManager()->installTask();
    return task ? task->taskAction()->stringValue(QStringLiteral("destination_path")) : QString();
}

void TStpGravelleDocsHandler::finishCopy()
{ }

int TStpGravelleDocsHandler::getSrcSize()
{
    return configNumber("size", "getSrcSize", 500);
}

int TStpGravelleDocsHandler::getSrcFileCount()
{
    return configNumber("filecount", "getSrcFileCount", 10000);
}

int TStpGravelleDocsHandler::configNumber(
    const char *element, const char *function, int defaultValue)
{
    const QString text = configNode()->child(QLatin1String(element))->text();
    if (text.isEmpty()) {
        ulkLog(QStringLiteral("%1(): no \"%2\" tag found in config file; defaulting to %3")
                   .arg(QLatin1String(function), QLatin1String(element),
                       QString::number(defaultValue)));
        return defaultValue;
    }
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok)
        return 0;
    return int(std::min<qulonglong>(value, INT_MAX));
}

QString TStpGravelleDocsHandler::errorText() const
{
    return m_errorText;
}

void TStpGravelleDocsHandler::setErrorText(const QString &text)
{
    m_errorText = text;
}

bool TStpGravelleDocsHandler::setup()
{
    emit background(false);
    emit enableCancel(true);
    m_destination = getDestPath();
    ulkLog(
        QStringLiteral("gvdocsinstaller: copying %1 to %2").arg(m_sourceDirectory, m_destination));
    const QString refused = refusal();
    const TStpExitCleanup cutOff(
        [this] { logCopyEnd(QStringLiteral("cut off at %1").arg(m_copying)); });
    // A destination that is root's link to a directory is that directory:
    // the link stays, the tree goes where it points.
    if (refused.isNull() && copyDir(m_sourceDirectory, m_destination)) {
        logCopyEnd(QStringLiteral("done"));
        finishCopy();
        setStatus(STP::eStatusOk);
        return true;
    }
    if (!refused.isNull())
        setErrorText(refused);
    if (setupManager()->isCancelled())
        logCopyEnd(QStringLiteral("cancelled"));
    else
        logCopyEnd(QStringLiteral("failed"), m_errorText);
    reportMessage(STP::eMessageTypeFatal, tr("Copy failed: %1").arg(m_errorText));
    setStatus(STP::eStatusFailed);
    return false;
}

void TStpGravelleDocsHandler::logCopyEnd(const QString &outcome, const QString &reason) const
{
    QString line = QStringLiteral("gvdocsinstaller: copy to %1 %2, files copied: %3")
                       .arg(m_destination, outcome, QString::number(m_filesCopied));
    if (!reason.isEmpty())
        line += QStringLiteral("; ") + reason;
    ulkLog(line);
}

QString TStpGravelleDocsHandler::refusal() const
{
    if (m_destination.isEmpty())
        return tr("No destination was chosen for the documentation.");
    if (m_sourceDirectory.isEmpty() || !QFileInfo(m_sourceDirectory).isDir())
        return tr("The documentation directory %1 was not found.")
            .arg(m_sourceDirectory.isEmpty() ? sourceName() : m_sourceDirectory);
    if (stpIsWithin(m_destination, m_sourceDirectory))
        return tr("The destination %1 lies inside the documentation directory %2.")
            .arg(m_destination, m_sourceDirectory);
    return QString();
}

bool TStpGravelleDocsHandler::remove()
{
    return false;
}

void TStpGravelleDocsHandler::abort()
{ }

bool TStpGravelleDocsHandler::copyDir(const QString &source, const QString &target)
{
    const CopyDirectory from = openSource(source);
    if (!from.fd.isValid())
        return false;
    const std::optional<CopyDirectory> to = openTarget(target);
    return to && copyTree(from, *to);
}

bool TStpGravelleDocsHandler::copyFile(const QString &source, const QString &target)
{
    const QFileInfo sourceFile(source);
    const QFileInfo targetFile(target);
    const CopyDirectory from = openSource(sourceFile.absolutePath());
    if (!from.fd.isValid())
        return false;
    const std::optional<CopyDirectory> to = openTarget(targetFile.absolutePath());
    return to && copyEntry(from, sourceFile.fileName(), *to, targetFile.fileName());
}

// Running as root, a tree that is not the payload's own must pass the rule
// as a directory, and each of its entries is looked at before it is copied.
TStpGravelleDocsHandler::CopyDirectory TStpGravelleDocsHandler::openSource(const QString &path)
{
    CopyDirectory source;
    source.path = path;
    source.checkEntries = ulkFileRuleApplies(path);
    QString fault;
    source.fd.reset(source.checkEntries
            ? ulkOpenTrustedDirectory(path, fault)
            : ::open(QFile::encodeName(path).constData(), ulkDirectoryOpenFlags));
    if (!source.fd.isValid())
        failOn(path, fault.isNull() ? ulkSystemError() : fault);
    return source;
}

// Reached from "/" one directory at a time and refused, with the reason,
// when another user could change where it leads; below it every directory
// is made and opened relative to the one above, so nothing can be swapped
// in between. One level is made when it is missing, as far as its parent
// exists.
std::optional<TStpGravelleDocsHandler::CopyDirectory> TStpGravelleDocsHandler::openTarget(
    const QString &path)
{
    SUlkDirectoryPath way = ulkOpenDirectoryPath(path, true);
    if (!way.fault.isNull()) {
        failOn(path, way.fault);
        return std::nullopt;
    }
    CopyDirectory reached;
    reached.fd = std::move(way.directory);
    reached.path = way.path;
    if (way.missing.isEmpty())
        return reached;
    if (way.missing.size() == 1)
        return subdirectory(reached, way.missing.first());
    CopyDirectory target;
    target.path = ulkJoinedPath(way.path, way.missing.join(QLatin1Char('/')));
    target.error = ENOENT;
    return target;
}

bool TStpGravelleDocsHandler::copyTree(const CopyDirectory &source, const CopyDirectory &target)
{
    QStringList names;
    if (!listNames(source.fd.get(), names))
        return failOn(source.path, ulkSystemError());
    for (const QString &name : std::as_const(names)) {
        m_copying = ulkJoinedPath(target.path, name);
        if (cancelled() || !copyEntry(source, name, target, name))
            return false;
    }
    return true;
}

// Links are copied as links and never followed, so nothing outside the tree
// is read; what is neither a directory, a link nor a regular file is left
// out.
bool TStpGravelleDocsHandler::copyEntry(const CopyDirectory &source, const QString &name,
    const CopyDirectory &target, const QString &targetName)
{
    const QString sourcePath = ulkJoinedPath(source.path, name);
    const QByteArray entry = QFile::encodeName(name);
    struct stat info;
    if (::fstatat(source.fd.get(), entry.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return failOn(sourcePath, ulkSystemError());
    const QString untrusted = source.checkEntries ? ulkEntryFault(sourcePath, info) : QString();
    if (!untrusted.isNull())
        return failOn(sourcePath, untrusted);
    if (S_ISDIR(info.st_mode))
        return copySubdirectory(source, name, target, targetName);
    if (!S_ISLNK(info.st_mode) && !S_ISREG(info.st_mode)) {
        ulkLog(
            QStringLiteral("gvdocsinstaller: %1 is not a regular file, left out").arg(sourcePath));
        return true;
    }
    if (!target.fd.isValid())
        return failOn(ulkJoinedPath(target.path, targetName), ulkSystemError(target.error));
    return S_ISLNK(info.st_mode) ? copyLink(source, name, target, targetName)
                                 : copyContents(source, name, info.st_mode, target, targetName);
}

bool TStpGravelleDocsHandler::copySubdirectory(const CopyDirectory &source, const QString &name,
    const CopyDirectory &target, const QString &targetName)
{
    CopyDirectory from;
    from.path = ulkJoinedPath(source.path, name);
    from.checkEntries = source.checkEntries;
    from.fd.reset(::openat(
        source.fd.get(), QFile::encodeName(name).constData(), ulkDirectoryOpenFlags | O_NOFOLLOW));
    if (!from.fd.isValid())
        return failOn(from.path, ulkSystemError());
    const std::optional<CopyDirectory> to = subdirectory(target, targetName);
    return to && copyTree(from, *to);
}

// Made when it is missing; a link at its place goes, so that the copy never
// goes where it points. What was opened, found or made, must pass the rule
// as a directory, or another user could change what is copied into it;
// none, with the error text, when it does not.
std::optional<TStpGravelleDocsHandler::CopyDirectory> TStpGravelleDocsHandler::subdirectory(
    const CopyDirectory &target, const QString &name)
{
    CopyDirectory made;
    made.path = ulkJoinedPath(target.path, name);
    made.error = target.error;
    if (!target.fd.isValid())
        return made;
    const QByteArray entry = QFile::encodeName(name);
    struct stat info;
    if (::fstatat(target.fd.get(), entry.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(info.st_mode))
        ::unlinkat(target.fd.get(), entry.constData(), 0);
    const bool created = ::mkdirat(target.fd.get(), entry.constData(), madeDirectoryMode) == 0;
    made.fd.reset(::openat(target.fd.get(), entry.constData(), ulkDirectoryOpenFlags | O_NOFOLLOW));
    if (!made.fd.isValid()) {
        made.error = errno;
        return made;
    }
    // The umask decides nothing: what the copy makes is readable by all and
    // writable by root alone.
    const bool settled = !created || ::fchmod(made.fd.get(), madeDirectoryMode) == 0;
    const QString fault = settled && ::fstat(made.fd.get(), &info) == 0
        ? ulkEntryFault(made.path, info)
        : ulkSystemError();
    if (fault.isNull())
        return made;
    failOn(made.path, fault);
    return std::nullopt;
}

bool TStpGravelleDocsHandler::copyLink(const CopyDirectory &source, const QString &name,
    const CopyDirectory &target, const QString &targetName)
{
    const QByteArray text = ulkLinkText(source.fd.get(), QFile::encodeName(name));
    if (text.isNull())
        return failOn(ulkJoinedPath(source.path, name), ulkSystemError());
    ReplacementEntry entry(target.fd.get(), targetName);
    const auto makeLink = [&text](int directoryFd, const char *made) {
        return ::symlinkat(text.constData(), directoryFd, made) == 0;
    };
    if (!entry.make(makeLink) || !entry.place())
        return failOn(ulkJoinedPath(target.path, targetName), ulkSystemError());
    countCopied();
    return true;
}

// Written while only root may read it, then given the payload's mode less
// the write of group and others and the set-id bits, whatever the umask.
bool TStpGravelleDocsHandler::copyContents(const CopyDirectory &source, const QString &name,
    mode_t mode, const CopyDirectory &target, const QString &targetName)
{
    const QString sourcePath = ulkJoinedPath(source.path, name);
    const QString targetPath = ulkJoinedPath(target.path, targetName);
    QFile input;
    TUlkFileDescriptor opened(::openat(
        source.fd.get(), QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.isValid())
        return failOn(sourcePath, ulkSystemError());
    if (!opened.openFile(input, QIODevice::ReadOnly))
        return failOn(sourcePath, input.errorString());
    ReplacementEntry entry(target.fd.get(), targetName);
    int descriptor = -1;
    const auto makeFile = [&descriptor](int directoryFd, const char *made) {
        descriptor = ::openat(
            directoryFd, made, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return descriptor >= 0;
    };
    if (!entry.make(makeFile))
        return failOn(targetPath, ulkSystemError());
    QFile output;
    if (!TUlkFileDescriptor(descriptor)
             .openFile(output, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failOn(targetPath, output.errorString());
    if (!copyBlocks(input, sourcePath, output, targetPath))
        return false;
    if (::fchmod(output.handle(), mode & madeFileModeBits) != 0)
        return failOn(targetPath, ulkSystemError());
    output.close();
    if (!entry.place())
        return failOn(targetPath, ulkSystemError());
    countCopied();
    return true;
}

// Each entry already let Cancel through; a large file lets it through again
// between its blocks.
bool TStpGravelleDocsHandler::copyBlocks(
    QFile &input, const QString &source, QFile &output, const QString &target)
{
    for (;;) {
        const qint64 length = input.read(copyBuffer, sizeof copyBuffer);
        if (length < 0)
            return failOn(source, input.errorString());
        for (qint64 written = 0; written < length;) {
            const qint64 step = output.write(copyBuffer + written, length - written);
            if (step < 0)
                return failOn(target, output.errorString());
            written += step;
        }
        // The file's read returns less than asked only at its end.
        if (length < qint64(sizeof copyBuffer))
            return true;
        if (cancelled())
            return false;
    }
}

bool TStpGravelleDocsHandler::cancelled()
{
    QCoreApplication::processEvents();
    if (!setupManager()->isCancelled())
        return false;
    setErrorText(
        tr("aborted\n\nYou may want to remove any files copied to %1.").arg(m_destination));
    return true;
}

void TStpGravelleDocsHandler::countCopied()
{
    ++m_filesCopied;
    m_expectedFiles = std::max(m_expectedFiles, m_filesCopied);
    emit progressUpdate(m_filesCopied, m_expectedFiles);
}

bool TStpGravelleDocsHandler::failOn(const QString &path, const QString &reason)
{
    setErrorText(tr("%1: %2").arg(path, reason));
    return false;
}

TStpHandler *stpNewDocsHandler(TStpManager *manager, TUlkXmlNode *element)
{
    return new TStpGravelleDocsHandler(element, manager);
}

void stpRegisterDocsHandler()
{
    stpRegisterHandlerFactory(QStringLiteral("gvdocsinstaller"), stpNewDocsHandler);
}
