/*
 * Reads a macro definition the way rpm's %define does: a name of C-locale name characters, an
 * optional "(options)" that is skipped to its ")" and only marks the macro parametric, then a body
 * that is the rest of the text, a braced block or the rest of the line. The reader returns the
 * parts, how many characters they take and, when rpm would refuse the definition, the reason.
 * stpRpmOptionDefinition puts a -D value into the "name body" form that the reader takes.
 */
#include "stprpmdefinition.h"

#include "stprpmcharacters.h"
#include "stprpmmacroform.h"
#include "stprpmreleasetables.h"

namespace {

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

qsizetype skipBlanks(const QString &text, qsizetype at)
{
    while (at < text.size() && stpRpmIsBlank(text[at]))
        ++at;
    return at;
}

// A body to the end of the line, the line end inside an open %{ or %( kept,
// a backslash dropped before the character it keeps; -1 when left open.
// rpm counts %[ too, but does not go past the line for it.
qsizetype readLineBody(const QString &text, qsizetype at, QString &body)
{
    // Depths of the open %{, %( and %[. Only the first two let the body run past a line end, but a
    // %[ still open at the end also fails the body.
    int braces = 0;
    int parentheses = 0;
    int brackets = 0;
    while (at < text.size() && (braces || parentheses || !isLineEnd(text[at]))) {
        const QChar c = text[at];
        const QChar next = at + 1 < text.size() ? text[at + 1] : QChar();
        // The backslash is skipped and the append below copies the character after it, so "\%"
        // gives a "%" that opens nothing.
        if (c == QLatin1Char('\\') && !next.isNull()) {
            ++at;
        } else if (c == QLatin1Char('%')) {
            // An opening after "%" is counted, and both characters are copied. "%%" is copied
            // whole, so the "{" of "%%{" opens nothing.
            if (next == QLatin1Char('{') || next == QLatin1Char('(') || next == QLatin1Char('[')
                || next == QLatin1Char('%')) {
                body += c;
                ++at;
                braces += next == QLatin1Char('{');
                parentheses += next == QLatin1Char('(');
                brackets += next == QLatin1Char('[');
            }
        } else {
            // A bare bracket only moves a depth that is already open, so nested braces inside
            // %{...} balance, while a "{" outside any %{ is plain text.
            braces += braces > 0 ? (c == QLatin1Char('{')) - (c == QLatin1Char('}')) : 0;
            parentheses += parentheses > 0 ? (c == QLatin1Char('(')) - (c == QLatin1Char(')')) : 0;
            brackets += brackets > 0 ? (c == QLatin1Char('[')) - (c == QLatin1Char(']')) : 0;
        }
        body += text[at];
        ++at;
    }
    if (braces || parentheses || brackets)
        return -1;
    // The line end itself is not consumed, and trailing blanks are dropped: "x y \t" gives "x y".
    while (!body.isEmpty() && (stpRpmIsBlank(body.back()) || isLineEnd(body.back())))
        body.chop(1);
    return at;
}

QString rejection(const SStpRpmDefinitionText &definition)
{
    const QString &name = definition.name;
    const QChar first = name.isEmpty() ? QChar() : name.front();
    const bool letter = (first >= QLatin1Char('a') && first <= QLatin1Char('z'))
        || (first >= QLatin1Char('A') && first <= QLatin1Char('Z'));
    // The first character must be an ASCII letter, or "_" with more after it, so an empty name,
    // "_" alone or "1x" is refused.
    if (!letter && !(first == QLatin1Char('_') && name.size() > 1))
        return QStringLiteral("\"%1\" is no name rpm takes").arg(name);
    if (stpRpmBuiltin(name))
        return QStringLiteral("%%1 is a built-in").arg(name);
    if (definition.body.isEmpty())
        return QStringLiteral("%%1 has no body").arg(name);
    return QString();
}

} // namespace

SStpRpmDefinitionText stpRpmReadDefinitionText(const QString &text, bool whole)
{
    SStpRpmDefinitionText definition;
    qsizetype at = skipBlanks(text, 0);
    const qsizetype nameStart = at;
    while (at < text.size() && stpRpmIsNameCharacter(text[at]))
        ++at;
    definition.name = text.mid(nameStart, at - nameStart);
    if (at < text.size() && text[at] == QLatin1Char('(')) {
        // The options between the parentheses are not checked; only a missing ")" is a fault.
        at = text.indexOf(QLatin1Char(')'), at);
        if (at < 0) {
            definition.fault = QStringLiteral("%%1 leaves its options open").arg(definition.name);
            return definition;
        }
        definition.parametric = true;
        ++at;
    }
    at = skipBlanks(text, at);
    if (whole) {
        definition.body = text.mid(at);
        at = text.size();
    } else if (at < text.size() && text[at] == QLatin1Char('{')) {
        const qsizetype close = stpRpmClosingBracket(text, at, QLatin1Char('{'), QLatin1Char('}'));
        // A negative index means the "{" is never closed. The braces are not part of the body.
        definition.body = close < 0 ? QString() : text.mid(at + 1, close - at - 1);
        at = close < 0 ? -1 : close + 1;
    } else {
        at = readLineBody(text, at, definition.body);
    }
    if (at < 0) {
        definition.fault = QStringLiteral("%%1 leaves its body open").arg(definition.name);
        return definition;
    }
    // Line ends after the body count in the length, so a caller that skips length characters
    // continues at the next line.
    while (at < text.size() && isLineEnd(text[at]))
        ++at;
    definition.length = at;
    definition.fault = rejection(definition);
    return definition;
}
QString stpRpmOptionDefinition(const QString &value)
{
    QString definition = value;
    // Dashes become underscores only up to the first white space, so the body keeps its own:
    // "%foo-bar a-b" gives "foo_bar a-b".
    for (qsizetype i = 0; i < definition.size() && !stpRpmIsSpace(definition[i]); ++i) {
        if (definition[i] == QLatin1Char('-'))
            definition[i] = QLatin1Char('_');
    }
    if (definition.startsWith(QLatin1Char('%')))
        definition.remove(0, 1);
    return definition;
}
