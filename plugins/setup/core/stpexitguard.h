#ifndef STPEXITGUARD_H
#define STPEXITGUARD_H

// While it lives, an exit() from within the wizard, which is how Qt's X11
// platform ends the process when its connection to the display breaks, does
// not end it at once: the installer that runs is let end by itself and what
// is left of its process group is ended, work left half done is undone (see
// TStpExitCleanup), and only then are the work directories still held
// removed. The program then ends with the run's outcome (see
// stpFinishRunAfterExit) instead of the code given, which would read as a
// refused start: the one recorded when the run had ended already, the one
// its end was begun for should the exit() come while it was ending (no
// path of the program leads there; it is a defence), else a lost display
// or, for another exit(), a failure. Made around the event loop.
class TStpExitGuard
{
public:
    TStpExitGuard();
    ~TStpExitGuard();
    TStpExitGuard(const TStpExitGuard &) = delete;
    TStpExitGuard &operator=(const TStpExitGuard &) = delete;
};

#endif
