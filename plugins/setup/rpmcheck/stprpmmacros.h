#ifndef STPRPMMACROS_H
#define STPRPMMACROS_H

#include "stprpmdefinition.h"
#include "stprpmmacrotable.h"

#include <QList>
#include <QString>
#include <QStringList>

// What rpm's macro engine does with one text, as far as the check can tell.
struct SStpRpmMacroText
{
    // Why the text is refused, naming the form and the reason, as a phrase
    // that follows "the --eval value VALUE" or "the spec PATH" in a message,
    // e.g. "runs Lua through %{lua:...}"; null when the text passes.
    QString fault;
    // The FILE of each plain %{load:FILE} in the text, in order, as written
    // (relative or absolute; it holds no "%", brace or white space).
    QStringList loaded;
    // The definitions the text makes, in order.
    QList<SStpRpmDefinition> defined;
};

// The macros of one rpm command line and of the specs rpm reads for it, as
// rpm 4.18's macro engine expands them: one object per command line, so that
// what -D defines is known when a spec line refers to it, and what a spec
// defines is known to its later lines and to the files it includes.
//
// Only what the check can read passes: literal text, "%%", a "%" rpm copies,
// references to macros by name (with "?" and "!"), their arguments, the
// built-ins that read nothing, and %{load:FILE}. Everything else the engine
// runs is refused: Lua, the shell, expressions, a text expanded again, a
// file read through another form. A text passes only when what it becomes
// each time rpm expands it again passes too.
class TStpRpmMacros
{
public:
    // The value of -D, --define or --predefine, or of an alias of --define
    // such as --color with its macro's name before it: "NAME BODY" as rpm
    // takes it.
    SStpRpmMacroText define(const QString &definition);
    // A definition of a macro file (stpRpmMacroFileDefinitions): the same,
    // but its name as written, since rpm reads no "-" as "_" there.
    SStpRpmMacroText defineFromFile(const QString &definition);
    // A macro rpm keeps of an rc file's value (stpRpmReadRcLine), beside
    // its own, which --undefine leaves.
    SStpRpmMacroText defineFromRcFile(const SStpRpmDefinition &macro);
    // The name of --undefine.
    void undefine(const QString &name);
    // A text rpm expands once: the value of -E/--eval or --target.
    SStpRpmMacroText expand(const QString &text);
    // One line of a spec as rpm reads it (lines joined as stpRpmSpecLines
    // joins them), %define and %global lines included. Not for the
    // "%include NAME" directive line itself, which the spec reader takes
    // apart; any other %include is refused here. Refused too when its
    // expansion can begin with "%" through expansion.
    SStpRpmMacroText specLine(const QString &line);

private:
    // What the command line's --undefine pops comes off the end. A spec's
    // %undefine drops nothing, since the line may sit in a branch rpm skips.
    TStpRpmMacroTable m_macros;
};

#endif
