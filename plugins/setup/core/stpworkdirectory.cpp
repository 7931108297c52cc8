#include "stpworkdirectory.h"

#include "stpdescendants.h"
#include "stptreeremoval.h"
#include "ulkdescriptorhelpers.h"
#include "ulkfiletrust.h"
#include "ulklog.h"
#include "ulktrustedread.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// Made before main, so that it is still there for a removal on the way out
// of an exit().
std::vector<TStpWorkDirectory *> heldDirectories;

// Made by this process for it alone: its owner, no one else's rights.
bool isPrivate(const struct stat &status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid()
        && (status.st_mode & 07777) == 0700;
}

// Private and holding nothing, as the descriptor sees it now.
bool isPrivateAndEmpty(int fd)
{
    struct stat status;
    const std::optional<QByteArrayList> names = ulkListDirectory(fd);
    return fstat(fd, &status) == 0 && isPrivate(status) && names && names->isEmpty();
}

QString shownNames(const QByteArrayList &names)
{
    QStringList shown;
    for (const QByteArray &name : names)
        shown.append(QFile::decodeName(name));
    shown.sort();
    return shown.join(QStringLiteral(", "));
}

// A process of the run's that still runs as root may add to the directory,
// or open it up again, while it is emptied: each pass closes it and empties
// it again, and it is seen to be private and empty after the last.
constexpr int EmptyingPasses = 3;

SStpEmptiedTree nothingLeft()
{
    SStpEmptiedTree emptied;
    emptied.empty = true;
    return emptied;
}

constexpr int NameAttempts = 100;

// A new directory of mode 0700 under a name nobody could have guessed
// beforehand, as mkdtemp makes it, but relative to the directory held open;
// an empty name when none could be made.
QByteArray madeDirectory(int baseFd)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        QByteArray name("setup-");
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
        if (mkdirat(baseFd, name.constData(), 0700) == 0)
            return name;
        if (errno != EEXIST)
            return QByteArray();
    }
    return QByteArray();
}

} // namespace

TStpWorkDirectory::~TStpWorkDirectory()
{
    remove();
}

bool TStpWorkDirectory::make(const QString &base)
{
    remove();
    // Resolved once: made and named from here on below the directory that
    // passed, so nobody's link decides where the run's files go.
    const SUlkDirectoryPath resolved = ulkOpenDirectoryPath(base);
    if (!resolved.directory.isValid()) {
        if (!resolved.fault.isNull())
            ulkLogInstance()->error(QStringLiteral("The temporary directory %1 is refused: %2")
                                        .arg(base, resolved.fault));
        return false;
    }
    const QByteArray name = madeDirectory(resolved.directory.get());
    if (name.isEmpty())
        return false;
    const QString path = ulkJoinedPath(resolved.path, QFile::decodeName(name));
    const int fd
        = openat(resolved.directory.get(), name.constData(), ulkDirectoryOpenFlags | O_NOFOLLOW);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0 || !isPrivate(status)) {
        if (fd >= 0)
            close(fd);
        ulkLogInstance()->error(
            QStringLiteral("The work directory %1 is not private; it is left alone").arg(path));
        return false;
    }
    m_path = path;
    m_fd = fd;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    ulkAddPrivateDirectory(m_path);
    heldDirectories.push_back(this);
    return true;
}

bool TStpWorkDirectory::isNull() const
{
    return m_fd < 0;
}

QString TStpWorkDirectory::path() const
{
    return m_path;
}

int TStpWorkDirectory::descriptor() const
{
    return m_fd;
}

void TStpWorkDirectory::remove(const TStpEndingNotice &notice,
    const TStpRemovalLevelHook &beforeGoingUp, TStpMountQueries queries)
{
    if (m_fd < 0)
        return;
    // An installer may have opened it up: nobody else adds to it while the
    // end waits for what still uses it.
    stpCloseToOthers(m_fd);
    // Nothing may run from it once it is gone, or from another user's
    // directory of the name made in its place.
    stpEndDescendantsUsing(m_path, notice);
    stpReapEndedDescendants();
    removeOrKeepDirectory(emptyPrivately(beforeGoingUp, queries));
    // Held until here, so that an exit() that cuts the removal short
    // finds it still to be done.
    forget();
}

SStpEmptiedTree TStpWorkDirectory::emptyPrivately(
    const TStpRemovalLevelHook &beforeGoingUp, TStpMountQueries queries) const
{
    SStpEmptiedTree emptied;
    for (int pass = 0; pass < EmptyingPasses; ++pass) {
        stpCloseToOthers(m_fd);
        emptied = stpEmptyTree(m_fd, beforeGoingUp, queries);
        if (isPrivateAndEmpty(m_fd))
            return nothingLeft();
    }
    reportKept(emptied);
    // Whatever stays in it, nobody else may add to it or reach it.
    if (!stpCloseToOthers(m_fd))
        ulkLogInstance()->error(QStringLiteral("Cannot make the work directory %1 private: %2")
                                    .arg(m_path, ulkSystemError(errno)));
    const std::optional<QByteArrayList> left = ulkListDirectory(m_fd);
    // Empty, and only the closing failed: the line above says so.
    if (left && left->isEmpty())
        return nothingLeft();
    const QString why
        = left ? QStringLiteral("it still holds %1").arg(shownNames(*left)) : ulkSystemError(errno);
    ulkLogInstance()->error(
        QStringLiteral("Cannot empty the work directory %1: %2").arg(m_path, why));
    emptied.empty = false;
    return emptied;
}

// What the last pass kept, and why.
void TStpWorkDirectory::reportKept(const SStpEmptiedTree &emptied) const
{
    const auto pathOf = [this](const QByteArray &below) {
        return ulkJoinedPath(m_path, QFile::decodeName(below));
    };
    for (const QByteArray &mount : emptied.mounts)
        ulkLogInstance()->error(QStringLiteral("A mount is left at %1 in the work directory; "
                                               "nothing of it is removed or changed")
                                    .arg(pathOf(mount)));
    for (const SStpUnclosedDirectory &unclosed : emptied.unclosed)
        ulkLogInstance()->error(
            QStringLiteral("Cannot make %1 in the work directory private: %2; it is kept")
                .arg(pathOf(unclosed.path), ulkSystemError(unclosed.error)));
    for (const QByteArray &untold : emptied.untold)
        ulkLogInstance()->error(
            QStringLiteral("The system does not tell which mount %1 is on, so it cannot be told "
                           "from a mount left in the work directory; it is kept as it is")
                .arg(pathOf(untold)));
}

// A process started from the run may still use the directory by its name
// alone: while any runs, the name stays this process's, private, so that
// nobody else's directory can take its place. A mount left in it keeps it
// too, for whoever unmounts it.
void TStpWorkDirectory::removeOrKeepDirectory(const SStpEmptiedTree &emptied) const
{
    const QByteArray path = QFile::encodeName(m_path);
    struct stat status;
    if (lstat(path.constData(), &status) != 0 || status.st_dev != m_device
        || status.st_ino != m_inode) {
        ulkLogInstance()->error(
            QStringLiteral("The work directory %1 no longer leads to the directory made; "
                           "it is left alone")
                .arg(m_path));
        return;
    }
    if (!emptied.mounts.isEmpty())
        ulkLog(QStringLiteral("The work directory %1 is kept, private, since a mount is left in "
                              "it; unmount it, then remove the directory")
                   .arg(m_path));
    const std::vector<SStpProcess> running = stpRunningDescendants();
    if (!running.empty())
        ulkLog(QStringLiteral("Processes started during the run still run: %1. The work "
                              "directory %2 is kept, %3, so that its name stays root's; remove "
                              "it once they have ended")
                   .arg(stpProcessNames(running), m_path,
                       emptied.empty ? QStringLiteral("empty") : QStringLiteral("private")));
    // One that could not be emptied was reported so.
    else if (emptied.empty && rmdir(path.constData()) != 0)
        ulkLogInstance()->error(QStringLiteral("Cannot remove the work directory %1: %2")
                                    .arg(m_path, ulkSystemError(errno)));
}

void TStpWorkDirectory::forget()
{
    ulkRemovePrivateDirectory(m_path);
    heldDirectories.erase(
        std::remove(heldDirectories.begin(), heldDirectories.end(), this), heldDirectories.end());
    close(m_fd);
    m_fd = -1;
    m_path = QString();
}

bool stpRemoveHeldWorkDirectories(const TStpEndingNotice &notice)
{
    const bool held = !heldDirectories.empty();
    while (!heldDirectories.empty())
        heldDirectories.back()->remove(notice);
    return held;
}
