#ifndef ULKSYSTEMHELPERS_H
#define ULKSYSTEMHELPERS_H

#include <QRect>
#include <QString>

// The processor architecture is not determined on this platform: the code
// is 0, its name a null string, and every list matches.
int ulkArchitectureCode();
QString ulkArchitectureName();
bool ulkArchitectureMatches(const QString &list);

// Sales regions: 1 "americas", 2 "emea", 3 "asia-pacific", -1 "beta".
QString ulkRegionName(int code);
int ulkRegionCode(const QString &name);

// The root of the file system, "/", which holds the system.
QString ulkSystemVolumePath();

// The program argument at the index, as given; a null string past the end.
QString ulkArgv(int index);

bool ulkSleep(int microseconds);

// The microsecond part of the current time of day.
int ulkMicroseconds();

// The primary screen's geometry; an empty rectangle without a screen.
QRect ulkScreenGeometry();

// Only logs the request and answers false: nothing is restarted.
bool ulkSystemRestart(const QString &message, unsigned long timeout);

// The application path found once at start, for those that may not search
// for it again.
QString ulkCachedAppPath();
void ulkSetCachedAppPath(const QString &path);

#endif
