#include "stprunend.h"

#include "stpchildprocess.h"
#include "stpexitcleanup.h"
#include "stpworkdirectory.h"
#include "ulklog.h"

#include <QScopedValueRollback>

#include <optional>

namespace {

// How the run came to the end in progress: the defence against an exit()
// meanwhile finishes that end, not one of its own.
std::optional<TStpRunOutcome> endBegunAs;

// The order of the end, on every way out:
//  1. the installer being waited for ends by itself, then what is left of
//     its process group;
//  2. work left half done is undone;
//  3. what still uses the unpacked files is ended, and the work directories
//     go (TStpWorkDirectory::remove);
//  4. the outcome is decided and logged;
//  5. the caller exits with the outcome's code.
// Each step can be run again from the start, so that an end cut short by
// an exit() is finished by running them again: what it left undone is
// still there to do.
TStpRunOutcome finish(TStpRunOutcome happened, const TStpEndingNotice &notice)
{
    const QScopedValueRollback<std::optional<TStpRunOutcome>> begun(endBegunAs, happened);
    stpEndWaitedChildProcess();
    stpRunExitCleanups();
    if (stpRemoveHeldWorkDirectories(notice))
        ulkLog(QStringLiteral("The unpacked files are removed"));
    return stpRecordRunOutcome(happened);
}

} // namespace

TStpRunOutcome stpFinishRun(TStpManager::RunResult result, const TStpEndingNotice &notice)
{
    return finish(stpRunOutcomeOf(result), notice);
}

TStpRunOutcome stpFinishRun(TStpRunEnding ending)
{
    return finish(stpRunOutcomeOf(ending), {});
}

// No notice: showing what the end waits for could run the events again.
TStpRunOutcome stpFinishRunAfterExit(TStpRunEnding ending)
{
    return finish(endBegunAs.value_or(stpRunOutcomeOf(ending)), {});
}

bool stpRunIsEnding()
{
    return endBegunAs.has_value();
}
