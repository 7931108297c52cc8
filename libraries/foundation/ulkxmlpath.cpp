/*
 * Resolves dotted paths one part at a time, each part naming children with an optional filter, and
 * picks among the matches by their "platform" attribute. The text lookups build on the node found;
 * the localized one adds a per-locale child and a translation fallback.
 */
#include "ulkxmlpath.h"

#include "ulkdomfilter.h"
#include "ulktranslate.h"
#include "ulkxmlnode.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isPlatformChild(const TUlkXmlNode *node)
{
    return node->attribute(QStringLiteral("platform")) == QLatin1String("linux");
}

// The "linux" alternative among the matching children, else the first one
// without a platform; alternatives for other platforms are passed over.
TUlkXmlNode *preferredChild(TUlkXmlNode *node, const QString &name, const TUlkDomFilter &filter)
{
    TUlkXmlNode *fallback = ulkNullXmlNode();
    for (auto it = node->begin(name, filter); it != node->end(); it.next()) {
        TUlkXmlNode *candidate = it.current();
        // The first "linux" child wins at once, even after a fallback was seen.
        if (isPlatformChild(candidate))
            return candidate;
        // Nodes other than elements answer an empty attribute, so they count as having no
        // platform.
        if (candidate->attribute(QStringLiteral("platform")).isEmpty()
            && ulkIsNullXmlNode(fallback))
            fallback = candidate;
    }
    return fallback;
}

TUlkXmlNode *findPart(TUlkXmlNode *node, const QString &part)
{
    // Example: "component(name=docs)" gives the name "component" and the filter text "name=docs";
    // a part without parentheses is a plain name.
    static const QRegularExpression filtered(
        QStringLiteral("([-_\\w]+)\\(([^)]+)\\)"), QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = filtered.match(part);
    if (match.hasMatch())
        return preferredChild(node, match.captured(1), TUlkDomFilter(match.captured(2)));
    return preferredChild(node, part, ulkNoDomFilter);
}

} // namespace

TUlkXmlNode *ulkXmlFind(TUlkXmlNode *node, const QString &path)
{
    // Empty parts are dropped, so "a..b" walks like "a.b", and "." counts as an empty path.
    const QStringList parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (!node || parts.isEmpty())
        return ulkNullXmlNode();
    TUlkXmlNode *current = node;
    for (const QString &part : parts) {
        current = findPart(current, part);
        // The first missing level ends the walk with the null node.
        if (ulkIsNullXmlNode(current))
            break;
    }
    return current;
}

QString ulkXmlText(TUlkXmlNode *node, const QString &path)
{
    const TUlkXmlNode *found = ulkXmlFind(node, path);
    return ulkIsNullXmlNode(found) ? QString() : found->text();
}

QString ulkXmlLocalizedText(TUlkXmlNode *node, const QString &path, const QString &locale)
{
    TUlkXmlNode *found = ulkXmlFind(node, path);
    if (ulkIsNullXmlNode(found))
        return QString();
    // The filter takes the condition as a list entry, such as "locale=de".
    const TUlkDomFilter forLocale(QStringList { QStringLiteral("locale=") + locale });
    const TUlkXmlNode *localization
        = preferredChild(found, QStringLiteral("localization"), forLocale);
    if (ulkIsNotNullXmlNode(localization))
        return localization->text();
    QString context = found->attribute(QStringLiteral("i18n"));
    if (context.isEmpty())
        context = QStringLiteral("@default");
    // Without a localization child, the found node's text goes to ulkTranslate under its context.
    return ulkTranslate(context, found->text());
}
