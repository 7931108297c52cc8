#include "stpchildprocess.h"

#include "ulkdiskspace.h"
#include "ulklog.h"
#include "ulkquitrequest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program's quit request, not an event loop's return, ends the wait
// early: events go on while the child runs, unless the program is going
// away at once. Without an application there are no events to keep going.
void runEventsUntilEnded(QProcess &process)
{
    if (!QCoreApplication::instance()) {
        process.waitForFinished(-1);
        return;
    }
    while (process.state() != QProcess::NotRunning && ulkQuitRequest() != TUlkQuitRequest::Now)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

constexpr int GroupPollMilliseconds = 10;

// The installer being waited for, for a way out of the process that never
// comes back to the wait.
struct SWaitedChild
{
    QProcess *process;
    QString kind;
    pid_t group;
};

SWaitedChild *waitedChild = nullptr;

// Until nothing of the group runs any more, or the time is up. The child,
// its leader, is reaped through its QProcess; what it left behind came to
// us as its subreaper and is reaped here.
bool groupEnds(QProcess &process, pid_t group, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    if (process.state() != QProcess::NotRunning
        && !process.waitForFinished(int(deadline.remainingTime())))
        return false;
    for (;;) {
        while (::waitpid(-group, nullptr, WNOHANG) > 0) { }
        if (::kill(-group, 0) != 0 && errno == ESRCH)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(GroupPollMilliseconds);
    }
}

// The whole group the child leads is asked to terminate and, after the
// grace, killed. Its output is not handed on meanwhile: a reader that shows
// progress would run the event loop, which is going away.
void endProcessGroup(QProcess &process, pid_t group, const QString &kind)
{
    const QSignalBlocker quiet(process);
    ::kill(-group, SIGTERM);
    if (groupEnds(process, group, StpTerminateGraceMilliseconds))
        return;
    ::kill(-group, SIGKILL);
    if (!groupEnds(process, group, StpKillWaitMilliseconds))
        ulkLogInstance()->error(
            QStringLiteral("%1: the installer's process group could not be ended").arg(kind));
}

// An installer that ended by itself may have left processes of its group
// running, from files that are soon removed: they end with it.
void endWhatIsLeft(QProcess &process, pid_t group, const QString &kind)
{
    if (groupEnds(process, group, 0))
        return;
    ulkLog(QStringLiteral("%1: the installer left processes of its group running; they are ended")
               .arg(kind));
    endProcessGroup(process, group, kind);
}

} // namespace

QString stpInstallerProgram(
    const QString &configured, const QString &located, const QString &runnable)
{
    if (located.isEmpty())
        return QString();
    if (!runnable.isNull())
        return QFileInfo(runnable).absoluteFilePath();
    if (configured.contains(QLatin1Char('/')))
        return QString();
    return QFileInfo(located).fileName();
}

void stpLogInstallerProgram(const QString &kind, const QString &program)
{
    if (program.isEmpty())
        return;
    if (program.contains(QLatin1Char('/'))) {
        ulkLog(QStringLiteral("%1: program: %2").arg(kind, program));
        return;
    }
    // The lookup the launch makes for a name without a directory.
    const QString found = QStandardPaths::findExecutable(program);
    ulkLog(found.isEmpty()
            ? QStringLiteral("%1: program %2 is not found along PATH").arg(kind, program)
            : QStringLiteral("%1: program found along PATH: %2").arg(kind, found));
}

QString stpInstallerDirectory(const QString &installer)
{
    return installer.isEmpty() ? QString() : QFileInfo(installer).absolutePath();
}

QString stpLaunchedInstallerName(const QString &located, const QString &configured)
{
    return located.isEmpty() ? configured : stpInstallerDirectory(located);
}

bool stpStartChildProcess(QProcess &process, const QString &program, const QStringList &arguments,
    const QString &workingDirectory)
{
    if (program.isEmpty())
        return false;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    // What the installer leaves behind when it ends comes to us, not to
    // init, so that the end of its whole group can be waited for.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // An installer that asks a question must not wait for an answer forever.
    process.setStandardInputFile(QProcess::nullDevice());
    // Ctrl-C at the terminal goes to its whole foreground group: in a session
    // of its own the installer is spared, and the wizard lets it end. The
    // wizard's ignored SIGPIPE would outlive the exec: the installer gets
    // the default action its own pipelines count on.
    process.setChildProcessModifier([] {
        ::signal(SIGPIPE, SIG_DFL);
        ::setsid();
    });
    process.start();
    return process.waitForStarted();
}

QString stpLaunchFailure(const QProcess &process, const QString &program)
{
    if (program.isEmpty())
        return QCoreApplication::translate(
            "TStpChildProcess", "No program that may be started was found.");
    QString failure
        = QCoreApplication::translate("TStpChildProcess", "The program %1 cannot be started: %2.")
              .arg(program, process.errorString());
    // The system refuses every program there with EACCES, whatever its mode.
    if (program.contains(QLatin1Char('/')) && ulkIsNoexecFileSystem(program))
        failure += QLatin1Char(' ')
            + QCoreApplication::translate(
                "TStpChildProcess", "The directory %1 is on a file system mounted noexec.")
                  .arg(QFileInfo(program).absolutePath());
    return failure;
}

bool stpWaitForChildProcess(QProcess &process, const QString &kind)
{
    // Read before anything reaps the child: its process id names its group.
    const pid_t group = pid_t(process.processId());
    if (group <= 0)
        return process.state() == QProcess::NotRunning;
    SWaitedChild waited { &process, kind, group };
    const QScopedValueRollback<SWaitedChild *> registered(waitedChild, &waited);
    runEventsUntilEnded(process);
    if (process.state() == QProcess::NotRunning) {
        endWhatIsLeft(process, group, kind);
        return true;
    }
    ulkLogInstance()->error(
        QStringLiteral("%1: the application quits while the installer runs; it is ended")
            .arg(kind));
    endProcessGroup(process, group, kind);
    return false;
}

void stpEndWaitedChildProcess()
{
    if (!waitedChild)
        return;
    SWaitedChild &waited = *waitedChild;
    waitedChild = nullptr;
    QProcess &process = *waited.process;
    if (process.state() != QProcess::NotRunning) {
        ulkLog(QStringLiteral("%1: waiting for the installer %2 to end by itself")
                   .arg(waited.kind, process.program()));
        const QSignalBlocker quiet(process);
        process.waitForFinished(-1);
    }
    stpChildExitCode(process, waited.kind);
    endWhatIsLeft(process, waited.group, waited.kind);
}

int stpChildExitCode(const QProcess &process, const QString &kind)
{
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit) {
        ulkLogInstance()->error(QStringLiteral("%1: %2").arg(kind, stpChildFailure(process, true)));
        return -1;
    }
    ulkLog(QStringLiteral("%1: exit code %2").arg(kind, QString::number(process.exitCode())));
    return process.exitCode();
}

QString stpChildFailure(const QProcess &process, bool ended)
{
    if (!ended)
        return QStringLiteral("the installer was ended because the program quits");
    if (process.state() != QProcess::NotRunning)
        return QStringLiteral("the installer has not ended");
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the installer was killed");
    if (process.exitCode() != 0)
        return QStringLiteral("the installer exited with status %1").arg(process.exitCode());
    return QString();
}
