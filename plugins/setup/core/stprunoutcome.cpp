/*
 * Keeps the run's end in two process-wide values: a failure that may still stand, and the outcome
 * once it is recorded. A run's result or its way out is first mapped to an outcome by
 * stpRunOutcomeOf. stpRecordRunOutcome then applies the standing failure once and freezes the
 * answer, and stpExitCode turns it into the code the program exits with. stpResetRunEnd clears
 * both values.
 */
#include "stprunoutcome.h"

#include "ulklog.h"

#include <optional>

namespace {

// Set only by the first stpRecordRunOutcome; later calls read it back.
std::optional<TStpRunOutcome> recorded;
bool failureStands = false;

// The one rule. A refusal to start comes before any page, so no failure of
// a run can stand against it.
TStpRunOutcome decideOutcome(TStpRunOutcome happened, bool failure)
{
    // E.g. Cancelled with a standing failure becomes Failed, while NotRoot stays NotRoot whatever
    // stands.
    if (failure && happened != TStpRunOutcome::NotRoot)
        return TStpRunOutcome::Failed;
    return happened;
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
    // NotRoot leaves the switch, which names every outcome, and takes this text.
    return QStringLiteral("refused without root rights");
}

} // namespace

TStpRunOutcome stpRunOutcomeOf(TStpManager::RunResult result)
{
    switch (result) {
    case TStpManager::RunResult::Installed:
        return TStpRunOutcome::Installed;
    case TStpManager::RunResult::NothingToDo:
        return TStpRunOutcome::NothingToDo;
    case TStpManager::RunResult::Cancelled:
        return TStpRunOutcome::Cancelled;
    case TStpManager::RunResult::Failed:
    // A run stopped short counts as a failure like any other here.
    case TStpManager::RunResult::StoppedShort:
        break;
    }
    return TStpRunOutcome::Failed;
}

// A lost display is its own outcome; an exit() that was none cut the run
// off as a failure.
TStpRunOutcome stpRunOutcomeOf(TStpRunEnding ending)
{
    switch (ending) {
    case TStpRunEnding::WindowClosed:
        return TStpRunOutcome::Cancelled;
    case TStpRunEnding::DisplayLost:
        return TStpRunOutcome::DisplayLost;
    case TStpRunEnding::ExitCalled:
        return TStpRunOutcome::CutOffByExit;
    case TStpRunEnding::RootRefused:
        break;
    }
    return TStpRunOutcome::NotRoot;
}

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
    // An exit() that cut the run off keeps its own log text but exits with the failure code.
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

TStpRunOutcome stpRecordRunOutcome(TStpRunOutcome happened)
{
    // A second call, e.g. from the exit guard after the list page recorded Installed, changes
    // nothing and logs nothing.
    if (recorded)
        return *recorded;
    recorded = decideOutcome(happened, failureStands);
    ulkLog(QStringLiteral("The installation run ended: %1, exit code %2")
               .arg(outcomeText(*recorded), QString::number(int(stpExitCode(*recorded)))));
    return *recorded;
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
