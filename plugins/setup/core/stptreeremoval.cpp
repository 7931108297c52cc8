#include "stptreeremoval.h"

#include "ulkdescriptorhelpers.h"
#include "ulkfiledescriptor.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr QByteArrayView MountIdField = "mnt_id:";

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

// None when the system does not tell, as before Linux 5.8.
std::optional<uint64_t> mountIn(const struct statx &status)
{
    if (!(status.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return status.stx_mnt_id;
}

std::optional<uint64_t> mountFromStatx(int fd)
{
    struct statx status;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &status) != 0)
        return std::nullopt;
    return mountIn(status);
}

// The line the system writes for each open descriptor.
std::optional<uint64_t> mountFromFdinfo(int fd)
{
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    if (!info.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : info.readAll().split('\n')) {
        if (!line.startsWith(MountIdField))
            continue;
        bool isNumber = false;
        const qulonglong mount = line.mid(MountIdField.size()).trimmed().toULongLong(&isNumber);
        return isNumber ? std::optional<uint64_t>(mount) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<uint64_t> mountFromFileHandle(int fd)
{
    alignas(struct file_handle) unsigned char buffer[sizeof(struct file_handle) + MAX_HANDLE_SZ];
    auto *handle = reinterpret_cast<struct file_handle *>(buffer);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (name_to_handle_at(fd, "", handle, &mount, AT_EMPTY_PATH) != 0)
        return std::nullopt;
    return uint64_t(mount);
}

using MountQuestion = std::optional<uint64_t> (*)(int fd);

const std::pair<TStpMountQuery, MountQuestion> mountQuestions[] = {
    { TStpMountQuery::Statx, mountFromStatx },
    { TStpMountQuery::Fdinfo, mountFromFdinfo },
    { TStpMountQuery::FileHandle, mountFromFileHandle },
};

// Asked of the descriptor, not of a name another process may swap.
std::optional<uint64_t> mountOf(int fd, TStpMountQueries queries)
{
    for (const auto &[query, ask] : mountQuestions) {
        if (!queries.testFlag(query))
            continue;
        if (const std::optional<uint64_t> mount = ask(fd))
            return mount;
    }
    return std::nullopt;
}

class TreeRemoval
{
public:
    TreeRemoval(const TStpRemovalLevelHook &beforeGoingUp, TStpMountQueries queries)
        : m_beforeGoingUp(beforeGoingUp)
        , m_queries(queries)
    { }

    SStpEmptiedTree empty(int fd)
    {
        m_current.reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!m_current.isValid())
            return {};
        const std::optional<uint64_t> mount = mountOf(m_current.get(), m_queries);
        if (!mount) {
            m_emptied.untold.append(QByteArray());
            return m_emptied;
        }
        Level top;
        if (!identify(m_current.get(), QByteArray(), top))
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
    // listed.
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
            else
                removeFile(name, status);
        }
    }

    // A file bound onto a file stays. It may be judged by its name: the
    // system unlinks no mount point, whatever the name leads to by then.
    void removeFile(const QByteArray &name, const struct statx &status)
    {
        std::optional<uint64_t> mount
            = m_queries.testFlag(TStpMountQuery::Statx) ? mountIn(status) : std::nullopt;
        if (!mount) {
            // Opened as a place only: a FIFO or a device is not opened.
            const TUlkFileDescriptor entry(
                openat(m_current.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            mount = entry.isValid() ? mountOf(entry.get(), m_queries) : std::nullopt;
        }
        if (mount != m_mount)
            keep(name, mount ? &m_emptied.mounts : &m_emptied.untold);
        else if (unlinkat(m_current.get(), name.constData(), 0) != 0)
            m_levels.back().kept = true;
    }

    // Only a directory on the mount the removal started on is entered.
    void goDown()
    {
        const QByteArray name = std::move(m_levels.back().subdirectories.back());
        m_levels.back().subdirectories.pop_back();
        TUlkFileDescriptor below(
            openat(m_current.get(), name.constData(), ulkDirectoryOpenFlags | O_NOFOLLOW));
        if (!below.isValid())
            return keep(name);
        const std::optional<uint64_t> mount = mountOf(below.get(), m_queries);
        if (mount != m_mount)
            return keep(name, mount ? &m_emptied.mounts : &m_emptied.untold);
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
    const TStpMountQueries m_queries;
    TUlkFileDescriptor m_current;
    std::vector<Level> m_levels;
    uint64_t m_mount = 0;
    SStpEmptiedTree m_emptied;
};

} // namespace

SStpEmptiedTree stpEmptyTree(
    int directoryFd, const TStpRemovalLevelHook &beforeGoingUp, TStpMountQueries queries)
{
    return TreeRemoval(beforeGoingUp, queries).empty(directoryFd);
}

bool stpCloseToOthers(int directoryFd)
{
    return fchown(directoryFd, geteuid(), getegid()) == 0 && fchmod(directoryFd, 0700) == 0;
}
