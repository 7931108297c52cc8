#ifndef STPRPMRCFILE_H
#define STPRPMRCFILE_H

#include "stprpmlistedfiles.h"

#include <QByteArray>

// The files an rc file includes, each named by the first word after an
// "include:" keyword.
SStpListedFiles stpRpmRcIncludes(const QByteArray &content);

#endif
