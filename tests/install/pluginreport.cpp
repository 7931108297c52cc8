/*
 * Keeps each stderr line starting with "plugin: ", in order, with that prefix removed.
 */
#include "pluginreport.h"

QStringList pluginReport(const QString &errors, const QString &plugin)
{
    const QString prefix = plugin + QLatin1String(": ");
    QStringList report;
    for (const QString &line : errors.split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            report.append(line.mid(prefix.size()));
    return report;
}
