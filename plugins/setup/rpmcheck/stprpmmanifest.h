#ifndef STPRPMMANIFEST_H
#define STPRPMMANIFEST_H

#include "stprpmlistedfiles.h"

#include <QIODevice>

// A package file that is no rpm package is a manifest to rpm: white space
// separates its names, a line that begins with "#" is a comment, and
// rpm expands each name as it expands a package word. What rpm would read
// otherwise than it is read here, or not read as a manifest at all, comes
// with a fault: a NUL byte, a line longer than rpm reads at once, a line
// that begins with a control character or a byte above 127, no name. Of a
// package only the start is read.
SStpListedFiles stpRpmManifestNames(QIODevice &file);

#endif
