#include "stprpmrcfile.h"

#include "ulktexthelpers.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

// Measured with rpm 4.18 (--showrc, %{macrobody:...}): a line is a keyword,
// ended by white space or a colon, the colon and a value. rpm compares the
// keywords of its options without regard to case, those of its tables as
// written; both are compared so here. rpm reads no "macrofiles:" any more,
// and refuses a "provides:".

namespace {

enum class EValue {
    // The first word is a file rpm reads as an rc file.
    Include,
    // The first word is an architecture, and the rest of the line, blanks
    // after it included, the macro's body for it. rpm keeps that of the
    // architecture it runs for; every one is taken here.
    ArchitectureValue,
    // The word after the first, which ends at white space or a colon, is a
    // name rpm keeps in lower case as the macro's body where it matches
    // the machine, as the canonical or translated name of its architecture
    // or system. rpm joins the two with "-" as _target.
    Name
};

struct SKeyword
{
    const char *keyword;
    const char *macro;
    EValue value;
};

const SKeyword keywords[] = {
    { "include", nullptr, EValue::Include },
    { "optflags", "optflags", EValue::ArchitectureValue },
    { "arch_canon", "_target_cpu", EValue::Name },
    { "buildarchtranslate", "_target_cpu", EValue::Name },
    { "os_canon", "_target_os", EValue::Name },
    { "buildostranslate", "_target_os", EValue::Name },
};

const SKeyword *findKeyword(const QString &keyword)
{
    const auto found
        = std::find_if(std::begin(keywords), std::end(keywords), [&keyword](const SKeyword &row) {
              return keyword.compare(QLatin1String(row.keyword), Qt::CaseInsensitive) == 0;
          });
    return found == std::end(keywords) ? nullptr : found;
}

// rpm's lower case is that of the C locale.
QString lowerCase(QString text)
{
    for (QChar &c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

} // namespace

SStpRpmRcLine stpRpmReadRcLine(const QString &line)
{
    // "\s" is the C locale's white space, as rpm's.
    static const QRegularExpression keywordLine(QStringLiteral("^\\s*([^\\s:]+)\\s*:\\s*(.*)$"));
    static const QRegularExpression firstWord(QStringLiteral("^(\\S+)\\s*(.*)$"));
    static const QRegularExpression nameWord(QStringLiteral("^[^\\s:]+:?\\s*(\\S+)"));
    SStpRpmRcLine read;
    const QRegularExpressionMatch match = keywordLine.match(line);
    const SKeyword *keyword = match.hasMatch() ? findKeyword(match.captured(1)) : nullptr;
    if (!keyword)
        return read;
    const QString value = match.captured(2);
    const QString macro = QLatin1String(keyword->macro);
    const QRegularExpressionMatch first = firstWord.match(value);
    const QRegularExpressionMatch name = nameWord.match(value);
    switch (keyword->value) {
    case EValue::Include:
        if (first.hasMatch())
            read.include = first.captured(1);
        break;
    case EValue::ArchitectureValue:
        if (first.hasMatch() && first.capturedLength(2) > 0)
            read.macros.append({ macro, first.captured(2), false, false });
        break;
    case EValue::Name:
        if (name.hasMatch())
            read.macros.append({ macro, lowerCase(name.captured(1)), false, false });
        break;
    }
    return read;
}

SStpListedFiles stpRpmRcLines(const QByteArray &content)
{
    SStpListedFiles listed;
    listed.lists = true;
    for (const QByteArray &bytes : content.split('\n')) {
        const QString line = ulkDecodeUtf8Piece(bytes);
        const SStpRpmRcLine read = stpRpmReadRcLine(line);
        if (read.include.isNull() && read.macros.isEmpty())
            continue;
        if (line.toUtf8() != bytes) {
            listed.names.clear();
            listed.fault = QStringLiteral("has a line that is not UTF-8");
            return listed;
        }
        listed.names.append(line);
    }
    return listed;
}
