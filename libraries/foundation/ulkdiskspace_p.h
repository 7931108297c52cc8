#ifndef ULKDISKSPACE_P_H
#define ULKDISKSPACE_P_H

// True for the kinds of network file system, as statfs reports the kind.
bool ulkIsRemoteFileSystemType(long type);

#endif
