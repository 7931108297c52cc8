#ifndef STPDESCENDANTS_H
#define STPDESCENDANTS_H

#include "stpendingnotice.h"

#include <QString>

#include <sys/types.h>

#include <vector>

// Ends the processes below this one that still run from the directory or
// hold it: their working directory, program, root, an open descriptor or a
// mapped file lies in it. They came to the wizard as the subreaper of
// installers that left them running outside their process group, and must
// not outlive the files they use, nor find another user's files at the
// same path once it is made anew. Each is asked to terminate and, after
// the grace, killed, as an installer's group is; the log names them. Other
// processes, a daemon started from an installed path among them, are left
// alone.
void stpEndDescendantsUsing(const QString &directory, const TStpEndingNotice &notice = {});

// A process below this one, with the name the system gives it.
struct SStpProcess
{
    pid_t pid;
    QString name;
};

// The processes below this one that still run, whatever they use. One that
// has ended and waits to be reaped runs no more.
std::vector<SStpProcess> stpRunningDescendants();

// As the log names them: "PID (NAME), ...".
QString stpProcessNames(const std::vector<SStpProcess> &processes);

// Reaps those below this one that have ended and came to it as their
// subreaper; the others their own parents reap.
void stpReapEndedDescendants();

#endif
