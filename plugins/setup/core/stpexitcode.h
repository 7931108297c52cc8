#ifndef STPEXITCODE_H
#define STPEXITCODE_H

// What the installer answers its caller (a script, a package tool) as the
// process exit code.
enum class TStpExitCode : int {
    // The run installed everything it chose, or had nothing to do.
    Succeeded = 0,
    // Refused to start without root rights.
    NotRoot = 1,
    // A component failed, the payload could not be unpacked or held no
    // usable description, or an exit() other than Qt's for a lost display
    // cut the run off.
    Failed = 2,
    // The user (or a signal) ended the wizard before the run ended.
    Cancelled = 3,
    // The display went away before the run ended; the unpacked files went.
    DisplayLost = 4
};

#endif
