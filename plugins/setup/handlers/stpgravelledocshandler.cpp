#include "stpgravelledocshandler.h"

#include "stpgetdestinationpage.h"
#include "stpgravelledocsintropage.h"
#include "stpinstalltask.h"
#include "stpmanager.h"
#include "stppathhelpers.h"
#include "ulklog.h"
#include "ulkpluginaction.h"
#include "ulkxmlnode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One buffer for every copy: the copy runs on the GUI thread only.
char copyBuffer[1 << 20];

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The link's own text, not what it points to; null when it cannot be read.
QByteArray linkText(const QString &path)
{
    QByteArray text(PATH_MAX, '\0');
    const ssize_t length
        = ::readlink(QFile::encodeName(path).constData(), text.data(), text.size());
    if (length < 0 || length >= text.size())
        return QByteArray();
    text.truncate(int(length));
    return text;
}

// Writing through a link found at the target would write wherever it
// points; the link goes and the copy takes its place.
void removeTargetLink(const QString &target)
{
    if (QFileInfo(target).isSymLink())
        QFile::remove(target);
}

bool canList(const QString &directory)
{
    DIR *listing = ::opendir(QFile::encodeName(directory).constData());
    if (!listing)
        return false;
    ::closedir(listing);
    return true;
}

// An entry made under a name of its own beside the target and renamed over
// the target once complete, so that nothing found at the target (a link, a
// second name of another file, a FIFO) is ever opened. It goes again unless
// it got there.
class ReplacementEntry
{
public:
    explicit ReplacementEntry(const QString &target)
        : m_target(QFile::encodeName(target))
    { }

    ReplacementEntry(const ReplacementEntry &) = delete;
    ReplacementEntry &operator=(const ReplacementEntry &) = delete;

    ~ReplacementEntry()
    {
        if (!m_name.isEmpty() && !m_placed)
            ::unlink(m_name.constData());
    }

    // Makes the entry with the call given, which must fail with EEXIST
    // when the name is taken already; false, with errno, when it cannot.
    template <typename Make> bool make(Make makeAt)
    {
        const qsizetype slash = m_target.lastIndexOf('/');
        const QByteArray stem = m_target.left(slash + 1) + ".gvdocs-";
        for (int attempt = 0; attempt < NameAttempts; ++attempt) {
            const QByteArray name
                = stem + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            if (makeAt(name.constData())) {
                m_name = name;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    bool place()
    {
        m_placed = ::rename(m_name.constData(), m_target.constData()) == 0;
        return m_placed;
    }

private:
    static constexpr int NameAttempts = 100;

    QByteArray m_target;
    QByteArray m_name;
    bool m_placed = false;
};

} // namespace

TStpGravelleDocsHandler::TStpGravelleDocsHandler(TUlkXmlNode *element, TStpManager *manager)
    : TStpHandler(element, manager, "gvdocsinstaller")
{
    TStpInstallTask *task = manager->installAction();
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
    TStpInstallTask *task = setupManager()->installAction();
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
    const QString refused = refusal();
    // A destination that is a link to a directory is that directory: the
    // link stays, the tree goes where it points.
    if (refused.isNull() && copyDir(m_sourceDirectory, stpResolvedPath(m_destination))) {
        finishCopy();
        setStatus(STP::eStatusOk);
        return true;
    }
    if (!refused.isNull())
        setErrorText(refused);
    reportMessage(STP::eMessageTypeFatal, tr("Copy failed: %1").arg(m_errorText));
    setStatus(STP::eStatusFailed);
    return false;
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
    // An empty listing must mean an empty directory, not one we cannot read.
    if (!canList(source))
        return failOn(source, systemError());
    removeTargetLink(target);
    if (!QFileInfo::exists(target))
        QDir().mkdir(target);
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    const QDir targetDirectory(target);
    for (const QFileInfo &entry : entries) {
        if (cancelled())
            return false;
        const QString sourcePath = entry.absoluteFilePath();
        const QString targetPath = targetDirectory.absoluteFilePath(entry.fileName());
        const bool copied = entry.isDir() && !entry.isSymLink() ? copyDir(sourcePath, targetPath)
                                                                : copyFile(sourcePath, targetPath);
        if (!copied)
            return false;
    }
    return true;
}

bool TStpGravelleDocsHandler::copyFile(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    if (info.isSymLink())
        return copyLink(source, target);
    if (!info.isFile()) {
        ulkLog(QStringLiteral("gvdocsinstaller: %1 is not a regular file, left out").arg(source));
        return true;
    }
    return copyContents(source, target);
}

bool TStpGravelleDocsHandler::copyLink(const QString &source, const QString &target)
{
    const QByteArray text = linkText(source);
    if (text.isNull())
        return failOn(source, systemError());
    ReplacementEntry entry(target);
    const auto makeLink
        = [&text](const char *name) { return ::symlink(text.constData(), name) == 0; };
    if (!entry.make(makeLink) || !entry.place())
        return failOn(target, systemError());
    countCopied();
    return true;
}

bool TStpGravelleDocsHandler::copyContents(const QString &source, const QString &target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return failOn(source, input.errorString());
    ReplacementEntry entry(target);
    int descriptor = -1;
    const auto makeFile = [&descriptor](const char *name) {
        descriptor = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return descriptor >= 0;
    };
    if (!entry.make(makeFile))
        return failOn(target, systemError());
    QFile output;
    if (!output.open(
            descriptor, QIODevice::WriteOnly | QIODevice::Unbuffered, QFile::AutoCloseHandle)) {
        ::close(descriptor);
        return failOn(target, output.errorString());
    }
    if (!copyBlocks(input, output, target))
        return false;
    output.close();
    if (!entry.place())
        return failOn(target, systemError());
    countCopied();
    return true;
}

// Each entry already let Cancel through; a large file lets it through again
// between its blocks.
bool TStpGravelleDocsHandler::copyBlocks(QFile &input, QFile &output, const QString &target)
{
    for (;;) {
        const qint64 length = input.read(copyBuffer, sizeof copyBuffer);
        if (length < 0)
            return failOn(input.fileName(), input.errorString());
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
