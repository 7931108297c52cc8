#ifndef STPRPMCHARACTERS_H
#define STPRPMCHARACTERS_H

#include <QChar>
#include <QString>

// The classes of characters rpm reads its texts by, as its own risspace,
// risblank and name test take them: bytes of the C locale, so no character
// above 127 is white space or part of a name. QRegularExpression's "\s",
// without Unicode properties asked for, is the same white space.

// A space, a tab, a line feed, a vertical tab, a form feed or a carriage
// return.
bool stpRpmIsSpace(QChar c);

// A space or a tab.
bool stpRpmIsBlank(QChar c);

// A letter of the C locale, a digit or an underscore.
bool stpRpmIsNameCharacter(QChar c);

// The text without the white space it begins and ends with.
QString stpRpmTrimmed(const QString &text);

#endif
