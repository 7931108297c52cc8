#include "ulkpluginfiletrust_p.h"

#include "ulklog.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool runningAsRoot()
{
    return geteuid() == 0;
}

// Null when root owns the entry and no one else may write to it.
QString ownershipFault(const QString &what, const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("%1 %2 cannot be examined").arg(what, path);
    if (info.st_uid != 0)
        return QStringLiteral("%1 %2 is owned by uid %3, not by root")
            .arg(what, path, QString::number(info.st_uid));
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("%1 %2 is writable by group or others").arg(what, path);
    return QString();
}

// Links are followed: what counts is the file that would be read.
QString fileFault(const QString &fileName)
{
    const QString file = QFileInfo(fileName).canonicalFilePath();
    if (file.isEmpty())
        return QStringLiteral("it cannot be resolved");
    const QString fault = ownershipFault(QStringLiteral("the file"), file);
    if (!fault.isNull())
        return fault;
    return ownershipFault(QStringLiteral("its directory"), QFileInfo(file).path());
}

} // namespace

bool ulkIsTrustedPluginFile(const QString &fileName)
{
    if (!runningAsRoot())
        return true;
    const QString fault = fileFault(fileName);
    if (fault.isNull())
        return true;
    ulkLogInstance()->error(QStringLiteral("Refusing plugin file %1: %2").arg(fileName, fault));
    return false;
}

bool ulkIsTrustedPluginDriver(const QString &description, const QString &driver)
{
    if (!runningAsRoot()
        || (!driver.contains(QLatin1Char('/')) && !driver.contains(QLatin1String(".."))))
        return true;
    ulkLogInstance()->error(QStringLiteral(
        "Refusing plugin description %1: its driver %2 is a path, not a library name")
                                .arg(description, driver));
    return false;
}
