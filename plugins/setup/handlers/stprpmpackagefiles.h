#ifndef STPRPMPACKAGEFILES_H
#define STPRPMPACKAGEFILES_H

#include <QString>
#include <QStringList>

// The words of an rpm command line that rpm reads as package files: those
// that are neither options nor their values, unless rpm erases, queries or
// verifies installed packages, whose words are names.
QList<qsizetype> stpRpmPackageFileWords(const QStringList &arguments);

// The arguments rpm may run with, in the directory it runs in. Each package
// file the file rule decides about must pass it and is given as checked; a
// word with a wildcard, which rpm would expand itself, is expanded here as
// rpm does, and every file it matches must pass, so that rpm reads only
// what was checked. Answers false with the reason in fault when one is
// refused.
bool stpCheckedRpmArguments(
    const QStringList &arguments, const QString &directory, QStringList &checked, QString &fault);

#endif
