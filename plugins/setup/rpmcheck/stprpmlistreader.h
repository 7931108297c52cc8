#ifndef STPRPMLISTREADER_H
#define STPRPMLISTREADER_H

#include "stprpminputs.h"
#include "stprpmlistedfiles.h"

#include <QFile>

// The names a file of the kind makes rpm read further, as the reader of
// that kind finds them: a manifest's, an rc file's, a macro file's or a
// spec's. A file of no kind lists nothing.
SStpListedFiles stpRpmReadList(EStpRpmList list, QFile &file);

#endif
