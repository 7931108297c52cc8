#ifndef STPRUNEND_H
#define STPRUNEND_H

#include "stprunoutcome.h"

// The end of the run, the same whichever way it comes: from the list page
// once the manager returned, from main once the event loop is left, or from
// the exit guard. Whatever still runs from the unpacked files ends, the
// work directories go, and the outcome is decided and logged (see
// stpEndRun); the caller exits with its code.
TStpRunOutcome stpFinishRun(TStpManager::RunResult result);
TStpRunOutcome stpFinishRun(TStpRunEnding ending);

#endif
