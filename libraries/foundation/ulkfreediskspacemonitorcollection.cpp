#include "ulkfreediskspacemonitorcollection.h"

#include "ulkdiskspace.h"
#include "ulkfreediskspacemonitor.h"

#include <QFile>

#include <cstring>
#include <memory>
#include <mntent.h>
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

} // namespace

TUlkFreeDiskSpaceMonitorCollection::TUlkFreeDiskSpaceMonitorCollection(
    const QString &mountTable, TUlkFreeDiskSpaceMonitorFactory factory)
{
    readMountTable(mountTable, factory);
}

TUlkFreeDiskSpaceMonitorCollection::~TUlkFreeDiskSpaceMonitorCollection()
{
    qDeleteAll(m_monitors);
}

void TUlkFreeDiskSpaceMonitorCollection::readMountTable(
    const QString &mountTable, TUlkFreeDiskSpaceMonitorFactory factory)
{
    const MountTable table(setmntent(QFile::encodeName(mountTable).constData(), "r"));
    if (!table)
        return;
    std::vector<char> buffer(entryBufferSize);
    struct mntent entry;
    while (getmntent_r(table.get(), &entry, buffer.data(), int(buffer.size()))) {
        if (!isVolume(entry.mnt_fsname))
            continue;
        const QString directory = QFile::decodeName(entry.mnt_dir);
        if (canQuery(directory))
            m_monitors.append(
                factory ? factory(directory) : new TUlkFreeDiskSpaceMonitor(directory));
    }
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
    TUlkResourceMonitor::setInterval(milliseconds);
}

const QList<TUlkFreeDiskSpaceMonitor *> &TUlkFreeDiskSpaceMonitorCollection::monitors() const
{
    return m_monitors;
}
