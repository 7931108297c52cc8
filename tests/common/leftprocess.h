#ifndef LEFTPROCESS_H
#define LEFTPROCESS_H

#include <QFile>
#include <QString>

#include <csignal>
#include <sys/types.h>

// Whether the process whose id an installer wrote into the file still runs
// (it is killed then, so that a failing test leaves nothing behind); false
// also when the file is missing or names no process id.
inline bool leftProcessRuns(const QString &pidFile)
{
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const pid_t left = file.readAll().trimmed().toInt();
    if (left <= 0 || ::kill(left, 0) != 0)
        return false;
    ::kill(left, SIGKILL);
    return true;
}

#endif
