#ifndef STPRUNEND_H
#define STPRUNEND_H

#include "stpendingnotice.h"
#include "stprunoutcome.h"

// The end of the run, the same whichever way it comes: from the list page
// once the manager returned, from main once the event loop is left, or from
// the exit guard. It runs the end's steps: whatever still runs from the
// unpacked files ends (the notice is told what the end waits for), and the
// work directories go; then it records the outcome (stpRecordRunOutcome)
// for the way the run came to its end. The caller exits with its code.
TStpRunOutcome stpFinishRun(TStpManager::RunResult result, const TStpEndingNotice &notice = {});
TStpRunOutcome stpFinishRun(TStpRunEnding ending);

// For an exit() that cuts into the program: the run ends for the way out
// given. No path of the program calls exit() during an end of the run,
// which runs no events; should one all the same, this finishes the steps
// that end left, for the way the run came to it, so that even then what
// the run made goes.
TStpRunOutcome stpFinishRunAfterExit(TStpRunEnding ending);

// Whether an end of the run has begun and not been finished.
bool stpRunIsEnding();

#endif
