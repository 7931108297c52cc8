#include "ulkapppath.h"

#include "ulkapppath_p.h"
#include "ulkexecutablelist.h"
#include "ulkexecutablelocator.h"
#include "ulkfile.h"
#include "ulklog.h"
#include "ulksystemhelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString foundDirectory(const QFileInfo &file)
{
    const QString directory = file.absolutePath();
    ulkLog(QStringLiteral("found directory: %1").arg(directory));
    return directory;
}

// An empty or relative entry would let a file of the program's name in the
// working directory pass for the program, which is then trusted as root.
QStringList absoluteDirectories(const QString &pathList)
{
    QStringList directories;
    for (const QString &entry : pathList.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(entry))
            directories.append(entry);
    }
    return directories;
}

QString searchPath(const QString &name, const QString &pathList)
{
    const QStringList directories = absoluteDirectories(pathList);
    if (directories.isEmpty())
        return QString();
    TUlkExecutableList list;
    TUlkExecutableLocator locator(&list, name);
    locator.setPaths(directories);
    locator.search();
    if (list.isEmpty())
        return QString();
    const QString directory = QFileInfo(list.at(0)->absFilePath()).absolutePath();
    qDeleteAll(list);
    ulkLog(QStringLiteral("Found appPath: %1").arg(directory));
    return directory;
}

// As a shell would run it: a bare name was found along PATH, never in the
// working directory.
QString fromArgument(const QString &argv0, const QString &workingDirectory, const QString &pathList)
{
    ulkLog(QStringLiteral("ulkAppPath: argv[0]: %1").arg(argv0));
    if (argv0.isEmpty())
        return QString();
    if (!argv0.contains(QLatin1Char('/')))
        return searchPath(argv0, pathList);
    QFileInfo file(argv0);
    if (file.isRelative()) {
        ulkLog(QStringLiteral("ulkAppPath: looking at directory: %1").arg(workingDirectory));
        file = QFileInfo(QDir(workingDirectory), argv0);
        ulkLog(QStringLiteral("ulkAppPath: setting FileInfo : %1").arg(file.absoluteFilePath()));
    }
    ulkLog(QStringLiteral("Application extension: %1").arg(file.completeSuffix()));
    ulkLog(QStringLiteral("ulkAppPath: checking Existence %1").arg(file.absoluteFilePath()));
    if (!file.exists())
        return searchPath(file.fileName(), pathList);
    return foundDirectory(file);
}

// What every call after the first answers: the application directory, or the
// working directory when none was found. Only a found directory is published
// for the branding lookup, which must see that there is none.
QString &keptPath()
{
    static QString path;
    return path;
}

QString runningExecutable()
{
    if (!QCoreApplication::instance())
        return QString();
    return QCoreApplication::applicationFilePath();
}

} // namespace

QString ulkComputeAppPath(const QString &executable, const QString &argv0,
    const QString &workingDirectory, const QString &pathList)
{
    ulkLog(QStringLiteral("ulkAppPath: cwd: %1").arg(workingDirectory));
    if (executable.isEmpty())
        return fromArgument(argv0, workingDirectory, pathList);
    ulkLog(QStringLiteral("ulkAppPath: running executable: %1").arg(executable));
    return foundDirectory(QFileInfo(executable));
}

QString ulkAppPath()
{
    if (!keptPath().isEmpty())
        return keptPath();
    const QString workingDirectory = QDir::currentPath();
    keptPath() = workingDirectory;
    const QString directory = ulkComputeAppPath(
        runningExecutable(), ulkArgv(0), workingDirectory, qEnvironmentVariable("PATH"));
    if (directory.isNull())
        return directory;
    keptPath() = directory;
    ulkSetCachedAppPath(directory);
    return directory;
}

void ulkResetAppPath()
{
    keptPath().clear();
    ulkSetCachedAppPath(QString());
}
