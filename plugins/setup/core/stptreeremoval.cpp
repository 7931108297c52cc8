#include "stptreeremoval.h"

#include "ulkdescriptorhelpers.h"
#include "ulkfiledescriptor.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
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

// None when the system does not tell.
std::optional<uint64_t> mountIn(const struct statx &status)
{
    if (!(status.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return status.stx_mnt_id;
}

// Asked of the descriptor, not of a name another process may swap.
std::optional<uint64_t> mountOf(int fd)
{
    struct statx status;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &status) != 0)
        return std::nullopt;
    return mountIn(status);
}

class TreeRemoval
{
public:
    explicit TreeRemoval(const TStpRemovalLevelHook &beforeGoingUp)
        : m_beforeGoingUp(beforeGoingUp)
    { }

    SStpEmptiedTree empty(int fd)
    {
        m_current.reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
        const std::optional<uint64_t> mount
            = m_current.isValid() ? mountOf(m_current.get()) : std::nullopt;
        Level top;
        if (!mount || !identify(m_current.get(), QByteArray(), top))
            return {};
        m_mount = *mount;
        m_levels.push_back(std::move(top));
        removeFiles();
        for (;;) {
            if (!m_levels.back().subdirectories.empty()) {
                goDown();
            } else if (m_levels.size() == 1) {
                m_emptied.empty = !m_levels.back().kept;
                return m_emptied;
            } else if (!goUp()) {
                return m_emptied;
            }
        }
    }

private:
    // Everything but its subdirectories goes, links as links; those are
    // listed. A file bound onto a file stays. It may be judged by its name:
    // the system unlinks no mount point, whatever the name leads to by then.
    void removeFiles()
    {
        Level &level = m_levels.back();
        const std::optional<QByteArrayList> names = ulkListDirectory(m_current.get());
        if (!names) {
            level.kept = true;
            return;
        }
        for (const QByteArray &name : *names) {
            struct statx status;
            if (statx(m_current.get(), name.constData(), AT_SYMLINK_NOFOLLOW,
                    STATX_TYPE | STATX_MNT_ID, &status)
                != 0)
                level.kept = level.kept || errno != ENOENT;
            else if (S_ISDIR(status.stx_mode))
                level.subdirectories.push_back(name);
            else if (mountIn(status) != m_mount)
                keep(name, mountIn(status) ? &m_emptied.mounts : nullptr);
            else if (unlinkat(m_current.get(), name.constData(), 0) != 0)
                level.kept = true;
        }
    }

    // Only a directory on the mount the removal started on is entered.
    void goDown()
    {
        const QByteArray name = std::move(m_levels.back().subdirectories.back());
        m_levels.back().subdirectories.pop_back();
        TUlkFileDescriptor below(
            openat(m_current.get(), name.constData(), ulkDirectoryOpenFlags | O_NOFOLLOW));
        const std::optional<uint64_t> mount = below.isValid() ? mountOf(below.get()) : std::nullopt;
        if (mount != m_mount)
            return keep(name, mount ? &m_emptied.mounts : nullptr);
        Level next;
        if (!identify(below.get(), name, next))
            return keep(name);
        // Emptied all the same, but kept: what others put in it meanwhile
        // stays theirs to remove.
        if (!stpCloseToOthers(below.get())) {
            m_emptied.unclosed.append({ pathBelow(name), errno });
            next.kept = true;
        }
        m_levels.push_back(std::move(next));
        m_current = std::move(below);
        removeFiles();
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

    // The entry stays in the level the removal is at, named in the list
    // given by its path below the top.
    void keep(const QByteArray &name, QByteArrayList *named = nullptr)
    {
        m_levels.back().kept = true;
        if (named)
            named->append(pathBelow(name));
    }

    QByteArray pathBelow(const QByteArray &name) const
    {
        QByteArray path;
        for (size_t level = 1; level < m_levels.size(); ++level)
            path += m_levels[level].name + '/';
        return path + name;
    }

    const TStpRemovalLevelHook &m_beforeGoingUp;
    TUlkFileDescriptor m_current;
    std::vector<Level> m_levels;
    uint64_t m_mount = 0;
    SStpEmptiedTree m_emptied;
};

} // namespace

SStpEmptiedTree stpEmptyTree(int directoryFd, const TStpRemovalLevelHook &beforeGoingUp)
{
    return TreeRemoval(beforeGoingUp).empty(directoryFd);
}

bool stpCloseToOthers(int directoryFd)
{
    return fchown(directoryFd, geteuid(), getegid()) == 0 && fchmod(directoryFd, 0700) == 0;
}
