#ifndef ULKSTRINGLISTESCAPE_H
#define ULKSTRINGLISTESCAPE_H

#include <QString>
#include <QStringList>

// A string list kept in one string: the elements joined with ":", each of
// ":", "!", "{" and "}" inside them written as "!{code}". Empty elements do
// not survive the round trip.
QString ulkEscapeStringList(const QStringList &list);
QStringList ulkUnescapeStringList(const QString &text);

#endif
