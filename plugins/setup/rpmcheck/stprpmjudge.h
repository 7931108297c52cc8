#ifndef STPRPMJUDGE_H
#define STPRPMJUDGE_H

#include "stprpminputs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One input of an rpm command line: a plain word or an option's value.
struct SStpRpmInputText
{
    EStpRpmInput input = EStpRpmInput::Text;
    QString text;
    // The option whose value the text is, for messages; null for a plain
    // word.
    QString option;
    // The macro an alias of --define defines with the text as its body.
    QString defines;
};

// Judges what rpm reads by the inputs of one command line, taken in the
// order given, and by what the files it reads list in turn, as the rows of
// stpRpmInputRow tell, down to a depth. Running as root, each file or
// directory outside the private directories must pass the file rule
// (ulkfiletrust.h); one inside is not judged, but what it lists is. The
// database lies below the last root judged before it, and "~" is the home
// rpm runs with. A relative name of the command line lies below the
// directory given, and one rpm reads as written, given nothing in its
// place, below the one it runs in. Answers what rpm is given in the place
// of each input, in order; nothing, with the reason in fault, when one is
// refused.
std::optional<QList<QStringList>> stpJudgedRpmInputs(const QList<SStpRpmInputText> &inputs,
    const QString &directory, const QString &runsIn, const QString &home, QString &fault);

#endif
