/*
 * Answers questions about the file system holding a path through statfs and statvfs: free and
 * total bytes, available space in caller units, whether it is a network file system and whether it
 * is mounted noexec. An empty path or a failed call gives each function's stated fallback.
 */
#include "ulkdiskspace.h"

#include "ulkdiskspace_p.h"

#include <QFile>

#include <climits>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace {

bool queryFileSystem(const QString &path, struct statfs &info)
{
    if (path.isEmpty())
        return false;
    return statfs(QFile::encodeName(path).constData(), &info) == 0;
}

// The block counts are in fragment units where the file system has them.
quint64 blockSize(const struct statfs &info)
{
    return quint64(info.f_frsize > 0 ? info.f_frsize : info.f_bsize);
}

int unitsClampedToInt(quint64 blocks, quint64 size, quint64 unit)
{
    quint64 bytes = 0;
    // The byte count can exceed 64 bits for huge block counts; it is then clamped like any
    // over-large result. Example: 1000 blocks of 4096 bytes with unit 1024 give 4000.
    if (__builtin_mul_overflow(blocks, size, &bytes))
        return INT_MAX;
    const quint64 units = bytes / unit;
    return units > quint64(INT_MAX) ? INT_MAX : int(units);
}

} // namespace

// The kind is a signed field; the larger magic numbers need all 32 bits.
bool ulkIsRemoteFileSystemType(long type)
{
    switch (quint32(type)) {
    case 0x6969: // NFS
    case 0x517B: // SMB
    case 0x564C: // NCP
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
        return true;
    default:
        return false;
    }
}

bool ulkDiskSpace(const QString &path, double &free, double &total)
{
    struct statfs info;
    if (!queryFileSystem(path, info))
        return false;
    const double size = double(blockSize(info));
    // f_bfree counts free blocks including those reserved for the superuser; ulkAvailableDiskSpace
    // uses f_bavail instead.
    free = double(info.f_bfree) * size;
    total = double(info.f_blocks) * size;
    return true;
}

bool ulkIsLocalFileSystem(const QString &path)
{
    struct statfs info;
    if (!queryFileSystem(path, info))
        return true;
    return !ulkIsRemoteFileSystemType(info.f_type);
}

int ulkAvailableDiskSpace(const QString &path, int unit)
{
    struct statfs info;
    if (unit <= 0 || !queryFileSystem(path, info))
        return 0;
    return unitsClampedToInt(info.f_bavail, blockSize(info), quint64(unit));
}

bool ulkIsNoexecFileSystem(const QString &path)
{
    struct statvfs info;
    if (path.isEmpty() || statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return (info.f_flag & ST_NOEXEC) != 0;
}
