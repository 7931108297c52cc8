/*
 * Decides where a run may put temporary files. stpJudgeTmpBase checks one directory in a fixed
 * order: it must open without a shared step, take a new file, have the space and not be noexec,
 * and it reports the first check that fails. stpFindTmpLocation expands the usual candidates,
 * drops repeats and takes the first that passes, logging why each earlier one was passed over.
 */
#include "stptmplocation.h"

#include "ulkdiskspace.h"
#include "ulkfiletrust.h"
#include "ulklog.h"
#include "ulktexthelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

namespace {

// An exclusive create under a random name: nothing that is already there,
// a planted link included, is opened or written.
bool acceptsNewFile(const QString &directory)
{
    QTemporaryFile probe(QDir(directory).filePath(QStringLiteral("tmpXXXXXX.txt")));
    // The probe is removed again when it goes out of scope, so judging a directory leaves no file
    // behind.
    return probe.open();
}

void logPassedOver(const QString &directory, const SStpTmpBase &base, int minimumKiB)
{
    const QString line = QStringLiteral("tmppath findLocation %1 ").arg(directory);
    switch (base.verdict) {
    case EStpTmpBase::Shared:
        ulkLog(line + QStringLiteral("can be changed by other users: %1").arg(base.fault));
        break;
    case EStpTmpBase::Noexec:
        ulkLog(line + QStringLiteral("is mounted noexec"));
        break;
    case EStpTmpBase::NotWritable:
        ulkLog(line + QStringLiteral("is not writable"));
        break;
    case EStpTmpBase::TooSmall:
        ulkLog(line
            + QStringLiteral("does not have enough space %1").arg(QString::number(minimumKiB)));
        break;
    case EStpTmpBase::Missing:
    case EStpTmpBase::Usable:
        break;
    }
}

} // namespace

SStpTmpBase stpJudgeTmpBase(const QString &directory, int minimumKiB)
{
    SStpTmpBase judged;
    // An empty or non-directory path keeps the defaults: Missing, no path, no space.
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        return judged;
    const SUlkDirectoryPath base = ulkOpenDirectoryPath(directory);
    if (!base.directory.isValid()) {
        judged.fault = base.fault;
        // A null fault means the path could not be opened at all. Any fault text means some step
        // on the way is one other users can change.
        judged.verdict = base.fault.isNull() ? EStpTmpBase::Missing : EStpTmpBase::Shared;
        return judged;
    }
    judged.path = base.path;
    if (!acceptsNewFile(base.path)) {
        judged.verdict = EStpTmpBase::NotWritable;
        return judged;
    }
    judged.freeKiB = ulkAvailableDiskSpace(base.path, 1024);
    // Space is checked before noexec, so a noexec directory without enough room is TooSmall, never
    // Noexec.
    if (judged.freeKiB < minimumKiB)
        judged.verdict = EStpTmpBase::TooSmall;
    else
        judged.verdict
            = ulkIsNoexecFileSystem(base.path) ? EStpTmpBase::Noexec : EStpTmpBase::Usable;
    return judged;
}

QString stpFindTmpLocation(int minimumKiB, bool forInstallers)
{
    QStringList candidates;
    const QString list = QStringLiteral("${TMPDIR}:${TEMP}:${TMP}:/tmp:/var/tmp");
    for (const QString &part : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        ulkLog(QStringLiteral("tmppath findlocation looking at %1").arg(part));
        const QString expanded = ulkExpandEnvironment(part);
        ulkLog(QStringLiteral("tmppath findlocation expanded %1").arg(expanded));
        // E.g. with TMPDIR and TMP unset and TEMP=/tmp, the empty expansions are skipped and TEMP
        // gives /tmp. The literal /tmp repeats it and is skipped, leaving /tmp, then /var/tmp.
        if (!expanded.isEmpty() && !candidates.contains(expanded))
            candidates.append(expanded);
    }
    for (const QString &directory : std::as_const(candidates)) {
        const SStpTmpBase base = stpJudgeTmpBase(directory, minimumKiB);
        // Noexec is only reached after the space check passed, so for files not meant to run it is
        // as good as Usable.
        if (base.verdict == EStpTmpBase::Usable
            || (base.verdict == EStpTmpBase::Noexec && !forInstallers))
            return base.path;
        logPassedOver(directory, base, minimumKiB);
    }
    ulkLog(QStringLiteral("Can't find a good path"));
    return QStringLiteral("");
}
