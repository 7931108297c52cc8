#ifndef ULKDISKSPACE_H
#define ULKDISKSPACE_H

#include <QString>

// Free (the superuser's reserve included) and total bytes of the file system
// holding the path. On failure answers false and leaves both untouched.
bool ulkDiskSpace(const QString &path, double &free, double &total);

// False for network file systems; a path that cannot be queried counts as local.
bool ulkIsLocalFileSystem(const QString &path);

// Bytes free to ordinary users, divided by the unit and clamped to the int
// range; 0 when the path cannot be queried or the unit is not positive.
int ulkAvailableDiskSpace(const QString &path, int unit);

// True when the file system holding the path is mounted noexec, so that no
// program on it can be started; false when the path cannot be queried.
bool ulkIsNoexecFileSystem(const QString &path);

#endif
