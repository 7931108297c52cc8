#include "stpexitcode.h"

namespace {
TStpExitCode outcome = TStpExitCode::Cancelled;
bool failureStands = false;
} // namespace

void stpSetExitCode(TStpExitCode code)
{
    if (outcome != TStpExitCode::Failed)
        outcome = code;
}

void stpSetStandingFailure(bool standing)
{
    failureStands = standing;
}

TStpExitCode stpExitCode()
{
    if (outcome == TStpExitCode::Cancelled && failureStands)
        return TStpExitCode::Failed;
    return outcome;
}
