#ifndef STPRPMPATHS_H
#define STPRPMPATHS_H

#include "ulkfiledescriptor.h"

#include <QString>
#include <QStringList>

// How rpm finds the files and directories it reads by a path, and what the
// file rule (ulkfiletrust.h) says of one. kind names the entry in a reason,
// as the inputs table calls it.

// rpm expands with the system's glob, braces and a leading "~" included,
// relative to the directory it runs in; a "~" without a user's name is the
// HOME rpm runs with, home, not ours. False when nothing matches.
bool stpRpmGlobbed(const QString &pattern, const QString &home, QStringList &matches);

// The checked path of a file or directory the rule passes, with it open;
// null, with the reason in fault, when not.
QString stpRpmTrustedPath(const QString &path, const QString &kind, bool directory,
    TUlkFileDescriptor &opened, QString &fault);

// What is not there passes when nobody but root can make it there: the
// checked path it would have; null, with the reason in fault, when not.
QString stpRpmMissingPath(const QString &path, const QString &kind, QString &fault);

#endif
