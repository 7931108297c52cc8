#ifndef ULKAPPPATH_H
#define ULKAPPPATH_H

#include <QString>

// The directory of the running program, found at the first call and kept
// for the whole run (ulkCachedAppPath answers it too). When it cannot be
// found the first call answers a null string and every later call the
// working directory, while ulkCachedAppPath stays null.
QString ulkAppPath();

#endif
