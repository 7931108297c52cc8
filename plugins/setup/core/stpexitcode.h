#ifndef STPEXITCODE_H
#define STPEXITCODE_H

// What the installer answers its caller (a script, a package tool) as the
// process exit code.
enum class TStpExitCode : int {
    Succeeded = 0, // the run installed everything it chose, or had nothing to do
    NotRoot = 1, // refused to start without root rights
    Failed = 2, // a component failed, or the payload could not be unpacked
    Cancelled = 3, // the user (or a signal) ended the wizard before the run ended
    DisplayLost = 4 // the display went away before the run ended; the unpacked files went
};

// Records how the run ended. A failure stays: nothing recorded after it
// turns the run into a success.
void stpSetExitCode(TStpExitCode code);

// Cancelled until the run has recorded its outcome.
TStpExitCode stpExitCode();

#endif
