/*
 * Finds the macros rpm defines from one preamble line. A test on the raw line and its expansion
 * decides whether the line can matter. Each way the expansion spells it is then matched against
 * the tag pattern, and sources, patches and macro tags become definitions.
 */
#include "stprpmpreamble.h"

#include "stprpmcharacters.h"
#include "stprpmreleasetables.h"

#include <QRegularExpression>

#include <vector>

namespace {

const QRegularExpression &tagLine()
{
    // Captures the letters, the digits after them, and the text after the colon, skipping any
    // parenthesised qualifier. For example, "Source2(x) : a.tar" gives "Source", "2" and " a.tar".
    static const QRegularExpression line(
        QStringLiteral("^([A-Za-z]+)([0-9]*)[ \\t]*(?:\\([^)\\n]*\\))?[ \\t]*:([^\\n]*)"));
    return line;
}

bool isSourceTag(const QString &tag)
{
    return tag == QLatin1String("source") || tag == QLatin1String("patch");
}

bool namesMacroTag(const QString &line)
{
    const QRegularExpressionMatch match = tagLine().match(line);
    const QString tag = match.captured(1).toLower();
    return match.hasMatch() && (isSourceTag(tag) || stpRpmIsMacroTag(tag));
}

void appendTagMacros(const QString &tag, const QString &value, QList<SStpRpmDefinition> &macros)
{
    if (isSourceTag(tag)) {
        // rpm keeps the file's path below %{_sourcedir}; its end is what
        // counts here.
        macros.append({ tag.toUpper() + QLatin1Char('0'), QLatin1Char('/') + value, false, true });
        return;
    }
    macros.append({ tag, value, false, true });
    // Both spellings are kept, e.g. "version" and "VERSION".
    macros.append({ tag.toUpper(), value, false, true });
}

} // namespace

std::optional<QList<SStpRpmDefinition>> stpRpmTagMacros(
    const QString &line, const TStpRpmExpansion &expansion)
{
    QList<SStpRpmDefinition> macros;
    // A line that cannot matter gives an empty list, not nullopt.
    if (!namesMacroTag(line) && !expansion.givesPercent() && !expansion.beginsThroughExpansion())
        return macros;
    std::vector<TStpRpmExpansion::SWay> ways;
    // Failing to spell means more ways than are followed.
    if (!expansion.spell(true, ways))
        return std::nullopt;
    for (const TStpRpmExpansion::SWay &way : ways) {
        const QRegularExpressionMatch match = tagLine().match(way.text);
        const QString tag = match.captured(1).toLower();
        // rpm trims white space of the C locale only.
        const QString value = stpRpmTrimmed(match.captured(3));
        if (!match.hasMatch())
            continue;
        // A macro tag with digits, such as "Version2", is skipped, while a source or patch takes
        // any number.
        if (isSourceTag(tag) || (stpRpmIsMacroTag(tag) && match.capturedLength(2) == 0))
            appendTagMacros(tag, value, macros);
    }
    return macros;
}
