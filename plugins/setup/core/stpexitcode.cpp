#include "stpexitcode.h"

namespace {
TStpExitCode outcome = TStpExitCode::Cancelled;
}

void stpSetExitCode(TStpExitCode code)
{
    if (outcome != TStpExitCode::Failed)
        outcome = code;
}

TStpExitCode stpExitCode()
{
    return outcome;
}
