#ifndef STPRPMPACKAGEFILES_H
#define STPRPMPACKAGEFILES_H

#include <QList>
#include <QString>
#include <QStringList>

// An rpm command line as rpm itself reads it.
struct SStpRpmWords
{
    // The words that are neither options nor an option's value.
    QList<qsizetype> plain;
    // Whether rpm reads those as package files; erasing, and querying or
    // verifying installed packages, take them as package names.
    bool packageFiles = true;
};

SStpRpmWords stpReadRpmCommandLine(const QStringList &arguments);

// rpm's options that take a value, long ones and single letters, as given
// on the command line ("--root", "-r").
const QStringList &stpRpmOptionsWithValues();

// The arguments rpm may run with, in the directory it runs in. Running as
// root, each word that may name a file outside the work directory must pass
// the file rule first. A package file goes to rpm as checked; a word with a
// wildcard is expanded here as rpm would, and each file it matches must
// pass. A checked path that rpm would take apart or expand again is
// refused, so that rpm reads only what was checked. Answers false with the
// reason in fault when a word is refused.
bool stpCheckedRpmArguments(
    const QStringList &arguments, const QString &directory, QStringList &checked, QString &fault);

#endif
