/*
 * Registers, once per process, an atexit handler that acts only while a TStpDisplayLoss lives; the
 * constructor arms the shared flag and the destructor disarms it. When armed, the handler removes
 * the held work directories and ends at once with _exit, turning a Cancelled outcome into
 * DisplayLost.
 */
#include "stpdisplayloss.h"

#include "stpexitcode.h"
#include "stpworkdirectory.h"
#include "ulklog.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

bool watching = false;

// Nothing after it runs: the code it ends with is the one callers see.
void endAfterDisplayLoss()
{
    if (!watching)
        return;
    watching = false;
    ulkLogInstance()->error(QStringLiteral("The program was ended while the wizard ran; "
                                           "the unpacked files are removed"));
    stpRemoveHeldWorkDirectories();
    const TStpExitCode outcome = stpExitCode();
    const TStpExitCode code
        = outcome == TStpExitCode::Cancelled ? TStpExitCode::DisplayLost : outcome;
    std::fflush(nullptr);
    _exit(static_cast<int>(code));
}

} // namespace

TStpDisplayLoss::TStpDisplayLoss()
{
    // The static makes registration happen once; if atexit fails, every later object stays
    // unarmed.
    static const bool registered = std::atexit(endAfterDisplayLoss) == 0;
    watching = registered;
}

TStpDisplayLoss::~TStpDisplayLoss()
{
    watching = false;
}
