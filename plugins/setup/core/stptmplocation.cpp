#include "stptmplocation.h"

#include "ulkdiskspace.h"
#include "ulkfiletrust.h"
#include "ulklog.h"
#include "ulktexthelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

QString stpFindTmpLocation(int minimumKiB, bool forInstallers)
{
    QStringList candidates;
    const QString list = QStringLiteral("${TMPDIR}:${TEMP}:${TMP}:/tmp:/var/tmp");
    for (const QString &part : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        ulkLog(QStringLiteral("tmppath findlocation looking at %1").arg(part));
        const QString expanded = ulkExpandEnvironment(part);
        ulkLog(QStringLiteral("tmppath findlocation expanded %1").arg(expanded));
        if (!expanded.isEmpty() && !candidates.contains(expanded))
            candidates.append(expanded);
    }
    // Each base is taken as reached from "/": one that runs through a
    // directory or link another user controls could be renamed or re-pointed
    // under the run; a good one is answered with its links resolved.
    for (const QString &directory : std::as_const(candidates)) {
        if (!QFileInfo(directory).isDir())
            continue;
        const SUlkDirectoryPath base = ulkOpenDirectoryPath(directory);
        if (!base.directory.isValid()) {
            ulkLog(QStringLiteral("tmppath findLocation %1 can be changed by other users: %2")
                       .arg(directory, base.fault));
            continue;
        }
        if (forInstallers && ulkIsNoexecFileSystem(base.path)) {
            ulkLog(QStringLiteral("tmppath findLocation %1 is mounted noexec").arg(directory));
            continue;
        }
        if (!stpAcceptsNewFile(base.path)) {
            ulkLog(QStringLiteral("tmppath findLocation %1 is not writable").arg(directory));
            continue;
        }
        if (minimumKiB == 0 || ulkAvailableDiskSpace(base.path, 1024) >= minimumKiB)
            return base.path;
        ulkLog(QStringLiteral("tmppath findLocation %1 does not have enough space %2")
                   .arg(directory, QString::number(minimumKiB)));
    }
    ulkLog(QStringLiteral("Can't find a good path"));
    return QStringLiteral("");
}

// An exclusive create under a random name: nothing that is already there,
// a planted link included, is opened or written.
bool stpAcceptsNewFile(const QString &directory)
{
    QTemporaryFile probe(QDir(directory).filePath(QStringLiteral("tmpXXXXXX.txt")));
    return probe.open();
}
