#ifndef STPTMPLOCATION_H
#define STPTMPLOCATION_H

#include <QString>

// Where a run may put temporary files: the temporary-directory page's
// search, which the payload's description and rpm's private directory use
// as well. The first usable candidate of TMPDIR, TEMP, TMP, /tmp and
// /var/tmp with its links resolved, or an empty text; a directory that
// several of them name is looked at once. One that runs through a directory
// or link that other users can change is not usable, nor, for installers
// to be started from it, one on a file system mounted noexec.
QString stpFindTmpLocation(int minimumKiB, bool forInstallers);

// Whether a new file can be made in the directory.
bool stpAcceptsNewFile(const QString &directory);

#endif
