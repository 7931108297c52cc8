/*
 * Character tests and trimming using rpm's own classes, on UTF-16 units only: no other Unicode
 * white space or letters count.
 */
#include "stprpmcharacters.h"

bool stpRpmIsSpace(QChar c)
{
    // The range from tab to carriage return covers tab, newline, vertical tab, form feed and
    // carriage return.
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

bool stpRpmIsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool stpRpmIsNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

QString stpRpmTrimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && stpRpmIsSpace(text[start]))
        ++start;
    while (end > start && stpRpmIsSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}
