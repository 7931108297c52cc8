#include "stpchildprocess.h"

#include "ulkdiskspace.h"
#include "ulklog.h"
#include "ulkquitrequest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// Time for an installer asked to terminate to finish its step and go, and
// then for the kill to take effect.
constexpr int TerminateGraceMilliseconds = 5000;
constexpr int KillWaitMilliseconds = 5000;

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

void endChildProcess(QProcess &process)
{
    process.terminate();
    if (process.waitForFinished(TerminateGraceMilliseconds))
        return;
    process.kill();
    process.waitForFinished(KillWaitMilliseconds);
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

bool stpStartChildProcess(QProcess &process, const QString &program, const QStringList &arguments,
    const QString &workingDirectory)
{
    if (program.isEmpty())
        return false;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    // An installer that asks a question must not wait for an answer forever.
    process.setStandardInputFile(QProcess::nullDevice());
    // Ctrl-C at the terminal goes to its whole foreground group: in a session
    // of its own the installer is spared, and the wizard lets it end.
    process.setChildProcessModifier([] { ::setsid(); });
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
    runEventsUntilEnded(process);
    if (process.state() == QProcess::NotRunning)
        return true;
    ulkLogInstance()->error(
        QStringLiteral("%1: the application quits while the installer runs; it is ended")
            .arg(kind));
    endChildProcess(process);
    return false;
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
