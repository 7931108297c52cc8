#ifndef ULKTEXTHELPERS_H
#define ULKTEXTHELPERS_H

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The value truncated toward zero and clamped to the 64-bit range; NaN is 0.
qint64 ulkTruncatedToInt64(double value);

// "%1 bytes" with the value truncated toward zero to a 64-bit integer.
QString ulkBytesText(double value);

// Flag 2 removes every white-space character, flag 1 trims and folds inner
// runs into one blank; flag 2 wins over flag 1. Without either flag the text
// is answered unchanged.
QString ulkCleanWhiteSpace(const QString &text, int flags);

// Replaces every ${NAME} by the environment variable NAME (unset reads as
// empty). References brought in by a value are expanded in turn.
QString ulkExpandEnvironment(const QString &text);

// Splits at blanks and tabs; double quotes group a word. There is no escape
// character and empty words are dropped.
QStringList ulkSplitCommandLine(const QString &text);

// Breaks lines at blanks so that they stay within the width where the words
// allow; a longer word stands alone on its line, uncut.
QString ulkWordWrap(const QString &text, unsigned width);

QByteArray ulkLocal8Bit(const QString &text);

// UTF-8 that is a piece of a text (a run of character data, a name, a line)
// decoded with a leading U+FEFF kept: there it is a zero-width no-break
// space, not a byte-order mark, which QString::fromUtf8 would drop. File
// names, arguments and the environment are UTF-8 to Qt too.
QString ulkDecodeUtf8Piece(QByteArrayView bytes);

#endif
