#ifndef ULKFILEHELPERS_H
#define ULKFILEHELPERS_H

#include <QDir>
#include <QString>

// The first writable directory among $TMPDIR, $TEMP, $TMP, /tmp and
// /var/tmp; a null string when none is usable.
QString ulkTempDirectory();

// Equal after turning backslashes into "/"; nothing else is normalised.
bool ulkSamePath(const QString &a, const QString &b);

// Creates the directory and its missing parents from the top down.
bool ulkMakePath(const QString &path);

// Tries the name, then the pattern with "%1" replaced by the counter, until a
// name is free in the directory or the counter passes the limit. On success
// the free name is stored in name; the counter always ends one past the last
// number tried, so a later call continues from there.
bool ulkUniqueFileName(
    const QString &directory, QString &name, const QString &pattern, int &counter, int limit);

// Whether a directory (a file) could be made at the path: an existing path
// must be of that kind and writable; otherwise one is created there, and
// removed again unless keep is set. A name already taken, a symbolic link
// included, is never created or written over.
bool ulkCanCreateDirectory(const QString &path, bool keep);
bool ulkCanCreateFile(const QString &path, bool keep);

// True when the listing, under the directory's own filter and sorting, holds
// nothing but "." and "..".
bool ulkIsDirEmpty(const QDir &directory);

#endif
