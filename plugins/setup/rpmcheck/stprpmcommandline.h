#ifndef STPRPMCOMMANDLINE_H
#define STPRPMCOMMANDLINE_H

#include "stprpminputs.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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
    // What the plain words are, by the mode the options choose: package
    // files and manifests unless the mode erases (package names), queries
    // or verifies installed packages or the owners of files, hands files on
    // to rpmkeys or rpmsign, or parses specs.
    EStpRpmInput reads = EStpRpmInput::PackageWord;
    // Why rpm would stop reading the command line: a value given to an
    // option that takes none, or none given to one that takes it; null when
    // it reads it whole.
    QString fault;
};

SStpRpmWords stpReadRpmCommandLine(const QStringList &arguments);

// When rpm takes an option's value, measured with rpm 4.18.
enum class EStpRpmOrder {
    // Where it stands among the others.
    AsGiven,
    // Before all others: the root, since the database lies below it.
    First,
    // Given before the first value that makes rpm read its macro files,
    // before them wherever it stands; else as given.
    BeforeMacroFiles
};

// What rpm takes an option's value for.
struct SStpRpmOption
{
    EStpRpmInput input = EStpRpmInput::Text;
    // For an alias of --define in rpm's popt file, the macro the value is
    // the body of ("--color" defines "_color_output"); null for any other.
    QString defines;
    EStpRpmOrder order = EStpRpmOrder::AsGiven;
};

// rpm's options that take a value, long ones and single letters, as given
// on the command line ("--root", "-r"), each with what rpm takes the value
// for.
const QHash<QString, SStpRpmOption> &stpRpmOptions();

// The values in the order rpm takes them, as their options' rows say. What
// --undefine takes off depends on it.
QList<SStpRpmValue> stpRpmValuesInRpmsOrder(const QList<SStpRpmValue> &values);

#endif
