#ifndef STPTREEREMOVAL_H
#define STPTREEREMOVAL_H

#include <QByteArrayList>
#include <QFlags>
#include <QList>

#include <functional>

// Called each time the removal is about to go up from a directory it
// emptied, with that directory open, so that a test can move it away or
// add to it then.
using TStpRemovalLevelHook = std::function<void(int directoryFd)>;

// The ways of asking the system which mount a descriptor is on, each
// answering the same mount id, tried in this order until one answers:
// statx from Linux 5.8, the descriptor's "mnt_id" in /proc/self/fdinfo
// from 3.15, name_to_handle_at on a file system that hands out file
// handles.
enum class TStpMountQuery { Statx = 0x1, Fdinfo = 0x2, FileHandle = 0x4 };
Q_DECLARE_FLAGS(TStpMountQueries, TStpMountQuery)
Q_DECLARE_OPERATORS_FOR_FLAGS(TStpMountQueries)

constexpr TStpMountQueries stpEveryMountQuery
    = TStpMountQuery::Statx | TStpMountQuery::Fdinfo | TStpMountQuery::FileHandle;

// A directory below that could not be closed to others, as a path below
// the directory emptied, and the system's error.
struct SStpUnclosedDirectory
{
    QByteArray path;
    int error = 0;
};

// What a removal left below the directory.
struct SStpEmptiedTree
{
    // Nothing is left below it.
    bool empty = false;
    // The mounts it came to and left as they are, as paths below the
    // directory.
    QByteArrayList mounts;
    // The directories it emptied but kept, since they stayed open to
    // others.
    QList<SStpUnclosedDirectory> unclosed;
    // The entries it left as they are since the system did not tell which
    // mount they are on, so that they might be mounts; an empty path is
    // the directory itself, of which then nothing was removed.
    QByteArrayList untold;
};

// Removes everything below the directory open at fd, depth first, never
// through a link, holding a descriptor for the level it is at only: going
// back up is checked to lead to the level it came from, and where it does
// not the removal stops. Each directory below is closed to others before it
// is emptied, and kept when it cannot be. It stays on the directory's own
// mount, as a mount below may hold anybody's files: a directory that is the
// root of another mount is neither entered nor changed, and a file mounted on a
// file stays. The mount is asked only in the ways given.
SStpEmptiedTree stpEmptyTree(int directoryFd, const TStpRemovalLevelHook &beforeGoingUp = {},
    TStpMountQueries queries = stpEveryMountQuery);

// Makes the directory open at fd this process's alone, as the removal does
// with each directory before it empties it: the rights are checked at each
// use, also of a descriptor another user opened before, so from then on
// nobody else adds an entry to it. False, with errno, when it could not.
bool stpCloseToOthers(int directoryFd);

#endif
