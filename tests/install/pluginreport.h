#ifndef PLUGINREPORT_H
#define PLUGINREPORT_H

#include <QString>
#include <QStringList>

// What a test plugin loaded into the installer (boxcloser.cpp,
// wizarddriver.cpp) reported on standard error, a line each, without the
// plugin's name in front.
QStringList pluginReport(const QString &errors, const QString &plugin);

#endif
