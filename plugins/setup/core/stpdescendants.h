#ifndef STPDESCENDANTS_H
#define STPDESCENDANTS_H

#include <QString>

#include <functional>

// Ends the processes below this one that still run from the directory or
// hold it: their working directory, program, root, an open descriptor or a
// mapped file lies in it. They came to the wizard as the subreaper of
// installers that left them running outside their process group, and must
// not outlive the files they use, nor find another user's files at the
// same path once it is made anew. Each is asked to terminate and, after
// the grace, killed, as an installer's group is; the log names them. Other
// processes, a daemon started from an installed path among them, are left
// alone.
void stpEndDescendantsUsing(const QString &directory);

// The processes below this one that still run, whatever they use, as the
// log names them: "PID (NAME), ..."; empty when none does. Those that ended
// and came to us unreaped are reaped first.
QString stpRunningDescendants();

// Told which processes are about to be waited for, each time some are
// ended, so that the window can show what it waits for; none by default.
void stpSetEndingNotice(std::function<void(const QString &processes)> notice);

#endif
