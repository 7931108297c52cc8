#include "stprunoutcome.h"

#include "ulklog.h"

#include <optional>

namespace {

std::optional<TStpRunOutcome> recorded;
bool failureStands = false;

TStpRunOutcome outcomeOf(TStpManager::RunResult result)
{
    switch (result) {
    case TStpManager::RunResult::Installed:
        return TStpRunOutcome::Installed;
    case TStpManager::RunResult::NothingToDo:
        return TStpRunOutcome::NothingToDo;
    case TStpManager::RunResult::Cancelled:
        return TStpRunOutcome::Cancelled;
    case TStpManager::RunResult::Failed:
    case TStpManager::RunResult::StoppedShort:
        break;
    }
    return TStpRunOutcome::Failed;
}

// The one rule. A result the manager returned is the whole truth of the
// run, failures shown during it included. Without one, only a refusal to
// start comes before a failure that stands; then the way the program left
// decides: a lost display is its own outcome, and an exit() that was none
// cut the run off as a failure.
TStpRunOutcome decideOutcome(
    const std::optional<TStpManager::RunResult> &result, TStpRunEnding ending, bool failure)
{
    if (result)
        return outcomeOf(*result);
    if (ending == TStpRunEnding::RootRefused)
        return TStpRunOutcome::NotRoot;
    if (failure)
        return TStpRunOutcome::Failed;
    switch (ending) {
    case TStpRunEnding::Left:
    case TStpRunEnding::RootRefused:
        break;
    case TStpRunEnding::DisplayLost:
        return TStpRunOutcome::DisplayLost;
    case TStpRunEnding::ExitCalled:
        return TStpRunOutcome::CutOffByExit;
    }
    return TStpRunOutcome::Cancelled;
}

QString outcomeText(TStpRunOutcome outcome)
{
    switch (outcome) {
    case TStpRunOutcome::Installed:
        return QStringLiteral("installed");
    case TStpRunOutcome::NothingToDo:
        return QStringLiteral("nothing to do");
    case TStpRunOutcome::Failed:
        return QStringLiteral("failed");
    case TStpRunOutcome::Cancelled:
        return QStringLiteral("cancelled");
    case TStpRunOutcome::DisplayLost:
        return QStringLiteral("display lost");
    case TStpRunOutcome::CutOffByExit:
        return QStringLiteral("cut off by exit()");
    case TStpRunOutcome::NotRoot:
        break;
    }
    return QStringLiteral("refused without root rights");
}

TStpRunOutcome endRun(const std::optional<TStpManager::RunResult> &result, TStpRunEnding ending)
{
    if (recorded)
        return *recorded;
    recorded = decideOutcome(result, ending, failureStands);
    ulkLog(QStringLiteral("The installation run ended: %1, exit code %2")
               .arg(outcomeText(*recorded), QString::number(int(stpExitCode(*recorded)))));
    return *recorded;
}

} // namespace

TStpExitCode stpExitCode(TStpRunOutcome outcome)
{
    switch (outcome) {
    case TStpRunOutcome::Installed:
    case TStpRunOutcome::NothingToDo:
        return TStpExitCode::Succeeded;
    case TStpRunOutcome::Cancelled:
        return TStpExitCode::Cancelled;
    case TStpRunOutcome::DisplayLost:
        return TStpExitCode::DisplayLost;
    case TStpRunOutcome::NotRoot:
        return TStpExitCode::NotRoot;
    case TStpRunOutcome::Failed:
    case TStpRunOutcome::CutOffByExit:
        break;
    }
    return TStpExitCode::Failed;
}

void stpSetStandingFailure(bool standing)
{
    failureStands = standing;
}

bool stpFailureStands()
{
    return failureStands;
}

TStpRunOutcome stpEndRun(TStpManager::RunResult result)
{
    return endRun(result, TStpRunEnding::Left);
}

TStpRunOutcome stpEndRun(TStpRunEnding ending)
{
    return endRun(std::nullopt, ending);
}

bool stpRunHasEnded()
{
    return recorded.has_value();
}

void stpResetRunEnd()
{
    recorded.reset();
    failureStands = false;
}
