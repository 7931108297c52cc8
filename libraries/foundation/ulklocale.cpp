/*
 * Works out the user's locale code once and keeps it until it is replaced. A "LANG" global
 * parameter wins; next comes an environment LANG of the "ll_CC" form. Otherwise the language
 * guessed from the environment is joined with the country from the toolkit's locale name, which is
 * "US" by default. Each step is logged.
 */
#include "ulklocale.h"

#include "ulkglobal.h"
#include "ulklog.h"

#include <QRegularExpression>

namespace {

QString &cachedCode()
{
    static QString code;
    return code;
}

// "de_DE.UTF-8" and "sr_RS@latin" name the same language and country as
// "de_DE" and "sr_RS"; only the character set or variant differs.
QString withoutCodesetAndModifier(const QString &name)
{
    // Cuts at the first "." or "@", so "sr_RS@latin" gives "sr_RS"; a name with neither comes back
    // whole.
    static const QRegularExpression suffix(QStringLiteral("[.@]"));
    const qsizetype end = name.indexOf(suffix);
    return end < 0 ? name : name.left(end);
}

QRegularExpressionMatch matchLanguageCountry(const QString &name)
{
    // The pattern is anchored, so "de_DE" matches and "de_DE_x" does not; with Unicode properties
    // \w takes letters, digits and underscore.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\w\\w)_(\\w\\w)")),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(name);
}

QString determineLocaleCode()
{
    QString language = withoutCodesetAndModifier(ulkToolkitLocaleName());
    QString country = QStringLiteral("US");
    const QRegularExpressionMatch toolkit = matchLanguageCountry(language);
    if (toolkit.hasMatch()) {
        language = toolkit.captured(1);
        country = toolkit.captured(2);
    }
    ulkLog(QStringLiteral("Lang, country from Qt: %1, %2").arg(language, country));

    const QString parameter = ulkGlobalString(QStringLiteral("LANG"));
    if (!parameter.isEmpty()) {
        ulkLog(QStringLiteral("Locale from CommandLine: %1").arg(parameter));
        return parameter;
    }

    const QString environment = withoutCodesetAndModifier(qEnvironmentVariable("LANG"));
    if (matchLanguageCountry(environment).hasMatch())
        return environment;
    if (environment.size() == 2) {
        ulkLog(QStringLiteral("Locale envvar looks like language-only :%1").arg(environment));
        language = environment;
    } else {
        ulkLog(QStringLiteral("I don't know what this LANG envvar means: %1").arg(environment));
    }
    // With LANG unset, the toolkit name is "C" and the environment is empty, so the language stays
    // "C" and the code is "C_US". With LANG "fr", the code is "fr_US".
    const QString code = QStringLiteral("%1_%2").arg(language.left(2), country);
    ulkLog(QStringLiteral("determined locale code: %1").arg(code));
    return code;
}

} // namespace

QString ulkLocaleCode()
{
    // An empty cache means not yet worked out. A worked-out code is never empty, because it is a
    // non-empty parameter, a matching name, or a text holding "_".
    if (cachedCode().isEmpty())
        cachedCode() = determineLocaleCode();
    return cachedCode();
}

void ulkSetLocaleCode(const QString &code)
{
    cachedCode() = code;
}

QString ulkToolkitLocaleName()
{
    const QString name = qEnvironmentVariable("LANG");
    return name.isEmpty() ? QStringLiteral("C") : name;
}
