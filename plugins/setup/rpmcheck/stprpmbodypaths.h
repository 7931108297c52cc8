#ifndef STPRPMBODYPATHS_H
#define STPRPMBODYPATHS_H

#include <QString>
#include <QStringList>

// The names of a macro's body as it stands, each of which rpm may read as
// a path: a word that holds a "/" or begins with "~", relative or not. A
// word begins at the body's start or after white space, ":" or "=", and
// runs to white space, a macro, or the brace that closes the "%{" it stands
// in; "%%" is a "%" of it. What follows an "=" in a word is a word too, and
// each element of one split at colons, since it may be a list.
QStringList stpRpmBodyPaths(const QString &body);

// The path in a home directory that a name beginning with "~" stands for
// where rpm expands it as the shell would: "~" alone or before "/" is the
// home given, the HOME rpm runs with, "~USER" the user's. Null when there is
// none.
QString stpRpmHomePath(const QString &name, const QString &home);

#endif
