#ifndef STPRPMMACROFILE_H
#define STPRPMMACROFILE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// The definitions of a macro file as rpm 4.18 loads it, for --macros, --load
// and %{load:FILE} alike: each the text after the "%" a line begins with,
// blanks before it skipped; rpm takes it as a -D value, expanding nothing
// while it loads. rpm skips every other line, comments among them. To a
// line that begins so it joins the next while the line ends in a backslash
// (a blank line ends that) or leaves a %{, %( or %[ open. What rpm would
// read otherwise than it is read here comes with a fault: a NUL byte, a
// line, with its line feed and the lines joined before it, longer than rpm
// reads at once, a definition that is not UTF-8.
QStringList stpRpmMacroFileDefinitions(const QByteArray &content, QString &fault);

#endif
