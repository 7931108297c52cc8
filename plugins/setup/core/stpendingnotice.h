#ifndef STPENDINGNOTICE_H
#define STPENDINGNOTICE_H

#include <QString>

#include <functional>

// Told which processes the end of the run is about to wait for, each time
// some are ended, so that the window can show what it waits for.
using TStpEndingNotice = std::function<void(const QString &processes)>;

#endif
