#ifndef STPTMPLOCATION_H
#define STPTMPLOCATION_H

#include <QString>

// What a directory is worth as a temporary base, in the order asked.
enum class EStpTmpBase {
    Usable,
    // Not there, or no directory that can be opened.
    Missing,
    // It, or a directory or link on the way to it from "/", can be
    // changed by other users.
    Shared,
    // No new file can be made in it.
    NotWritable,
    TooSmall,
    // Usable but for installers to be started from it.
    Noexec
};

struct SStpTmpBase
{
    EStpTmpBase verdict = EStpTmpBase::Missing;
    // With its links resolved, once it could be opened.
    QString path;
    // Free space where it was asked, else 0.
    int freeKiB = 0;
    // Why it is shared.
    QString fault;
};

// The one rule for a temporary base, which the search and the
// temporary-directory page both apply: taken as reached from "/", one that
// runs through a directory or link another user controls could be renamed
// or re-pointed under the run.
SStpTmpBase stpJudgeTmpBase(const QString &directory, int minimumKiB);

// Where a run may put temporary files: the temporary-directory page's
// search, which the payload's description and rpm's private directory use
// as well. The first usable candidate of TMPDIR, TEMP, TMP, /tmp and
// /var/tmp with its links resolved, or an empty text; a text that several
// of them give is looked at once (the texts are compared, so two names of
// one directory are each looked at). For installers to be started from
// it, one on a file system mounted noexec is not usable.
QString stpFindTmpLocation(int minimumKiB, bool forInstallers);

#endif
