#ifndef STPTREEREMOVAL_H
#define STPTREEREMOVAL_H

#include <QByteArrayList>

#include <functional>

// Called each time the removal is about to go up from a directory it
// emptied, with that directory open, so that a test can move it away or
// add to it then.
using TStpRemovalLevelHook = std::function<void(int directoryFd)>;

// What a removal left below the directory.
struct SStpEmptiedTree
{
    // Nothing is left below it.
    bool empty = false;
    // The mounts it came to and left as they are, as paths below the
    // directory.
    QByteArrayList mounts;
};

// Removes everything below the directory open at fd, depth first, never
// through a link, holding a descriptor for the level it is at only: going
// back up is checked to lead to the level it came from, and where it does
// not the removal stops. Each directory below is closed to others before it
// is emptied. It stays on the directory's own mount, as a mount below may
// hold anybody's files: a directory that is the root of another mount is
// neither entered nor changed, and a file mounted on a file stays.
SStpEmptiedTree stpEmptyTree(int directoryFd, const TStpRemovalLevelHook &beforeGoingUp = {});

// Makes the directory open at fd this process's alone, as the removal does
// with each directory before it empties it: the rights are checked at each
// use, also of a descriptor another user opened before, so from then on
// nobody else adds an entry to it. False when it could not.
bool stpCloseToOthers(int directoryFd);

#endif
