#ifndef STPRPMCOMMANDLINE_H
#define STPRPMCOMMANDLINE_H

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// How rpm reads the plain words of its command line.
enum class EStpRpmWords {
    // Erasing takes names.
    PackageNames,
    // Querying or verifying installed packages takes names too, but reads
    // a name it finds no package of as a package file when it ends in
    // ".rpm".
    InstalledPackages,
    // Package files, and manifests that name more of them.
    PackageFiles,
    // Keys and packages rpm hands on to rpmkeys or rpmsign.
    Files,
    // Specs rpm parses, with the files they include.
    Specs
};

// An option's value: the rest of the word, from the offset on.
struct SStpRpmValue
{
    QString option;
    qsizetype word = 0;
    qsizetype offset = 0;
};

// An rpm command line as rpm itself reads it.
struct SStpRpmWords
{
    // The words that are neither options nor an option's value.
    QList<qsizetype> plain;
    // The values of the options that take one, in the order given.
    QList<SStpRpmValue> values;
    EStpRpmWords reads = EStpRpmWords::PackageFiles;
};

SStpRpmWords stpReadRpmCommandLine(const QStringList &arguments);

// rpm's options that take a value, long ones and single letters, as given
// on the command line ("--root", "-r").
const QStringList &stpRpmOptionsWithValues();

// What rpm reads through an option's value.
enum class EStpRpmFileValue {
    // Files separated by ":", each expanded as a package word is.
    FileList,
    // The same, each an rc file read for the files it includes.
    RcFileList,
    File,
    Root,
    // A directory below the root.
    Database
};

const QHash<QString, EStpRpmFileValue> &stpRpmOptionsWithFiles();

#endif
