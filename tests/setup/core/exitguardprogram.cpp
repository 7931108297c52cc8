// The exit guard in a program of its own, ended the way its arguments say:
//   exitguardprogram LOG BEFORE HOW [SERVER]
// BEFORE is how far the run came: "running", "failure" (a failure stands),
// "cancelled" or "installed" (the run returned that result). HOW is
// "display": the program kills the X server SERVER it is connected to and
// keeps the events going until Qt ends it; or "exit": exit() from within
// the event loop.

#include "stpexitguard.h"
#include "stprunoutcome.h"
#include "ulklog.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdlib>

namespace {

void comeAsFar(const QString &before)
{
    if (before == QLatin1String("failure"))
        stpSetStandingFailure(true);
    else if (before == QLatin1String("cancelled"))
        stpEndRun(TStpManager::RunResult::Cancelled);
    else if (before == QLatin1String("installed"))
        stpEndRun(TStpManager::RunResult::Installed);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4)
        return 64;
    ulkLogInstance()->open(arguments.at(1));
    comeAsFar(arguments.at(2));
    const TStpExitGuard guard;
    if (arguments.at(3) == QLatin1String("display") && arguments.size() > 4) {
        ::kill(arguments.at(4).toInt(), SIGKILL);
        for (;;)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QTimer::singleShot(0, [] { std::exit(1); });
    QApplication::exec();
    return 65;
}
