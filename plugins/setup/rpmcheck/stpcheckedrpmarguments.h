#ifndef STPCHECKEDRPMARGUMENTS_H
#define STPCHECKEDRPMARGUMENTS_H

#include <QString>
#include <QStringList>

// The arguments rpm may run with. The command line is read as rpm reads it
// (stprpmcommandline.h), its values in the order rpm takes them, and each
// plain word and option value is judged as rpm takes it (stprpmjudge.h):
// running as root, what may name a file outside the work directory must
// pass the file rule, and so must what a file rpm reads lists in turn. rpm
// is given each in its place as judged: the absolute path checked, a
// relative one taken below the directory given; the matches of a wildcard;
// the names of a manifest. The files rpm reads by itself with the home given
// (stprpmenvironment.h) are judged first. What rpm reads by a name as
// written it finds from the directory it runs in. Answers false with the
// reason in fault when one is refused, or when rpm would stop reading the
// command line.
bool stpCheckedRpmArguments(const QStringList &arguments, const QString &directory,
    const QString &runsIn, const QString &home, QStringList &checked, QString &fault);

#endif
