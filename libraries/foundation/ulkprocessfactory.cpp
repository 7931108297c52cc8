/*
 * Keeps one map from type names to factory functions for the whole process. Lookups fall back to
 * ulkNewProcess, so the factory a caller gets is never null.
 */
#include "ulkprocessfactory.h"

#include "ulkprocess.h"

#include <QMap>

namespace {

QMap<QString, TUlkProcessFactory> &registry()
{
    // Built on first use, so registering from other static initialisers finds the map ready.
    static QMap<QString, TUlkProcessFactory> factories;
    return factories;
}

} // namespace

TUlkProcess *ulkNewProcess(const QString &program, QObject *parent)
{
    return new TUlkProcess(program, parent);
}

void ulkRegisterProcessType(const QString &type, TUlkProcessFactory factory)
{
    registry().insert(type, factory);
}

void ulkUnregisterProcessType(const QString &type)
{
    registry().remove(type);
}

TUlkProcessFactory ulkProcessFactory(const QString &type)
{
    if (type.isEmpty())
        return ulkNewProcess;
    const TUlkProcessFactory factory = registry().value(type);
    return factory ? factory : ulkNewProcess;
}
