#ifndef STPPATHHELPERS_H
#define STPPATHHELPERS_H

#include <QString>

// The path itself when it exists, else the nearest directory above it that
// does: where a directory that is yet to be made will live.
QString stpNearestExistingPath(const QString &path);

// The path with every symbolic link in its existing part resolved; the part
// that does not exist yet is kept as written.
QString stpResolvedPath(const QString &path);

// Whether the path is the directory or lies below it; both resolved.
bool stpIsWithin(const QString &path, const QString &directory);

#endif
