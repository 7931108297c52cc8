#ifndef STPRPMLISTEDFILES_H
#define STPRPMLISTEDFILES_H

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

// The names a file given to rpm makes it read further, found as rpm 4.18
// finds them.
struct SStpListedFiles
{
    // Whether rpm reads the file for names at all.
    bool lists = false;
    QStringList names;
    // Why the names cannot be told as rpm would tell them; null when they can.
    QString fault;
};

// A package file that is no rpm package is a manifest to rpm: white space
// separates its names, "#" starts a comment to the end of the line, and
// rpm expands each name as it expands a package word. What rpm would read
// otherwise than it is read here, or not read as a manifest at all, comes
// with a fault: a NUL byte, a line longer than rpm reads at once, a line
// that begins with a control character or a byte above 127, no name. Of a
// package only the start is read.
SStpListedFiles stpRpmManifestNames(QIODevice &file);

// Whether a line of a spec is rpm's "%include" directive, and the file it
// names: the rest of the line, trimmed, as written. rpm expands the line
// first, so a name with a macro in it comes with a fault, as does one on a
// line joined to the next, whose name rpm puts together otherwise.
SStpListedFiles stpRpmSpecInclude(const QString &line);

// The files an rc file includes, each named by the first word after an
// "include:" keyword.
SStpListedFiles stpRpmRcIncludes(const QByteArray &content);

#endif
