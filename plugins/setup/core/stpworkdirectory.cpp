#include "stpworkdirectory.h"

#include "stpdescendants.h"
#include "ulkdescriptorhelpers.h"
#include "ulkfiledescriptor.h"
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

void (*removalLevelHook)(int directoryFd) = nullptr;

// A directory on the way down: its name in the one above, which it is
// checked against on the way back up, and what is still to be done below it.
struct Level
{
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<QByteArray> subdirectories;
    // Something below could not be removed.
    bool kept = false;
};

bool identify(int fd, const QByteArray &name, Level &level)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return false;
    level.name = name;
    level.device = status.st_dev;
    level.inode = status.st_ino;
    return true;
}

// Everything but its subdirectories goes, links as links; those are listed.
bool removeFiles(int fd, Level &level)
{
    const std::optional<QByteArrayList> names = ulkListDirectory(fd);
    if (!names)
        return false;
    for (const QByteArray &name : *names) {
        struct stat status;
        if (fstatat(fd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            level.kept = level.kept || errno != ENOENT;
        else if (S_ISDIR(status.st_mode))
            level.subdirectories.push_back(name);
        else if (unlinkat(fd, name.constData(), 0) != 0)
            level.kept = true;
    }
    return true;
}

// Made this process's alone through the descriptor: the rights are checked
// at each use, also of a descriptor another user opened before, so from
// then on nobody else adds an entry to it.
bool closeToOthers(int fd)
{
    return fchown(fd, geteuid(), getegid()) == 0 && fchmod(fd, 0700) == 0;
}

// Depth first, never through a link, holding a descriptor for the level it
// is at only: going back up is checked to lead to the level it came from.
// Each level is closed to others before it is emptied.
class TreeRemoval
{
public:
    // Empties the directory open at fd; true when nothing is left in it.
    bool empty(int fd)
    {
        m_current.reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
        m_levels.emplace_back();
        if (!m_current.isValid() || !identify(m_current.get(), QByteArray(), m_levels.back())
            || !removeFiles(m_current.get(), m_levels.back()))
            return false;
        for (;;) {
            if (!m_levels.back().subdirectories.empty())
                goDown();
            else if (m_levels.size() == 1)
                return !m_levels.back().kept;
            else if (!goUp())
                return false;
        }
    }

private:
    void goDown()
    {
        Level &level = m_levels.back();
        const QByteArray name = std::move(level.subdirectories.back());
        level.subdirectories.pop_back();
        TUlkFileDescriptor below(
            openat(m_current.get(), name.constData(), ulkDirectoryOpenFlags | O_NOFOLLOW));
        Level next;
        if (below.isValid())
            closeToOthers(below.get());
        if (!below.isValid() || !identify(below.get(), name, next)
            || !removeFiles(below.get(), next)) {
            level.kept = true;
            return;
        }
        m_levels.push_back(std::move(next));
        m_current = std::move(below);
    }

    bool goUp()
    {
        if (removalLevelHook)
            removalLevelHook(m_current.get());
        const Level done = std::move(m_levels.back());
        m_levels.pop_back();
        Level &level = m_levels.back();
        TUlkFileDescriptor above(openat(m_current.get(), "..", ulkDirectoryOpenFlags));
        struct stat status;
        if (!above.isValid() || fstat(above.get(), &status) != 0 || status.st_dev != level.device
            || status.st_ino != level.inode)
            return false;
        if (done.kept || unlinkat(above.get(), done.name.constData(), AT_REMOVEDIR) != 0)
            level.kept = true;
        m_current = std::move(above);
        return true;
    }

    TUlkFileDescriptor m_current;
    std::vector<Level> m_levels;
};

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

void TStpWorkDirectory::remove(const TStpEndingNotice &notice)
{
    if (m_fd < 0)
        return;
    // Nothing may run from it once it is gone, or from another user's
    // directory of the name made in its place.
    stpEndDescendantsUsing(m_path, notice);
    stpReapEndedDescendants();
    removeOrKeepDirectory(emptyPrivately());
    // Held until here, so that an exit() that cuts the removal short
    // finds it still to be done.
    forget();
}

bool TStpWorkDirectory::emptyPrivately() const
{
    for (int pass = 0; pass < EmptyingPasses; ++pass) {
        closeToOthers(m_fd);
        TreeRemoval().empty(m_fd);
        if (isPrivateAndEmpty(m_fd))
            return true;
    }
    // Whatever stays in it, nobody else may add to it or reach it.
    if (!closeToOthers(m_fd))
        ulkLogInstance()->error(QStringLiteral("Cannot make the work directory %1 private: %2")
                                    .arg(m_path, ulkSystemError(errno)));
    const std::optional<QByteArrayList> left = ulkListDirectory(m_fd);
    const QString why
        = left ? QStringLiteral("it still holds %1").arg(shownNames(*left)) : ulkSystemError(errno);
    ulkLogInstance()->error(
        QStringLiteral("Cannot empty the work directory %1: %2").arg(m_path, why));
    return false;
}

// A process started from the run may still use the directory by its name
// alone: while any runs, the name stays this process's, private, so that
// nobody else's directory can take its place.
void TStpWorkDirectory::removeOrKeepDirectory(bool empty) const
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
    const std::vector<SStpProcess> running = stpRunningDescendants();
    if (running.empty()) {
        if (rmdir(path.constData()) != 0)
            ulkLogInstance()->error(QStringLiteral("Cannot remove the work directory %1: %2")
                                        .arg(m_path, ulkSystemError(errno)));
        return;
    }
    ulkLog(QStringLiteral("Processes started during the run still run: %1. The work directory %2 "
                          "is kept, %3, so that its name stays root's; remove it once they have "
                          "ended")
               .arg(stpProcessNames(running), m_path,
                   empty ? QStringLiteral("empty") : QStringLiteral("private")));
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
void stpSetRemovalLevelHook(void (*hook)(int directoryFd))
{
    removalLevelHook = hook;
}
