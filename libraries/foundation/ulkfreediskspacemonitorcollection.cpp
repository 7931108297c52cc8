/*
 * Builds one free-space monitor for each disk-backed mount listed in a mount table. It then
 * answers which monitor covers a given directory, and adds a monitor for the directory itself when
 * no listed mount shares its device. Monitors come from the factory when one is set, and the
 * collection deletes them all on destruction. tickAll, startAll and stopAll pass the call on to
 * every monitor held.
 */
#include "ulkfreediskspacemonitorcollection.h"

#include "ulkdiskspace.h"
#include "ulkfreediskspacemonitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <memory>
#include <mntent.h>
#include <sys/stat.h>
#include <vector>

namespace {

struct MountTableCloser
{
    void operator()(FILE *table) const
    {
        endmntent(table);
    }
};

using MountTable = std::unique_ptr<FILE, MountTableCloser>;

// Room for two escaped paths of the longest length and the options.
constexpr size_t entryBufferSize = 64 * 1024;

// Devices start with "/", remote exports name a host before ":"; the rest
// (proc, sysfs, tmpfs, ...) holds no disk space of its own.
bool isVolume(const char *fileSystemName)
{
    return fileSystemName[0] == '/' || std::strchr(fileSystemName, ':');
}

bool canQuery(const QString &directory)
{
    double free = 0;
    double total = 0;
    return ulkDiskSpace(directory, free, total);
}

QString canonicalPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // A path that cannot be resolved, such as one that does not exist, falls back to the cleaned
    // absolute path, so the comparisons still work on its text.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isBelow(const QString &path, const QString &directory)
{
    // Every path lies below "/", which the test below would miss, because "/" plus "/" gives "//".
    if (directory == QLatin1String("/"))
        return true;
    // Comparing with a trailing "/" keeps "/data2" from counting as below "/data".
    return path == directory || path.startsWith(directory + QLatin1Char('/'));
}

bool deviceOf(const QString &path, dev_t &device)
{
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = info.st_dev;
    return true;
}

} // namespace

TUlkFreeDiskSpaceMonitorCollection::TUlkFreeDiskSpaceMonitorCollection(
    const QString &mountTable, TUlkFreeDiskSpaceMonitorFactory factory)
    : m_factory(factory)
{
    readMountTable(mountTable);
}

TUlkFreeDiskSpaceMonitorCollection::~TUlkFreeDiskSpaceMonitorCollection()
{
    qDeleteAll(m_monitors);
}

void TUlkFreeDiskSpaceMonitorCollection::readMountTable(const QString &mountTable)
{
    const MountTable table(setmntent(QFile::encodeName(mountTable).constData(), "r"));
    if (!table)
        return;
    std::vector<char> buffer(entryBufferSize);
    struct mntent entry;
    // getmntent_r answers null at the end of the table; each entry's strings are parsed into the
    // buffer, which is reused for the next one.
    while (getmntent_r(table.get(), &entry, buffer.data(), int(buffer.size()))) {
        if (!isVolume(entry.mnt_fsname))
            continue;
        const QString directory = QFile::decodeName(entry.mnt_dir);
        if (canQuery(directory))
            m_monitors.append(newMonitor(directory));
    }
}

TUlkFreeDiskSpaceMonitor *TUlkFreeDiskSpaceMonitorCollection::newMonitor(
    const QString &directory) const
{
    return m_factory ? m_factory(directory) : new TUlkFreeDiskSpaceMonitor(directory);
}

TUlkFreeDiskSpaceMonitor *TUlkFreeDiskSpaceMonitorCollection::closestMount(
    const QString &directory) const
{
    const QString path = canonicalPath(directory);
    TUlkFreeDiskSpaceMonitor *best = nullptr;
    qsizetype bestLength = -1;
    for (TUlkFreeDiskSpaceMonitor *monitor : m_monitors) {
        const QString mountPoint = canonicalPath(monitor->path());
        // The longest matching mount point wins: for "/home/u", both "/" and "/home" match, and
        // "/home" is kept.
        if (isBelow(path, mountPoint) && mountPoint.size() > bestLength) {
            best = monitor;
            bestLength = mountPoint.size();
        }
    }
    return best;
}

TUlkFreeDiskSpaceMonitor *TUlkFreeDiskSpaceMonitorCollection::volumeOf(const QString &directory)
{
    dev_t device = 0;
    // deviceOf uses stat, which follows symbolic links, so the device is that of the directory the
    // path leads to.
    if (directory.isEmpty() || !deviceOf(directory, device) || !canQuery(directory))
        return nullptr;
    TUlkFreeDiskSpaceMonitor *closest = closestMount(directory);
    dev_t mountDevice = 0;
    // A mount that the table does not list, below the closest listed one, shows a different
    // device. The directory then gets a monitor of its own, which later calls find by path.
    if (closest && deviceOf(closest->path(), mountDevice) && mountDevice == device)
        return closest;
    TUlkFreeDiskSpaceMonitor *own = newMonitor(directory);
    m_monitors.append(own);
    return own;
}

void TUlkFreeDiskSpaceMonitorCollection::tickAll()
{
    for (TUlkFreeDiskSpaceMonitor *monitor : std::as_const(m_monitors))
        monitor->tick();
}

void TUlkFreeDiskSpaceMonitorCollection::startAll()
{
    for (TUlkFreeDiskSpaceMonitor *monitor : std::as_const(m_monitors))
        monitor->start();
}

void TUlkFreeDiskSpaceMonitorCollection::stopAll()
{
    for (TUlkFreeDiskSpaceMonitor *monitor : std::as_const(m_monitors))
        monitor->stop();
}

void TUlkFreeDiskSpaceMonitorCollection::setInterval(int milliseconds)
{
    // This goes to TUlkResourceMonitor::setInterval only; the monitors held are not changed here.
    TUlkResourceMonitor::setInterval(milliseconds);
}

const QList<TUlkFreeDiskSpaceMonitor *> &TUlkFreeDiskSpaceMonitorCollection::monitors() const
{
    return m_monitors;
}
