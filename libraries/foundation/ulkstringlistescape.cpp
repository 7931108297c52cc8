#include "ulkstringlistescape.h"

#include <QRegularExpression>

namespace {

QString escapeElement(const QString &element)
{
    QString result;
    result.reserve(element.size());
    for (const QChar c : element) {
        if (c == QLatin1Char(':') || c == QLatin1Char('!') || c == QLatin1Char('{')
            || c == QLatin1Char('}'))
            result += QStringLiteral("!{%1}").arg(uint(c.unicode()));
        else
            result += c;
    }
    return result;
}

// One pass from left to right, so a replaced character never starts another
// sequence. A code of 0 or beyond 16 bits stays as written rather than
// becoming a NUL that would cut a path short.
QString unescapeElement(const QString &piece)
{
    static const QRegularExpression sequence(QStringLiteral("!\\{([0-9]+)\\}"));
    QString result;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &match : sequence.globalMatch(piece)) {
        bool ok = false;
        const uint code = match.captured(1).toUInt(&ok);
        if (!ok || code == 0 || code > 0xffff)
            continue;
        result += QStringView(piece).mid(done, match.capturedStart() - done);
        result += QChar(char16_t(code));
        done = match.capturedEnd();
    }
    result += QStringView(piece).mid(done);
    return result;
}

} // namespace

QString ulkEscapeStringList(const QStringList &list)
{
    QStringList escaped;
    escaped.reserve(list.size());
    for (const QString &element : list)
        escaped.append(escapeElement(element));
    return escaped.join(QLatin1Char(':'));
}

QStringList ulkUnescapeStringList(const QString &text)
{
    QStringList result;
    for (const QString &piece : text.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        result.append(unescapeElement(piece));
    return result;
}
