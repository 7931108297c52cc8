/*
 * Keeps the run's exit code in file-level state that each call reads or changes.
 */
#include "stpexitcode.h"

#include "ulklog.h"

namespace {
TStpExitCode outcome = TStpExitCode::Cancelled;
bool recorded = false;
bool failureStands = false;
} // namespace

void stpSetExitCode(TStpExitCode code)
{
    recorded = true;
    // Once Failed, a later code such as Succeeded leaves it in place, though the run still counts
    // as recorded.
    if (outcome != TStpExitCode::Failed)
        outcome = code;
}

bool stpOutcomeRecorded()
{
    return recorded;
}

void stpSetStandingFailure(bool standing)
{
    failureStands = standing;
}

TStpExitCode stpExitCode()
{
    // An unrecorded or cancelled run reads as Failed while a standing failure is set.
    if (outcome == TStpExitCode::Cancelled && failureStands)
        return TStpExitCode::Failed;
    return outcome;
}

void stpLogRunEnd(const QString &outcomeText)
{
    ulkLog(QStringLiteral("The installation run ended: %1, exit code %2")
               .arg(outcomeText)
               .arg(int(stpExitCode())));
}
