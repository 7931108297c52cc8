#ifndef STPEXITCLEANUP_H
#define STPEXITCLEANUP_H

#include <functional>

// Work that an exit() must not leave half done, such as a file half
// written: while the cleanup lives, the exit guard runs it on its way out,
// before the work directories go. A way out that unwinds runs none of it;
// the work's own destructors see to that.
class TStpExitCleanup
{
public:
    explicit TStpExitCleanup(std::function<void()> cleanup);
    ~TStpExitCleanup();
    TStpExitCleanup(const TStpExitCleanup &) = delete;
    TStpExitCleanup &operator=(const TStpExitCleanup &) = delete;

private:
    friend void stpRunExitCleanups();

    std::function<void()> m_cleanup;
};

// Runs each cleanup that lives once, the newest first.
void stpRunExitCleanups();

#endif
