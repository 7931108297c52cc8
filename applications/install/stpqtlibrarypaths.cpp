#include "stpqtlibrarypaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

#include <unistd.h>

namespace {

const char pluginPathVariable[] = "QT_PLUGIN_PATH";

// A relative directory would be one of the working directory's.
QStringList operatorPluginPaths()
{
    QStringList paths;
    const QStringList named
        = qEnvironmentVariable(pluginPathVariable).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &path : named) {
        if (QDir::isAbsolutePath(path))
            paths << QDir::cleanPath(path);
    }
    return paths;
}

// As Qt finds it when the application is made.
QString programDirectory()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

} // namespace

void stpRestrictQtLibraryPaths()
{
    if (geteuid() != 0)
        return;
    QStringList paths = operatorPluginPaths();
    paths << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    paths.removeDuplicates();
    // Making the application adds the program's directory, and QT_PLUGIN_PATH
    // as given, to paths set before, except for those that were among Qt's
    // defaults then and were replaced: for that moment they are named as such.
    // This is Qt's internal handling of paths set before the application, as
    // Qt 6.4.2 (Debian 12), the only version tried, does it; another version
    // may do otherwise, which tst_startup's qtPluginsOfAnotherUserAreNotLoaded
    // shows by loading a planted plugin.
    const bool wasSet = qEnvironmentVariableIsSet(pluginPathVariable);
    const QByteArray given = qgetenv(pluginPathVariable);
    qputenv(pluginPathVariable, QFile::encodeName(programDirectory()) + ':' + given);
    QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths(paths);
    if (wasSet)
        qputenv(pluginPathVariable, given);
    else
        qunsetenv(pluginPathVariable);
}
