#ifndef STPEXITCODE_H
#define STPEXITCODE_H

#include <QString>

// What the installer answers its caller (a script, a package tool) as the
// process exit code.
enum class TStpExitCode : int {
    // The run installed everything it chose, or had nothing to do.
    Succeeded = 0,
    // Refused to start without root rights.
    NotRoot = 1,
    // A component failed, or the payload could not be unpacked or held no
    // usable description.
    Failed = 2,
    // The user (or a signal) ended the wizard before the run ended.
    Cancelled = 3,
    // The display went away before the run ended; the unpacked files went.
    DisplayLost = 4
};

// Records how the run ended. A failure stays: nothing recorded after it
// turns the run into a success.
void stpSetExitCode(TStpExitCode code);
bool stpOutcomeRecorded();

// A failure that is not the run's outcome yet: one the user may still mend
// by trying again, such as an unpack into a directory that did not take it,
// or a component that failed in a run still going. While it stands, a
// program left before the run recorded its outcome has failed rather than
// been cancelled.
void stpSetStandingFailure(bool standing);

// Cancelled until the run has recorded its outcome, failed while a failure
// stands until then.
TStpExitCode stpExitCode();

// The log's last line of a run: how it ended, and the code the program
// answers.
void stpLogRunEnd(const QString &outcome);

#endif
