#ifndef STPRPMRCFILE_H
#define STPRPMRCFILE_H

#include "stprpmdefinition.h"
#include "stprpmlistedfiles.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The lines of an rc file rpm takes more than a word of: each that includes
// a file, and each whose value rpm keeps as a macro (stpRpmReadRcLine). A
// fault when one is not UTF-8.
SStpListedFiles stpRpmRcLines(const QByteArray &content);

// What rpm 4.18 takes of one line of an rc file.
struct SStpRpmRcLine
{
    // The file an "include:" line names, the first word after it, opened as
    // written; null for any other line.
    QString include;
    // The macros rpm keeps of the line's value, each body as rpm stores it
    // and expands it where the macro is used.
    QList<SStpRpmDefinition> macros;
};

SStpRpmRcLine stpRpmReadRcLine(const QString &line);

#endif
