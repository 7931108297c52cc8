#ifndef STPRPMENVIRONMENT_H
#define STPRPMENVIRONMENT_H

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What rpm reads besides its command line: its environment, and the files
// it finds by itself. Whoever started the wizard chose its environment (sudo
// -E keeps a user's HOME), so rpm, running as root, gets one of root's own.

// The home of the user the wizard runs as, from the password database, with
// its links resolved, when nobody else can add a file to it; null, with the
// reason in fault, when not.
QString stpRpmOwnHome(QString &fault);

// The environment rpm runs with: of ours, only what rpm and its scriptlets
// need and no other user can point elsewhere; HOME the home given.
QProcessEnvironment stpRpmEnvironment(const QProcessEnvironment &ours, const QString &home);

// The files rpm reads by itself in that environment, as rpm names them:
// patterns it expands, "~" its HOME.
const QStringList &stpRpmOwnFiles();

#endif
