#ifndef STPRPMDEFINITION_H
#define STPRPMDEFINITION_H

#include <QString>

// A macro rpm is told to define: by -D/--define/--predefine, by a spec's
// %define or %global line, or by a %{define:...} or %{global:...} in a text.
struct SStpRpmDefinition
{
    QString name;
    // As rpm stores it: a %global's body already expanded once (so "%%" is
    // "%" there), a %define's and -D's as written. A reference to a macro
    // defined neither here nor by the spec stays as written, and a %global
    // whose expansion depends on such a macro comes once for each body it
    // can have.
    QString body;
    // Whether it was defined with "(options)", and so takes arguments.
    bool parametric = false;
    // Whether the body was expanded before it was stored (a %global's): a
    // reference in it to its own name stands for the macro as it was
    // before, not for the body again.
    bool expanded = false;
};

inline bool operator==(const SStpRpmDefinition &a, const SStpRpmDefinition &b)
{
    return a.name == b.name && a.body == b.body && a.parametric == b.parametric
        && a.expanded == b.expanded;
}

// A definition as rpm's %define reads it.
struct SStpRpmDefinitionText
{
    QString name;
    bool parametric = false;
    QString body;
    // How much of the text it takes.
    qsizetype length = 0;
    // Why rpm rejects it; null when rpm takes it.
    QString fault;
};

// The name, "(options)" and body of a definition. Its body runs to the end
// of the text when whole (as in %{define:...}), else it is held in braces
// or runs to the end of the line.
SStpRpmDefinitionText stpRpmReadDefinitionText(const QString &text, bool whole);

// The value of -D as rpm takes it: its first word, up to white space, with
// "-" read as "_" and one leading "%" dropped.
QString stpRpmOptionDefinition(const QString &value);

#endif
