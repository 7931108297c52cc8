#ifndef STPRPMPREAMBLE_H
#define STPRPMPREAMBLE_H

#include "stprpmdefinition.h"
#include "stprpmexpansion.h"

#include <QList>
#include <QString>

#include <optional>

// The macros rpm keeps of a preamble line it reads after expanding it: the
// value of a tag it keeps as macros, or the path of a source or patch, for
// each way the expansion gives it, in order. The line counts where it names
// such a tag, or where its expansion gives a "%" or begins with what a
// macro defined here gives, since the tag may come from there. Nothing when
// the ways are more than the check follows.
std::optional<QList<SStpRpmDefinition>> stpRpmTagMacros(
    const QString &line, const TStpRpmExpansion &expansion);

#endif
