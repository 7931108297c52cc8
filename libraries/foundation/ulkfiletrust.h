#ifndef ULKFILETRUST_H
#define ULKFILETRUST_H

#include "ulkfiledescriptor.h"

#include <QString>
#include <QStringList>

struct stat;

// Running as root, what another user could have placed or changed must not
// decide what root runs, reads or writes. The checks are made on
// descriptors, so what is used through the answer is what was checked.

// Running as root: the file opened read-only without following a link, when
// it is a regular file with one link, owned by root and writable by neither
// group nor others, and every directory from its own up to "/" is owned by
// root and writable by neither group nor others or sticky. Answers the
// descriptor, which the caller closes, or -1: with the reason in fault when
// the file was refused, with a null fault when it could not be opened at
// all. The checked path is the file's as checked, its directory's links
// resolved. Other users: the file opened as named.
int ulkOpenTrustedFile(const QString &fileName, QString &fault, QString *checkedPath = nullptr);

// The same rule for a directory, which itself must pass as its ancestors do.
int ulkOpenTrustedDirectory(const QString &path, QString &fault, QString *checkedPath = nullptr);

// The rule's test of one entry, as fstat or fstatat without following a link
// describe it: owned by root or the running user and, unless it is a link,
// writable by neither group nor others, a directory unless it is sticky. A
// null string when it passes, else why not, with the entry's kind and path.
QString ulkEntryFault(const QString &path, const struct stat &info);

// A directory reached from "/" one name at a time.
struct SUlkDirectoryPath
{
    // The deepest directory of the path that exists; invalid when refused.
    TUlkFileDescriptor directory;
    // Its path with every link on the way resolved.
    QString path;
    // The names below it that do not exist yet.
    QStringList missing;
    // Why the path was refused; null when it was not.
    QString fault;
    // Whether it was refused for a directory or link on the way that another
    // user owns or others can write to, rather than for one that is not
    // there or cannot be opened.
    bool controlledByOthers = false;
};

// Every directory on the way must belong to root or the running user and be
// writable by neither group nor others unless it is sticky, and every link
// on the way must belong to root or the running user, so that nobody else
// can change where the path leads. Without allowMissing, a path that does
// not exist answers no directory and a null fault.
SUlkDirectoryPath ulkOpenDirectoryPath(const QString &path, bool allowMissing = false);

// The same walk, where the directory reached must moreover be writable by
// neither group nor others even when sticky: nobody else can add an entry to
// it, so what is missing below it can be made by root or the running user
// alone.
SUlkDirectoryPath ulkOpenClosedDirectoryPath(const QString &path, bool allowMissing = false);

#endif
