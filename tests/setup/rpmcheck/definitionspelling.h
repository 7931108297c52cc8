/*
 * Joins each parsed rpm macro definition into one string, spelled the same way as
 * rpmDumpedDefinitions, so the lists from the two can be compared directly.
 */
#ifndef DEFINITIONSPELLING_H
#define DEFINITIONSPELLING_H

#include "stprpmmacros.h"

#include <QStringList>

// Each as "NAME=BODY", or "NAME()=BODY" when it takes options.
inline QStringList spelled(const QList<SStpRpmDefinition> &defined)
{
    QStringList definitions;
    for (const SStpRpmDefinition &definition : defined)
        definitions.append(definition.name
            + (definition.parametric ? QStringLiteral("()=") : QStringLiteral("="))
            + definition.body);
    return definitions;
}

#endif
