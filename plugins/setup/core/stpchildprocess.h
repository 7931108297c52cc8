#ifndef STPCHILDPROCESS_H
#define STPCHILDPROCESS_H

#include <QString>
#include <QStringList>

class QProcess;

// Time for an installer's process asked to terminate to finish its step and
// go, and then for the kill to take effect.
constexpr int StpTerminateGraceMilliseconds = 5000;
constexpr int StpKillWaitMilliseconds = 5000;

// The program to start for an installer configured as the text given and
// located at the path given: the file there when it may be run (runnable,
// null when it may not), else the bare name along PATH when the text was a
// bare tool name. Null when nothing was located, and for a name with a
// directory part and no file: that one is never looked up along PATH.
QString stpInstallerProgram(
    const QString &configured, const QString &located, const QString &runnable);
// Logs, under the handler kind, the file the program given starts: the
// one found along PATH for a name without a directory. Nothing for none.
void stpLogInstallerProgram(const QString &kind, const QString &program);
// The absolute path of the installer's directory; null without an installer.
QString stpInstallerDirectory(const QString &installer);
// How a launch failure names the installer: the directory of the one
// located, or, where none was, the name the description gives.
QString stpLaunchedInstallerName(const QString &located, const QString &configured);

// Starts an installer without a shell, reading its standard input from the
// null device, in a session of its own, in the directory given (an empty one
// keeps ours). A program without a "/" is looked up along PATH. False when
// it could not be started.
bool stpStartChildProcess(QProcess &process, const QString &program, const QStringList &arguments,
    const QString &workingDirectory);

// Why a start of the program given failed, to follow the handler's own
// text: the program's path with the system's reason, and, for a program on
// a file system mounted noexec, that its directory is mounted so.
QString stpLaunchFailure(const QProcess &process, const QString &program);

// Keeps the application's events going until the child, just started, has
// ended, and then answers true. Should the program be asked to quit at once
// first, the child is ended, the log says so under the handler kind, and the
// answer is false, whatever the child's exit code. Either way nothing of the
// child's process group runs on: what is left is asked to terminate, killed
// after a grace period, and the child is reaped.
bool stpWaitForChildProcess(QProcess &process, const QString &kind);

// For a way out of the process that never returns to the wait (an exit()
// from within the events it keeps going): lets the child being waited for
// end by itself, then ends what is left of its process group. The log says
// which installer it was and how it ended. Nothing without such a child.
void stpEndWaitedChildProcess();

// The exit code of a child that ended by itself, -1 for one that was
// killed or has not ended; the log, under the handler kind, tells which.
int stpChildExitCode(const QProcess &process, const QString &kind);

// Why a child that was waited for did not succeed, for the log: its exit
// status, or that it was killed or has not ended; with ended false, that
// the wait cut it off because the program quits. Null for exit status 0.
QString stpChildFailure(const QProcess &process, bool ended);

#endif
