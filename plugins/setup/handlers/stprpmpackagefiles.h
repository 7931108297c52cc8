#ifndef STPRPMPACKAGEFILES_H
#define STPRPMPACKAGEFILES_H

#include <QString>
#include <QStringList>

// The arguments rpm may run with. Running as root, each word and option
// value that may name a file outside the work directory must pass the file
// rule first, and goes to rpm as the absolute path checked, a relative one
// taken below the directory given. A word with a wildcard is expanded here
// as rpm would, and each file it matches must pass; a manifest is read, and
// what it names goes to rpm in its place, unless rpm would read it
// otherwise, which refuses it. A missing file passes when nobody else could
// make it. A checked path that rpm would take apart or expand again is
// refused, so that rpm reads only what was checked. The other option values,
// and the lines of a spec, may load or include a file through a macro only
// in the forms stpRpmMacroFiles tells.
// Answers false with the reason in fault when a word is refused.
bool stpCheckedRpmArguments(
    const QStringList &arguments, const QString &directory, QStringList &checked, QString &fault);

#endif
