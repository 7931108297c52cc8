#ifndef ULKAPPPATH_P_H
#define ULKAPPPATH_P_H

#include <QString>

// The search behind ulkAppPath, without its cache. The running program's own
// file, as the system names it, decides when it is known. Otherwise the
// first argument does: a path is taken from the working directory, a bare
// name is looked up along the absolute directories of the path list only.
// A null string when nothing is found.
QString ulkComputeAppPath(const QString &executable, const QString &argv0,
    const QString &workingDirectory, const QString &pathList);

// Forgets the kept directory, so that the next ulkAppPath searches again.
void ulkResetAppPath();

#endif
