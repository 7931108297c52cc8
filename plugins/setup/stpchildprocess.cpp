/*
 * Helpers that find, start and wait for an installer child process and read its result.
 * stpInstallerProgram and stpInstallerDirectory give what stpStartChildProcess runs and where;
 * stpWaitForChildProcess must return before stpChildExitCode reads the outcome.
 */
#include "stpchildprocess.h"

#include "ulklog.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

QString stpInstallerProgram(const QString &configured, const QString &located)
{
    // A located path that is an existing file runs by its absolute path.
    const QFileInfo info(located);
    if (info.isFile())
        return info.absoluteFilePath();
    // A configured path that found no file gives nothing to run; a bare name such as "rpm" found
    // nowhere is left to the search path.
    if (configured.contains(QLatin1Char('/')))
        return QString();
    return info.fileName();
}

QString stpInstallerDirectory(const QString &installer)
{
    return installer.isEmpty() ? QString() : QFileInfo(installer).absolutePath();
}

bool stpStartChildProcess(QProcess &process, const QString &program, const QStringList &arguments,
    const QString &workingDirectory)
{
    // An empty program means nothing was found, so nothing is started.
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

void stpWaitForChildProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // A local event loop waits with no time limit while other events are still delivered.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // An error while the process still runs does not end the wait; only one that leaves it not
    // running does.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&process, &loop] {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    loop.exec();
}

int stpChildExitCode(const QProcess &process, const QString &kind)
{
    // After a crash or kill the exit code means nothing, so -1 stands for it.
    if (process.exitStatus() != QProcess::NormalExit) {
        ulkLogInstance()->error(QStringLiteral("%1: the installer was killed").arg(kind));
        return -1;
    }
    ulkLog(QStringLiteral("%1: exit code %2").arg(kind, QString::number(process.exitCode())));
    return process.exitCode();
}
