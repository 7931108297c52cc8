#ifndef STPRPMLISTEDFILES_H
#define STPRPMLISTEDFILES_H

#include <QString>
#include <QStringList>

// The names a file given to rpm makes it read further, found as rpm 4.18
// finds them.
struct SStpListedFiles
{
    // Whether rpm reads the file for names at all.
    bool lists = false;
    QStringList names;
    // Why the names cannot be told as rpm would tell them; null when they can.
    QString fault;
};

#endif
