#ifndef STPRPMSPECFILE_H
#define STPRPMSPECFILE_H

#include "stprpmlistedfiles.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// How far the spec reader's count of open %{, %( and %[ has got, and
// whether the last line ended in a backslash.
struct SStpRpmOpenLine
{
    int braces = 0;
    int parentheses = 0;
    int brackets = 0;
    bool continued = false;

    bool open() const
    {
        return braces || parentheses || brackets || continued;
    }

    void count(QStringView line);
};

// The lines of a spec as rpm takes them before it expands them: a line that
// ends in a backslash, or leaves a %{, %( or %[ open, goes on with the next.
// rpm reads no spec whose last line is left open so: that comes with a
// fault.
SStpListedFiles stpRpmSpecLines(const QString &content);

// Whether a line of a spec is rpm's "%include" directive, and the file it
// names: the rest of the line, trimmed, as written. rpm expands the line
// first, so a name with a macro in it comes with a fault, as does one on a
// line joined to the next, whose name rpm puts together otherwise.
SStpListedFiles stpRpmSpecInclude(const QString &line);

#endif
