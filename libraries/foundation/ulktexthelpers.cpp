/*
 * Text utilities for byte counts, white-space cleanup, environment expansion, command-line
 * splitting, word wrapping and UTF-8 decoding. The splitter and the wrapper are single passes over
 * the characters: the splitter is a three-state machine collecting words, and the wrapper keeps
 * the current column and a pending word, deciding at each blank whether that word still fits on
 * the line.
 */
#include "ulktexthelpers.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QtGlobal>

#include <cmath>
#include <limits>

namespace {

// A variable whose value refers to itself would otherwise be expanded
// forever; references left after this many replacements stay as they are.
constexpr int ExpansionBudget = 256;

constexpr int RemoveWhiteSpace = 2;
constexpr int SimplifyWhiteSpace = 1;

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

void appendWord(QStringList &words, QString &word)
{
    if (!word.isEmpty())
        words.append(word);
    word.clear();
}

bool endsLine(QChar c)
{
    switch (c.category()) {
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
        return true;
    default:
        return false;
    }
}

} // namespace

qint64 ulkTruncatedToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // A double at or beyond 2^63 in size has no qint64 value; -2^63 itself is exactly the minimum,
    // so the lower clamp still gives the right answer.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

QString ulkBytesText(double value)
{
    return QStringLiteral("%1 bytes").arg(ulkTruncatedToInt64(value));
}

QString ulkCleanWhiteSpace(const QString &text, int flags)
{
    if (flags & RemoveWhiteSpace) {
        QString result = text;
        result.removeIf([](QChar c) { return c.isSpace(); });
        return result;
    }
    if (flags & SimplifyWhiteSpace)
        return text.simplified();
    return text;
}

QString ulkExpandEnvironment(const QString &text)
{
    static const QRegularExpression reference(
        QStringLiteral("\\$\\{(\\w+)\\}"), QRegularExpression::UseUnicodePropertiesOption);
    QString result = text;
    qsizetype from = 0;
    for (int budget = ExpansionBudget; budget > 0; --budget) {
        const QRegularExpressionMatch match = reference.match(result, from);
        if (!match.hasMatch())
            break;
        const QString value
            = ulkDecodeUtf8Piece(qgetenv(match.captured(1).toLocal8Bit().constData()));
        // The search resumes where the value was put in, so references inside it are expanded too:
        // with A set to "${B}" and B to "x", "${A}" becomes "${B}" and then "x".
        from = match.capturedStart();
        result.replace(from, match.capturedLength(), value);
    }
    return result;
}

QStringList ulkSplitCommandLine(const QString &text)
{
    enum class State { BetweenWords, PlainWord, QuotedWord };
    const QChar quote = QLatin1Char('"');
    QStringList words;
    QString word;
    State state = State::BetweenWords;
    for (const QChar c : text) {
        switch (state) {
        case State::BetweenWords:
            // A quote opens a grouped word only between words; inside a plain word it is kept as a
            // character, so a"b stays a"b.
            if (c == quote)
                state = State::QuotedWord;
            else if (!isBlank(c)) {
                word = c;
                state = State::PlainWord;
            }
            break;
        case State::PlainWord:
            if (isBlank(c)) {
                appendWord(words, word);
                state = State::BetweenWords;
            } else
                word += c;
            break;
        case State::QuotedWord:
            if (c == quote) {
                // An empty quoted word such as "" is dropped by appendWord; text right after the
                // closing quote starts a new word.
                appendWord(words, word);
                state = State::BetweenWords;
            } else
                word += c;
            break;
        }
    }
    // Flushes a word still open at the end, including one whose closing quote never came.
    appendWord(words, word);
    return words;
}

QString ulkWordWrap(const QString &text, unsigned width)
{
    const QChar lineFeed = QLatin1Char('\n');
    QString result;
    QString word;
    qsizetype column = 0;
    for (const QChar c : text) {
        if (c.category() == QChar::Separator_Space) {
            // column counts the characters already on the line, each placed word with its
            // following blank; with width 10, "aaaa bbbb " fills it to 10, so the next word goes
            // to a new line.
            if (column + word.size() < qsizetype(width))
                column += word.size() + 1;
            else {
                // A long first word would otherwise leave an empty line above it.
                if (column > 0)
                    result += lineFeed;
                column = word.size() + 1;
            }
            result += word;
            result += c;
            word.clear();
        } else if (endsLine(c)) {
            result += word;
            result += lineFeed;
            word.clear();
            column = 0;
        } else
            word += c;
    }
    if (word.isEmpty())
        return result;
    if (column > 0 && column + word.size() >= qsizetype(width))
        result += lineFeed;
    return result + word;
}

QByteArray ulkLocal8Bit(const QString &text)
{
    return text.toLocal8Bit();
}

QString ulkDecodeUtf8Piece(QByteArrayView bytes)
{
    QStringDecoder toUtf16(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return toUtf16(bytes);
}
