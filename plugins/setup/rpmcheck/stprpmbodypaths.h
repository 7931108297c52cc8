#ifndef STPRPMBODYPATHS_H
#define STPRPMBODYPATHS_H

#include <QString>
#include <QStringList>

// The absolute paths of a macro's body as it stands, each of which rpm may
// read: each begins with "/" at the body's start or after white space, ":"
// or "=", and runs to white space, a macro, or the brace that closes the
// "%{" it stands in; "%%" is a "%" of the path. One with a colon may be a
// list, so each element of it that begins with "/" is a path besides.
QStringList stpRpmBodyPaths(const QString &body);

#endif
