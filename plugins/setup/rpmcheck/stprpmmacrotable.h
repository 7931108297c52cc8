#ifndef STPRPMMACROTABLE_H
#define STPRPMMACROTABLE_H

#include "stprpmdefinition.h"

#include <QHash>
#include <QList>
#include <QString>

// The macros defined for one command line and the specs rpm reads for it,
// each with every body it can have, in the order defined. Every %{SOURCEn}
// (or %{PATCHn}) is one macro that stands for any source (or patch) the
// spec names: which number an unnumbered one gets depends on lines rpm may
// skip.
class TStpRpmMacroTable
{
public:
    bool contains(const QString &name) const;
    QList<SStpRpmDefinition> bodies(const QString &name) const;
    // The body, unless the macro has it already.
    void add(const SStpRpmDefinition &definition);
    // The same, for a body --undefine leaves, as it leaves what rpm keeps
    // of its rc files.
    void addKept(const SStpRpmDefinition &definition);
    // Takes off the body defined last, as the command line's --undefine
    // does; "%" before the name is dropped.
    void undefine(const QString &name);

    // Whether the names are of one macro here.
    static bool sameMacro(const QString &name, const QString &other);

private:
    QHash<QString, QList<SStpRpmDefinition>> m_macros;
    QHash<QString, QList<SStpRpmDefinition>> m_kept;
};

#endif
