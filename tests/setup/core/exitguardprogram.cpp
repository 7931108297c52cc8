// The exit guard in a program of its own, ended the way its arguments say:
//   exitguardprogram LOG BEFORE HOW [SERVER]
// BEFORE is how far the run came: "running", "failure" (a failure stands),
// "cancelled" or "installed" (the run returned that result), or "ending"
// or "ending-kept": the run installed, and its end is ending a helper left
// running from a work directory below LOG's, which takes a second round;
// HOW comes during that round (no path of the wizard leads there: this
// tries the exit guard's defence). With "ending-kept" a daemon started
// from elsewhere runs on. The helpers' process ids go to LOG.helper,
// LOG.helper.second and LOG.daemon, the work directory's path to LOG.work.
// HOW is "display": the program kills the X server SERVER it is connected
// to and keeps the events going until Qt ends it; or "exit": exit() from
// within the event loop.

#include "stpchildprocess.h"
#include "stpexitguard.h"
#include "stprunend.h"
#include "stprunoutcome.h"
#include "stpworkdirectory.h"
#include "ulklog.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cstdlib>

namespace {

void comeAsFar(const QString &before)
{
    if (before == QLatin1String("failure"))
        stpSetStandingFailure(true);
    else if (before == QLatin1String("cancelled"))
        stpRecordRunOutcome(TStpRunOutcome::Cancelled);
    else if (before == QLatin1String("installed"))
        stpRecordRunOutcome(TStpRunOutcome::Installed);
}

void leave(const QStringList &arguments)
{
    if (arguments.at(3) == QLatin1String("display") && arguments.size() > 4) {
        ::kill(arguments.at(4).toInt(), SIGKILL);
        for (;;)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::exit(1);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// An installer run from the work directory leaves the helper there, in a
// session of its own; asked to terminate, it starts a new holder of the
// directory. The daemon runs from "/".
bool leaveHelpers(const QString &work, const QString &log, bool daemon)
{
    const QString installer = work + "/installer.sh";
    if (!writeFile(installer,
            "#!/bin/sh\n"
            "setsid sh -c 'trap \"sleep 60 & echo \\$! > \\\"$0.second\\\"\" TERM; "
            "echo $$ > \"$0\"; while :; do sleep 0.2; done' \"$1.helper\" "
            "</dev/null >/dev/null 2>&1 &\n"
            "[ \"$2\" = daemon ] && setsid sh -c 'cd / && echo $$ > \"$0\" && exec sleep 60' "
            "\"$1.daemon\" </dev/null >/dev/null 2>&1 &\n"
            "while [ ! -s \"$1.helper\" ] || { [ \"$2\" = daemon ] && [ ! -s \"$1.daemon\" ]; }; "
            "do sleep 0.01; done\n")
        || !QFile::setPermissions(installer, QFile::ReadOwner | QFile::ExeOwner))
        return false;
    QProcess process;
    return stpStartChildProcess(process, installer, { log, daemon ? "daemon" : "none" }, work)
        && stpWaitForChildProcess(process, "instexe");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4)
        return 64;
    const QString log = arguments.at(1);
    const QString before = arguments.at(2);
    ulkLogInstance()->open(log);
    comeAsFar(before);
    TStpWorkDirectory work;
    if (before.startsWith(QLatin1String("ending"))
        && (!work.make(QFileInfo(log).path()) || !writeFile(log + ".work", work.path().toUtf8())
            || !leaveHelpers(work.path(), log, before == QLatin1String("ending-kept"))))
        return 66;
    const TStpExitGuard guard;
    if (!work.isNull()) {
        int round = 0;
        stpFinishRun(TStpManager::RunResult::Installed, [&](const QString &) {
            if (++round == 2)
                leave(arguments);
        });
        return 65;
    }
    if (arguments.at(3) == QLatin1String("display"))
        leave(arguments);
    QTimer::singleShot(0, [&arguments] { leave(arguments); });
    QApplication::exec();
    return 65;
}
