#ifndef STPRUNOUTCOME_H
#define STPRUNOUTCOME_H

#include "stpexitcode.h"
#include "stpmanager.h"

// How the program left the installation run, when the manager's run did not
// return a result first.
enum class TStpRunEnding {
    // The window closed: by the window's own close, by Close, or for a quit
    // signal.
    WindowClosed,
    // Qt's exit() for a display that went away.
    DisplayLost,
    // Any other exit().
    ExitCalled,
    // Refused without root rights, before any page.
    RootRefused
};

// How the installation run ended, as the log's last line and the exit code
// tell it.
enum class TStpRunOutcome {
    Installed,
    NothingToDo,
    Failed,
    Cancelled,
    DisplayLost,
    CutOffByExit,
    NotRoot
};

TStpExitCode stpExitCode(TStpRunOutcome outcome);

// A failure that is not the run's outcome yet: one the user may still mend
// by trying again, such as an unpack into a directory that did not take it,
// or one a component showed, by its state or by a message, in a run still
// going. While it stands, the run has failed, however it then ends.
void stpSetStandingFailure(bool standing);
bool stpFailureStands();

// How the run came to its end, before the rule below: the manager's result
// once it returned one, else the way the program left the run.
TStpRunOutcome stpRunOutcomeOf(TStpManager::RunResult result);
TStpRunOutcome stpRunOutcomeOf(TStpRunEnding ending);

// Decides the outcome of this program's run and logs it. The first outcome
// recorded stands, decided by one rule: a refusal to start is no run; else
// a failure that stands fails it; else what happened decides. It writes the
// log's line "The installation run ended: OUTCOME, exit code N". Any later
// call changes nothing: each answers the outcome decided first. The steps
// of the end run before it (see stpFinishRun).
TStpRunOutcome stpRecordRunOutcome(TStpRunOutcome happened);
bool stpRunHasEnded();

// For tests, which run more than once in a process: no end recorded and no
// failure standing.
void stpResetRunEnd();

#endif
