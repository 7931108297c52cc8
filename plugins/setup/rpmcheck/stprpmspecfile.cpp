/*
 * Splits a spec into the lines rpm reads before expansion and recognises %include directives in
 * them. stpRpmSpecLines feeds each physical line to one SStpRpmOpenLine, whose counters carry over
 * from line to line. It appends the gathered text as one entry only once no %{, %(, %[ or
 * backslash continuation is left open. stpRpmSpecInclude takes one such entry, and faults it when
 * it still holds a line feed.
 */
#include "stprpmspecfile.h"

#include <QRegularExpression>

void SStpRpmOpenLine::count(QStringView line)
{
    // Scans one character at a time; a backslash or a two-character macro opener also steps over
    // the character after it, so that character is not counted again.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        const QChar next = i + 1 < line.size() ? line[i + 1] : QChar();
        if (c == QLatin1Char('\\')) {
            // Only a backslash right before the line feed continues the line; any other escaped
            // character, such as the "%" of "\%{", is skipped and opens nothing.
            continued = continued || next == QLatin1Char('\n');
            // Stepping over the escaped line feed keeps the line-feed branch from clearing the
            // flag just set; a backslash that ends the text skips nothing.
            i += next.isNull() ? 0 : 1;
        } else if (c == QLatin1Char('\n')) {
            // An unescaped line feed ends any continuation from an earlier line.
            continued = false;
        } else if (c == QLatin1Char('%')) {
            // Each bool adds 0 or 1; "%%" is stepped over whole, so a doubled percent opens
            // nothing.
            braces += next == QLatin1Char('{');
            parentheses += next == QLatin1Char('(');
            brackets += next == QLatin1Char('[');
            i += next == QLatin1Char('{') || next == QLatin1Char('(') || next == QLatin1Char('[')
                    || next == QLatin1Char('%')
                ? 1
                : 0;
        } else {
            // A bare bracket counts only while a macro of its own kind is open, so plain "{" is
            // ignored but nesting is followed: "%{a{b}}" goes 1, 2, 1, 0.
            braces += braces > 0 ? (c == QLatin1Char('{')) - (c == QLatin1Char('}')) : 0;
            parentheses += parentheses > 0 ? (c == QLatin1Char('(')) - (c == QLatin1Char(')')) : 0;
            brackets += brackets > 0 ? (c == QLatin1Char('[')) - (c == QLatin1Char(']')) : 0;
        }
    }
}

SStpListedFiles stpRpmSpecLines(const QString &content)
{
    SStpListedFiles listed;
    listed.lists = true;
    QString pending;
    SStpRpmOpenLine open;
    for (qsizetype at = 0; at < content.size();) {
        const qsizetype lineFeed = content.indexOf(QLatin1Char('\n'), at);
        // A last line without a line feed runs to the end of the content.
        const qsizetype next = lineFeed < 0 ? content.size() : lineFeed + 1;
        const QStringView line = QStringView(content).mid(at, next - at);
        open.count(line);
        pending += line;
        at = next;
        // Example: "%{a\nb}\n" leaves braces at 1 after the first line, so the entry is listed
        // only after the second, as "%{a\nb}" with its inner line feed kept.
        if (!open.open()) {
            if (pending.endsWith(QLatin1Char('\n')))
                pending.chop(1);
            listed.names.append(pending);
            pending.clear();
        }
    }
    // Content that ends while still open is listed anyway, together with the fault.
    if (!pending.isEmpty()) {
        listed.names.append(pending.endsWith(QLatin1Char('\n')) ? pending.chopped(1) : pending);
        listed.fault = QStringLiteral("leaves its last line open, and rpm refuses it");
    }
    return listed;
}

SStpListedFiles stpRpmSpecInclude(const QString &line)
{
    // "." stops at a line feed, so on a joined line the name comes from the first physical line
    // only; "\S" trims trailing blanks.
    static const QRegularExpression include(QStringLiteral("^[ \\t]*%include[ \\t]+(.*\\S)"));
    const QRegularExpressionMatch directive = include.match(line);
    SStpListedFiles listed;
    // Without a match the capture is empty, so none of the branches below fires and nothing is
    // listed.
    listed.lists = directive.hasMatch();
    const QString name = directive.captured(1);
    // The macro test comes first, so a name with a macro is reported as such even on a joined
    // line.
    if (name.contains(QLatin1Char('%')))
        listed.fault = QStringLiteral("includes a file named by a macro, %1").arg(name);
    else if (listed.lists && line.contains(QLatin1Char('\n')))
        listed.fault = QStringLiteral("includes a file named on lines rpm joins, %1").arg(name);
    else if (listed.lists)
        listed.names.append(name);
    return listed;
}
