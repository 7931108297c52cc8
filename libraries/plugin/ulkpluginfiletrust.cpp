/*
 * Applies the file-trust rules to plugin files and driver names only when the effective user ID is
 * 0. Each refusal is logged as an error. For any other user every file and driver passes.
 */
#include "ulkpluginfiletrust.h"

#include "ulklog.h"

#include <unistd.h>

namespace {

bool runningAsRoot()
{
    return geteuid() == 0;
}

} // namespace

int ulkOpenTrustedPluginFile(const QString &fileName)
{
    QString fault;
    const int fd = ulkOpenTrustedFile(fileName, fault);
    if (!fault.isNull())
        ulkLogInstance()->error(QStringLiteral("Refusing plugin file %1: %2").arg(fileName, fault));
    return fd;
}

bool ulkIsTrustedPluginFile(const QString &fileName)
{
    if (!runningAsRoot())
        return true;
    const TUlkFileDescriptor checked(ulkOpenTrustedPluginFile(fileName));
    return checked.isValid();
}

QString ulkDescriptorPath(int descriptor)
{
    // For example, descriptor 7 gives "/proc/self/fd/7".
    return QStringLiteral("/proc/self/fd/%1").arg(descriptor);
}

bool ulkIsTrustedPluginDriver(const QString &description, const QString &driver)
{
    // Under root, "net" passes, while "lib/net" or "..net" is refused.
    if (!runningAsRoot()
        || (!driver.contains(QLatin1Char('/')) && !driver.contains(QLatin1String(".."))))
        return true;
    ulkLogInstance()->error(QStringLiteral(
        "Refusing plugin description %1: its driver %2 is a path, not a library name")
                                .arg(description, driver));
    return false;
}
