#include "stpexitguard.h"

#include "stprunend.h"
#include "stprunoutcome.h"
#include "ulklog.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

bool watching = false;

// Qt's X11 platform calls exit() on the GUI thread, from within the events
// it delivers, once its reading thread found the connection gone.
bool displayGone()
{
    const auto *x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    return connection && xcb_connection_has_error(connection) != 0;
}

// Once the run has ended, or its installers have and it is ending, its
// outcome stands, so the exit() is no error of the run's.
void logCause(bool display)
{
    if (stpRunHasEnded()) {
        ulkLog(display ? QStringLiteral("The display went away after the run had ended")
                       : QStringLiteral("The program was ended by an exit() after the run "
                                        "had ended"));
        return;
    }
    if (stpRunIsEnding()) {
        ulkLog(display ? QStringLiteral("The display went away while the run was ending; "
                                        "its end is finished first")
                       : QStringLiteral("The program was ended by an exit() while the run was "
                                        "ending; its end is finished first"));
        return;
    }
    ulkLogInstance()->error(display
            ? QStringLiteral(
                "The program was ended while the wizard ran, by the display going away")
            : QStringLiteral("The program was ended by an exit() while the wizard ran"));
}

// Nothing after it runs: the code it ends with is the one callers see. The
// exit() comes on the GUI thread, where the installer being waited for
// lives, from within a pass of the event loop that never comes back: no
// further installer starts, and the running one, which still runs from the
// work directory, is waited for here before that goes. The end of the run
// runs no events, so Qt's exit() never comes during it; should an exit()
// come then all the same, the end is finished as it was begun rather than
// left half way: a defence, which no path of the program reaches.
void endAfterExit()
{
    if (!watching)
        return;
    watching = false;
    const bool display = displayGone();
    logCause(display);
    const TStpRunOutcome outcome
        = stpFinishRunAfterExit(display ? TStpRunEnding::DisplayLost : TStpRunEnding::ExitCalled);
    std::fflush(nullptr);
    _exit(static_cast<int>(stpExitCode(outcome)));
}

} // namespace

TStpExitGuard::TStpExitGuard()
{
    static const bool registered = std::atexit(endAfterExit) == 0;
    watching = registered;
}

TStpExitGuard::~TStpExitGuard()
{
    watching = false;
}
