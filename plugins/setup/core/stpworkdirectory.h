#ifndef STPWORKDIRECTORY_H
#define STPWORKDIRECTORY_H

#include "stpendingnotice.h"
#include "stptreeremoval.h"

#include <QString>

#include <sys/types.h>

// The private directory a run unpacks into, made below a temporary base and
// held open for the run. What goes into it and what is removed again is
// reached through the descriptor, so a user who renames the path away or
// puts a link in its place steers neither the unpack nor the removal.
class TStpWorkDirectory
{
public:
    TStpWorkDirectory() = default;
    // Takes the directory along.
    ~TStpWorkDirectory();
    TStpWorkDirectory(const TStpWorkDirectory &) = delete;
    TStpWorkDirectory &operator=(const TStpWorkDirectory &) = delete;

    // A new directory with mode 0700 below the base, in place of the one held
    // so far, and named below the base with its links resolved; false, with
    // none held, when the base runs through a directory or link that another
    // user controls, or when the directory cannot be made or is not this
    // process's own private directory once opened.
    bool make(const QString &base);
    bool isNull() const;
    // Null when none is held.
    QString path() const;
    // -1 when none is held.
    int descriptor() const;
    // Closes it to others first, then ends what still uses it (telling
    // the notice what it waits for), removes everything below it, closing
    // it again before each pass, and sees it private and empty; then it
    // removes the directory itself when its path still leads to it; a path
    // that leads elsewhere is left alone. While processes below this one
    // still run, or a mount or anything else is left in it, the directory
    // stays, private, and the log says where and why, once; the mount is
    // neither entered nor changed. It is held until all that is done. The
    // hook and the ways of asking a mount are the removal's (stpEmptyTree).
    void remove(const TStpEndingNotice &notice = {}, const TStpRemovalLevelHook &beforeGoingUp = {},
        TStpMountQueries queries = stpEveryMountQuery);

private:
    SStpEmptiedTree emptyPrivately(
        const TStpRemovalLevelHook &beforeGoingUp, TStpMountQueries queries) const;
    void reportKept(const SStpEmptiedTree &emptied) const;
    void removeOrKeepDirectory(const SStpEmptiedTree &emptied) const;
    void forget();

    QString m_path;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// Removes every work directory still held, for a way out of the process
// that runs no destructor; false when none was held.
bool stpRemoveHeldWorkDirectories(const TStpEndingNotice &notice = {});

#endif
