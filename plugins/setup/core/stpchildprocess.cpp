#include "stpchildprocess.h"

#include "ulklog.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

namespace {

// Time for an installer asked to terminate to finish its step and go, and
// then for the kill to take effect.
constexpr int TerminateGraceMilliseconds = 5000;
constexpr int KillWaitMilliseconds = 5000;

void runEventsUntilEnded(QProcess &process)
{
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&process, &loop] {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    loop.exec();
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
    process.start();
    return process.waitForStarted();
}

bool stpWaitForChildProcess(QProcess &process, const QString &kind)
{
    // Only the end of the child quits our loop; any other end of it means
    // the application quits, and every later loop would return at once.
    if (process.state() != QProcess::NotRunning)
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
    if (process.state() != QProcess::NotRunning) {
        ulkLogInstance()->error(QStringLiteral("%1: the installer has not ended").arg(kind));
        return -1;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        ulkLogInstance()->error(QStringLiteral("%1: the installer was killed").arg(kind));
        return -1;
    }
    ulkLog(QStringLiteral("%1: exit code %2").arg(kind, QString::number(process.exitCode())));
    return process.exitCode();
}
