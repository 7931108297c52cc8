#include "ulksubstitute.h"

#include "ulkglobal.h"
#include "ulklog.h"
#include "ulkpluginbase.h"

#include <QRegularExpression>

namespace {

// Inserted values are scanned again, so a value that names itself, directly
// or through others, would be replaced forever. Placeholders still left after
// this many replacements stay as they are.
constexpr int ReplacementBudget = 1000;

// The later value when it is filled, else the earlier one when it exists: a
// value set to the empty text still removes its placeholder when nothing
// further along the lookup has a filled one.
QString preferFilled(const QString &earlier, const QString &later)
{
    if (!later.isEmpty() || earlier.isNull())
        return later;
    return earlier;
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
