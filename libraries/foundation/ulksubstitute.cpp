#include "ulksubstitute.h"

#include "ulkglobal.h"
#include "ulklocale.h"
#include "ulklog.h"
#include "ulkpluginbase.h"
#include "ulkxmlnode.h"
#include "ulkxmlpath.h"

#include <QRegularExpression>

namespace {

// Inserted values are scanned again, so a value that names itself, directly
// or through others, would be replaced forever. Placeholders still left after
// this many replacements stay as they are.
constexpr int ReplacementBudget = 1000;

// The names that may also be paths into the document.
constexpr char pathName[] = "[-_=.()a-zA-Z]+";

// The first filled value, else the first that exists: a value set to the
// empty text still removes its placeholder when no later source has a filled
// one.
QString preferFilled(const QString &first, const QString &second)
{
    if (!first.isEmpty())
        return first;
    if (!second.isEmpty() || first.isNull())
        return second;
    return first;
}

TUlkPluginBase *pluginParent(const QObject *object)
{
    return qobject_cast<TUlkPluginBase *>(object->parent());
}

template <typename Lookup>
QString substituteNames(const QString &text, const QRegularExpression &pattern, Lookup lookup)
{
    QString result = text;
    qsizetype from = 0;
    int budget = ReplacementBudget;
    for (;;) {
        const QRegularExpressionMatch match = pattern.match(result, from);
        if (!match.hasMatch())
            break;
        const QString value = lookup(match.captured(1));
        if (value.isNull()) {
            from = match.capturedEnd();
            continue;
        }
        if (budget-- == 0) {
            ulkLogInstance()->error(
                QStringLiteral("substitution stopped after %1 replacements at %2")
                    .arg(QString::number(ReplacementBudget), match.captured()));
            break;
        }
        from = match.capturedStart();
        result.replace(from, match.capturedLength(), value);
    }
    return result;
}

QString documentOrValue(
    const QString &name, TUlkXmlNode *node, const TUlkValueLookup &values, bool recurse)
{
    QString value;
    if (node && ulkIsNotNullXmlNode(node))
        value = ulkXmlSubstitution(name, node, recurse);
    if (value.isEmpty() && values)
        value = preferFilled(value, values(name));
    return value;
}

} // namespace

QString ulkParameter(const QString &name, TUlkPluginBase *object, bool recurse)
{
    if (!object)
        return ulkGlobalString(name);
    QString value = object->stringValue(name);
    if (!recurse)
        return value;
    for (TUlkPluginBase *owner = pluginParent(object); owner && value.isEmpty();
         owner = pluginParent(owner))
        value = preferFilled(value, owner->stringValue(name));
    if (!value.isEmpty())
        return value;
    return preferFilled(value, ulkGlobalString(name));
}

QString ulkSubstituteParameters(const QString &text, TUlkPluginBase *object, bool recurse)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{([-_a-zA-Z]+)\\}"));
    return substituteNames(text, placeholder,
        [object, recurse](const QString &name) { return ulkParameter(name, object, recurse); });
}

// Up the parents in a loop, since a document may nest deeper than the call
// stack reaches; the log reads as if each level had asked the next.
QString ulkXmlSubstitution(const QString &name, TUlkXmlNode *node, bool recurse)
{
    if (!node)
        node = ulkNullXmlNode();
    const QString code = ulkLocaleCode();
    QString value;
    int levels = 0;
    for (;;) {
        ulkLog(QStringLiteral("looking for substitution: %1").arg(name));
        ++levels;
        value = preferFilled(ulkXmlLocalizedText(node, name, code), node->attribute(name));
        TUlkXmlNode *parent = node->parent();
        if (!value.isNull() || !recurse || ulkIsNullXmlNode(parent))
            break;
        node = parent;
    }
    for (; levels > 0; --levels)
        ulkLog(QStringLiteral(" --- Found: %1").arg(value));
    return value;
}

QString ulkSubstitute(const QString &text, TUlkXmlNode *node, TUlkPluginBase *object, bool recurse)
{
    const TUlkValueLookup parameters
        = [object, recurse](const QString &name) { return ulkParameter(name, object, recurse); };
    return ulkSubstituteWith(text, node, object ? parameters : TUlkValueLookup(), recurse);
}

QString ulkSubstituteWith(
    const QString &text, TUlkXmlNode *node, const TUlkValueLookup &values, bool recurse)
{
    static const QRegularExpression placeholder(
        QStringLiteral("\\{(%1)\\}").arg(QLatin1String(pathName)));
    return substituteNames(text, placeholder, [node, &values, recurse](const QString &name) {
        return documentOrValue(name, node, values, recurse);
    });
}

QString ulkDropUnfilledNames(const QString &text)
{
    static const QRegularExpression leading(
        QStringLiteral("^(?:[ \\t]*\\{%1\\})+[ \\t]*").arg(QLatin1String(pathName)),
        QRegularExpression::MultilineOption);
    static const QRegularExpression inner(
        QStringLiteral("[ \\t]*\\{%1\\}").arg(QLatin1String(pathName)));
    return QString(text).remove(leading).remove(inner);
}

QString ulkXmlSubstitutedText(const QString &path, TUlkXmlNode *node, TUlkPluginBase *object)
{
    if (!node || ulkIsNullXmlNode(node))
        return QString();
    TUlkXmlNode *found = ulkXmlFind(node, path);
    if (ulkIsNullXmlNode(found))
        return QString();
    return ulkSubstitute(found->text(), found->parent(), object, true);
}
