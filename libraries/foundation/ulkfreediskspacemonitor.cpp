/*
 * Each sample asks ulkDiskSpace about the stored path; the path is fixed at construction.
 */
#include "ulkfreediskspacemonitor.h"

#include "ulkdiskspace.h"

TUlkFreeDiskSpaceMonitor::TUlkFreeDiskSpaceMonitor(const QString &path)
    : m_path(path)
{ }

bool TUlkFreeDiskSpaceMonitor::sample(double &value, double &total)
{
    return ulkDiskSpace(m_path, value, total);
}

QString TUlkFreeDiskSpaceMonitor::path() const
{
    return m_path;
}
