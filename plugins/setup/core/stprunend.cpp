#include "stprunend.h"

#include "stpchildprocess.h"
#include "stpexitcleanup.h"
#include "stpworkdirectory.h"
#include "ulklog.h"

namespace {

// The order of the end, on every way out:
//  1. the installer being waited for ends by itself, then what is left of
//     its process group;
//  2. work left half done is undone;
//  3. what still uses the unpacked files is ended, and the work directories
//     go (TStpWorkDirectory::remove);
//  4. the outcome is decided and logged (stpEndRun, by the caller of this);
//  5. the caller exits with the outcome's code.
void endWhatRuns()
{
    stpEndWaitedChildProcess();
    stpRunExitCleanups();
    if (stpRemoveHeldWorkDirectories())
        ulkLog(QStringLiteral("The unpacked files are removed"));
}

} // namespace

TStpRunOutcome stpFinishRun(TStpManager::RunResult result)
{
    endWhatRuns();
    return stpEndRun(result);
}

TStpRunOutcome stpFinishRun(TStpRunEnding ending)
{
    endWhatRuns();
    return stpEndRun(ending);
}
