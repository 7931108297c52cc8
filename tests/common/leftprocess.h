#ifndef LEFTPROCESS_H
#define LEFTPROCESS_H

#include <QFile>
#include <QString>

#include <csignal>
#include <sys/types.h>

// The process id an installer wrote into the file; 0 when the file is
// missing or names none.
inline pid_t writtenProcessId(const QString &pidFile)
{
    QFile file(pidFile);
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}

// Whether the process whose id an installer wrote into the file still runs
// (it is killed then, so that a failing test leaves nothing behind); false
// also when the file is missing or names no process id.
inline bool leftProcessRuns(const QString &pidFile)
{
    const pid_t left = writtenProcessId(pidFile);
    if (left <= 0 || ::kill(left, 0) != 0)
        return false;
    ::kill(left, SIGKILL);
    return true;
}

#endif
