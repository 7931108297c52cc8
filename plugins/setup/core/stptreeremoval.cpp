#include "stptreeremoval.h"

#include "ulkdescriptorhelpers.h"
#include "ulkfiledescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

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

class TreeRemoval
{
public:
    explicit TreeRemoval(const TStpRemovalLevelHook &beforeGoingUp)
        : m_beforeGoingUp(beforeGoingUp)
    { }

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
            stpCloseToOthers(below.get());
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
        if (m_beforeGoingUp)
            m_beforeGoingUp(m_current.get());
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

    const TStpRemovalLevelHook &m_beforeGoingUp;
    TUlkFileDescriptor m_current;
    std::vector<Level> m_levels;
};

} // namespace

bool stpEmptyTree(int directoryFd, const TStpRemovalLevelHook &beforeGoingUp)
{
    return TreeRemoval(beforeGoingUp).empty(directoryFd);
}

bool stpCloseToOthers(int directoryFd)
{
    return fchown(directoryFd, geteuid(), getegid()) == 0 && fchmod(directoryFd, 0700) == 0;
}
