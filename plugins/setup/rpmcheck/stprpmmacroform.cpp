/*
 * Delimits each "%" form the way rpm's macro engine does. A second "%" makes an escape. An opening
 * bracket makes a bracketed form, ended by stpRpmClosingBracket. Anything else is an unbracketed
 * name, with its tests, an optional option dash and a trailing "*", "**" or "#". A name that fits
 * the plain pattern becomes a macro; any other is left unread for the caller to refuse.
 */
#include "stprpmmacroform.h"

#include "stprpmcharacters.h"

#include <QRegularExpression>

namespace {

// Consumes the run of "?" and "!" after the "%" or brace and answers where the name starts; each
// "!" flips negate, so "%!!?x" is a test without negation.
qsizetype readTests(const QString &text, qsizetype at, SStpRpmForm &form)
{
    for (; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('?'))
            form.test = true;
        else if (text[at] == QLatin1Char('!'))
            form.negate = !form.negate;
        else
            break;
    }
    return at;
}

// A name rpm can define, or one of the forms a parametric macro gives its
// arguments by: %1, %*, %**, %#, %-f, %-f*.
bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(
        QStringLiteral("^(?:[A-Za-z0-9_]+|-[A-Za-z0-9_]*\\*?|\\*\\*?|#)$"));
    return plain.match(name).hasMatch();
}

SStpRpmForm readBracketed(const QString &text, SStpRpmForm form)
{
    const QChar opening = text[form.start + 1];
    const QChar closing = opening == QLatin1Char('(') ? QLatin1Char(')')
        : opening == QLatin1Char('[')                 ? QLatin1Char(']')
                                                      : QLatin1Char('}');
    // Example: in "%{a{b}c}" the search from index 1 counts two openings and two closings and
    // answers 7, so end is 8.
    const qsizetype close = stpRpmClosingBracket(text, form.start + 1, opening, closing);
    if (close < 0) {
        form.kind = EStpRpmForm::Unclosed;
        form.name = QLatin1Char('%') + opening;
        form.end = text.size();
        return form;
    }
    form.end = close + 1;
    if (opening != QLatin1Char('{')) {
        form.kind = opening == QLatin1Char('(') ? EStpRpmForm::Shell : EStpRpmForm::Expression;
        return form;
    }
    form.braced = true;
    const qsizetype nameStart = readTests(text, form.start + 2, form);
    qsizetype at = nameStart;
    // The name stops at the first space or colon: "%{?x:y}" gives test set, name "x", colon
    // arguments and argument text "y".
    while (at < close && text[at] != QLatin1Char(' ') && text[at] != QLatin1Char(':'))
        ++at;
    form.name = text.mid(nameStart, at - nameStart);
    if (at < close) {
        form.arguments
            = text[at] == QLatin1Char(':') ? EStpRpmArguments::Colon : EStpRpmArguments::Space;
        form.argumentText = text.mid(at + 1, close - at - 1);
    }
    form.kind = isPlainName(form.name) ? EStpRpmForm::Macro : EStpRpmForm::Unread;
    return form;
}

SStpRpmForm readUnbracketed(const QString &text, SStpRpmForm form)
{
    const qsizetype nameStart = readTests(text, form.start + 1, form);
    qsizetype at = nameStart;
    if (at < text.size() && text[at] == QLatin1Char('-'))
        ++at;
    while (at < text.size() && stpRpmIsNameCharacter(text[at]))
        ++at;
    // "**" is checked before a single "*" so that %** keeps both stars.
    if (QStringView(text).mid(at, 2) == u"**")
        at += 2;
    else if (at < text.size() && (text[at] == QLatin1Char('*') || text[at] == QLatin1Char('#')))
        ++at;
    form.name = text.mid(nameStart, at - nameStart);
    form.end = at;
    // An empty name has two cases: a bare "%", say before a space, spans one character and is
    // copied, while tests with no name after them, as in "%?", are unread.
    if (form.name.isEmpty()) {
        // rpm copies a "%" that starts no name, and drops a "?" or "!" after it.
        form.kind = nameStart == form.start + 1 ? EStpRpmForm::Copied : EStpRpmForm::Unread;
        form.end = form.kind == EStpRpmForm::Copied ? form.start + 1 : at;
        return form;
    }
    form.kind = isPlainName(form.name) ? EStpRpmForm::Macro : EStpRpmForm::Unread;
    // A blank after the name hands the macro the rest of the line, the blank included, while end
    // stays after the name. A backslash just before the line feed moves afterArguments past that
    // line feed.
    if (at < text.size() && stpRpmIsBlank(text[at])) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
        if (lineEnd < 0)
            lineEnd = text.size();
        form.arguments = EStpRpmArguments::Line;
        form.argumentText = text.mid(at, lineEnd - at);
        const bool escaped = lineEnd < text.size() && text[lineEnd - 1] == QLatin1Char('\\');
        form.afterArguments = escaped ? lineEnd + 1 : lineEnd;
    }
    return form;
}

} // namespace

SStpRpmForm stpRpmDelimitForm(const QString &text, qsizetype at)
{
    SStpRpmForm form;
    form.start = at;
    form.end = at + 1;
    // A "%" that ends the text stays a one-character copied form.
    if (at + 1 >= text.size())
        return form;
    const QChar next = text[at + 1];
    if (next == QLatin1Char('%')) {
        form.kind = EStpRpmForm::Escape;
        form.end = at + 2;
        return form;
    }
    if (next == QLatin1Char('(') || next == QLatin1Char('[') || next == QLatin1Char('{'))
        return readBracketed(text, form);
    return readUnbracketed(text, form);
}

QString stpRpmFormExcerpt(const QString &text, const SStpRpmForm &form)
{
    constexpr qsizetype Shown = 60;
    const QString written = text.mid(form.start, form.end - form.start);
    return written.size() > Shown ? written.left(Shown) + QStringLiteral("...") : written;
}

bool stpRpmIsArgumentForm(const QString &name)
{
    // Unlike isPlainName, this also accepts digits alone and a dash followed by anything.
    static const QRegularExpression argument(QStringLiteral("^(?:[0-9]+|-.*|\\*\\*?|#)$"));
    return argument.match(name).hasMatch();
}

qsizetype stpRpmClosingBracket(const QString &text, qsizetype open, QChar opening, QChar closing)
{
    int level = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash skips the character after it, so an escaped bracket is not counted.
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == closing) {
            if (--level <= 0)
                return i;
        } else if (c == opening) {
            ++level;
        }
    }
    return -1;
}
