/*
 * Opens files and directories for root only after checks made on open descriptors: nobody else may
 * own or write to the file, its directory or any directory above. Other users get the names opened
 * directly. A file is opened without following a final link, its directory is named through
 * /proc/self/fd, and ancestryFault climbs ".." from descriptor to descriptor up to "/".
 * ulkOpenDirectoryPath walks down from "/" one name at a time, checking each directory and
 * following each link by hand.
 */
#include "ulkfiletrust.h"

#include "ulkdescriptorhelpers.h"
#include "ulktexthelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// As many as the system's own path resolution follows.
constexpr int MaximumLinks = 40;

bool runningAsRoot()
{
    return geteuid() == 0;
}

bool isTrustedOwner(uid_t owner)
{
    return owner == 0 || owner == geteuid();
}

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// Where a descriptor really leads, whatever names were used to open it.
QString descriptorTarget(int fd)
{
    // The link under /proc/self/fd names what the descriptor refers to; a null answer means it
    // could not be read.
    const QByteArray target = ulkLinkText(AT_FDCWD, "/proc/self/fd/" + QByteArray::number(fd));
    return target.isNull() ? QString() : QFile::decodeName(target);
}

// The running user's own files are theirs to change anyway.
QString trustedOwners()
{
    return runningAsRoot() ? QStringLiteral("root") : QStringLiteral("root or the running user");
}

// In a sticky directory only an entry's owner can rename or remove it. A
// link's own mode means nothing.
QString entryFault(const QString &what, const QString &path, const struct stat &info)
{
    if (!isTrustedOwner(info.st_uid))
        return QStringLiteral("%1 %2 is owned by uid %3, not by %4")
            .arg(what, path, QString::number(info.st_uid), trustedOwners());
    if (S_ISLNK(info.st_mode))
        return QString();
    // E.g. mode 1777, a world-writable sticky directory, passes, while 0777 fails, as does a
    // group-writable regular file.
    const bool sticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !sticky)
        return QStringLiteral("%1 %2 is writable by group or others").arg(what, path);
    return QString();
}

// A second link is a name another user may have made, in a directory of
// theirs, for a file root once trusted.
QString fileFault(const QString &path, int fd)
{
    const QString what = QStringLiteral("the file");
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return QStringLiteral("%1 %2 cannot be examined").arg(what, path);
    // fstat on the opened descriptor describes the file itself; with O_NOFOLLOW a final link never
    // gets this far.
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 %2 is not a regular file").arg(what, path);
    const QString fault = entryFault(what, path, info);
    if (!fault.isNull())
        return fault;
    if (info.st_nlink != 1)
        return QStringLiteral("%1 %2 has %3 links").arg(what, path, QString::number(info.st_nlink));
    return QString();
}

// Walks up by descriptors, so the directories checked are the ones the file
// lies in, whatever links its name went through. The path only names them in
// the answer.
QString ancestryFault(TUlkFileDescriptor current, QString path, QString what)
{
    struct stat info;
    if (::fstat(current.get(), &info) != 0)
        return QStringLiteral("%1 %2 cannot be examined").arg(what, path);
    for (;;) {
        const QString fault = entryFault(what, path, info);
        if (!fault.isNull())
            return fault;
        TUlkFileDescriptor parent(::openat(current.get(), "..", ulkDirectoryOpenFlags));
        struct stat above;
        if (!parent.isValid() || ::fstat(parent.get(), &above) != 0)
            return QStringLiteral("the directory above %1 cannot be examined").arg(path);
        // At "/" the ".." entry leads back to "/" itself, so an equal device and inode mark the
        // top and end the climb with no fault.
        if (above.st_dev == info.st_dev && above.st_ino == info.st_ino)
            return QString();
        // Moving parent in closes the directory just checked, so at most two descriptors are open
        // during the climb.
        current = std::move(parent);
        info = above;
        // QFileInfo::path drops the last name, so the text keeps pace with the climb, e.g. "/a/b",
        // then "/a", then "/".
        path = QFileInfo(path).path();
        what = QStringLiteral("the directory");
    }
}

int openCheckedFile(const QString &fileName, QString &fault, QString *checkedPath)
{
    const QFileInfo file(fileName);
    // The directory is opened with links followed and then named by where it really leads, so the
    // path reported and the directories checked agree.
    TUlkFileDescriptor directory(
        ::open(encoded(file.absolutePath()).constData(), ulkDirectoryOpenFlags));
    const QString directoryPath
        = directory.isValid() ? descriptorTarget(directory.get()) : QString();
    if (directoryPath.isEmpty())
        return -1;
    const QString path = ulkJoinedPath(directoryPath, file.fileName());
    TUlkFileDescriptor opened(::openat(
        directory.get(), encoded(file.fileName()).constData(), ulkFileReadFlags | O_NOFOLLOW));
    if (!opened.isValid()) {
        // O_NOFOLLOW makes a final symbolic link fail with ELOOP; any other error leaves the fault
        // null.
        if (errno == ELOOP)
            fault = QStringLiteral("the file %1 is a symbolic link").arg(path);
        return -1;
    }
    fault = fileFault(path, opened.get());
    // The directory descriptor is handed to the climb, which closes it; the file itself must pass
    // before its ancestry is examined.
    if (fault.isNull())
        fault = ancestryFault(std::move(directory), directoryPath, QStringLiteral("its directory"));
    if (!fault.isNull())
        return -1;
    if (checkedPath)
        *checkedPath = path;
    return opened.release();
}

int openCheckedDirectory(const QString &path, QString &fault, QString *checkedPath)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray name = encoded(absolute);
    // O_NOFOLLOW refuses only a link in the last name; links higher up are followed, and the climb
    // from the resolved directory checks where they led.
    TUlkFileDescriptor opened(::open(name.constData(), ulkDirectoryOpenFlags | O_NOFOLLOW));
    if (!opened.isValid()) {
        struct stat info;
        // With O_DIRECTORY a link answers ENOTDIR rather than ELOOP.
        if ((errno == ELOOP || errno == ENOTDIR) && ::lstat(name.constData(), &info) == 0
            && S_ISLNK(info.st_mode))
            fault = QStringLiteral("the directory %1 is a symbolic link").arg(absolute);
        return -1;
    }
    const QString real = descriptorTarget(opened.get());
    if (real.isEmpty())
        return -1;
    // The climb gets its own duplicate, so the descriptor returned to the caller stays open.
    TUlkFileDescriptor walked(::dup(opened.get()));
    fault = ancestryFault(std::move(walked), real, QStringLiteral("the directory"));
    if (!fault.isNull())
        return -1;
    if (checkedPath)
        *checkedPath = real;
    return opened.release();
}

QStringList pathNames(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The walk of ulkOpenDirectoryPath: the answer holds the directory reached
// so far and its path.
class DirectoryWalk
{
public:
    explicit DirectoryWalk(SUlkDirectoryPath &answer)
        : m_answer(answer)
    { }

    bool startAtRoot()
    {
        // After an absolute link target this restarts the walk; entering "/" replaces, and so
        // closes, the directory reached so far.
        m_answer.path = QStringLiteral("/");
        return enter(TUlkFileDescriptor(::open("/", ulkDirectoryOpenFlags)), m_answer.path);
    }

    void walk(QStringList pending, bool allowMissing)
    {
        while (!pending.isEmpty()) {
            const QString name = pending.takeFirst();
            // "." needs no step; ".." is opened like any other name, so it climbs from the
            // directory actually held.
            if (name == QLatin1String("."))
                continue;
            if (!step(name, pending, allowMissing))
                return;
        }
    }

private:
    bool enter(TUlkFileDescriptor opened, const QString &path)
    {
        if (!opened.isValid())
            return refuse(QStringLiteral("the directory %1 cannot be opened: %2")
                              .arg(path, ulkSystemError(errno)));
        struct stat info;
        if (::fstat(opened.get(), &info) != 0)
            return refuse(QStringLiteral("the directory %1 cannot be examined").arg(path));
        const QString fault = entryFault(QStringLiteral("the directory"), path, info);
        if (!fault.isNull())
            return refuseControlled(fault);
        m_answer.directory = std::move(opened);
        m_answer.path = path;
        return true;
    }

    bool refuse(const QString &fault)
    {
        m_answer.fault = fault;
        m_answer.directory.reset();
        return false;
    }

    bool refuseControlled(const QString &fault)
    {
        m_answer.controlledByOthers = true;
        return refuse(fault);
    }

    bool step(const QString &name, QStringList &pending, bool allowMissing)
    {
        // The path text follows the directory entered: ".." drops the last name (e.g. "/a/b"
        // becomes "/a"), and any other name is joined on.
        const QString path = name == QLatin1String("..") ? QFileInfo(m_answer.path).path()
                                                         : ulkJoinedPath(m_answer.path, name);
        const QByteArray entry = encoded(name);
        TUlkFileDescriptor opened(::openat(
            m_answer.directory.get(), entry.constData(), ulkDirectoryOpenFlags | O_NOFOLLOW));
        if (opened.isValid())
            return enter(std::move(opened), path);
        const int error = errno;
        if (error == ENOENT)
            return stopAtMissing(name, pending, allowMissing);
        struct stat info;
        // fstatat without following tells a link, which is then followed by hand, from an entry
        // that is not a directory.
        if ((error == ELOOP || error == ENOTDIR)
            && ::fstatat(m_answer.directory.get(), entry.constData(), &info, AT_SYMLINK_NOFOLLOW)
                == 0
            && S_ISLNK(info.st_mode))
            return followLink(entry, path, info, pending);
        if (error == ENOTDIR)
            return refuse(QStringLiteral("%1 is not a directory").arg(path));
        return refuse(QStringLiteral("the directory %1 cannot be opened: %2")
                          .arg(path, ulkSystemError(error)));
    }

    bool stopAtMissing(const QString &name, const QStringList &pending, bool allowMissing)
    {
        if (!allowMissing) {
            // Without allowMissing the directory is dropped and the fault stays null, which tells
            // a missing path from a refused one.
            m_answer.directory.reset();
            return false;
        }
        QStringList missing = QStringList(name) + pending;
        missing.removeAll(QStringLiteral("."));
        // Missing names are kept only when none of them is "..": e.g. at "/a" with "b", "..", "c"
        // left, the fault names "/a/b/../c".
        if (missing.contains(QStringLiteral("..")))
            return refuse(
                QStringLiteral("%1 leads through a directory that does not exist")
                    .arg(m_answer.path + QLatin1Char('/') + missing.join(QLatin1Char('/'))));
        // The deepest existing directory stays open with the rest to be made below it; e.g.
        // "/a/b/c" with only "/a" existing leaves directory "/a" and missing "b", "c".
        m_answer.missing = missing;
        return false;
    }

    bool followLink(
        const QByteArray &entry, const QString &path, const struct stat &info, QStringList &pending)
    {
        // The link's owner is checked before its text is read, so a link that another user owns
        // never redirects the walk.
        const QString fault = entryFault(QStringLiteral("the link"), path, info);
        if (!fault.isNull())
            return refuseControlled(fault);
        // Counting every link followed bounds a loop of links; the 41st link ends the walk.
        if (++m_links > MaximumLinks)
            return refuse(QStringLiteral("%1 leads through too many links").arg(path));
        const QByteArray target = ulkLinkText(m_answer.directory.get(), entry);
        if (target.isNull())
            return refuse(QStringLiteral("the link %1 cannot be read").arg(path));
        const QString targetPath = ulkDecodeUtf8Piece(target);
        // The target's names are walked before the rest, so "a/l/b", with l pointing at "x/y",
        // goes on with x, y, then b.
        pending = pathNames(targetPath) + pending;
        // A relative target goes on from the directory holding the link; an absolute one restarts
        // from "/".
        return !targetPath.startsWith(QLatin1Char('/')) || startAtRoot();
    }

    SUlkDirectoryPath &m_answer;
    int m_links = 0;
};

} // namespace

int ulkOpenTrustedFile(const QString &fileName, QString &fault, QString *checkedPath)
{
    fault = QString();
    // Only root gets the checks; for other users the path and descriptor come straight from the
    // name, and the fault stays null.
    if (runningAsRoot())
        return openCheckedFile(fileName, fault, checkedPath);
    if (checkedPath)
        *checkedPath = QFileInfo(fileName).absoluteFilePath();
    return ::open(encoded(fileName).constData(), ulkFileReadFlags);
}

int ulkOpenTrustedDirectory(const QString &path, QString &fault, QString *checkedPath)
{
    fault = QString();
    if (runningAsRoot())
        return openCheckedDirectory(path, fault, checkedPath);
    if (checkedPath)
        *checkedPath = QFileInfo(path).absoluteFilePath();
    return ::open(encoded(path).constData(), ulkDirectoryOpenFlags);
}

QString ulkEntryFault(const QString &path, const struct stat &info)
{
    const QString what = S_ISDIR(info.st_mode) ? QStringLiteral("the directory")
        : S_ISLNK(info.st_mode)                ? QStringLiteral("the link")
                                               : QStringLiteral("the file");
    return entryFault(what, path, info);
}

SUlkDirectoryPath ulkOpenDirectoryPath(const QString &path, bool allowMissing)
{
    SUlkDirectoryPath answer;
    DirectoryWalk walk(answer);
    // Not cleaned: ".." after a link leads where the system takes it.
    const QString absolute
        = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    if (walk.startAtRoot())
        walk.walk(pathNames(absolute), allowMissing);
    return answer;
}

SUlkDirectoryPath ulkOpenClosedDirectoryPath(const QString &path, bool allowMissing)
{
    SUlkDirectoryPath answer = ulkOpenDirectoryPath(path, allowMissing);
    struct stat info;
    if (!answer.directory.isValid())
        return answer;
    if (::fstat(answer.directory.get(), &info) != 0) {
        answer.fault = QStringLiteral("the directory %1 cannot be examined").arg(answer.path);
    } else if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        answer.fault = QStringLiteral("others can add files to the directory %1").arg(answer.path);
        answer.controlledByOthers = true;
    } else {
        return answer;
    }
    // A failed check closes the directory, so the answer carries only the fault.
    answer.directory.reset();
    return answer;
}
