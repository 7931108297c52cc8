/*
 * Picks a unit in steps of 1024, divides by it, truncates to a whole number, optionally groups its
 * digits, and places the number into that unit's text. The unit texts come from one of two
 * built-in tables or from setUnits. setFlags and setUnits keep m_flags and the text lists in
 * agreement, so setUnits can recognize a built-in table and set its flag. Long texts are
 * translated when they are chosen; short ones are fixed.
 */
#include "ulknumberformatter.h"

#include "ulklog.h"
#include "ulktexthelpers.h"

#include <cmath>

namespace {

constexpr int UnitCount = 5;
constexpr double UnitStep = 1024;

// The long texts read in the user's language; the short ones are the same in
// every language.
const char *const longPluralSources[UnitCount] = {
    QT_TRANSLATE_NOOP("TUlkNumberFormatter", "%1 bytes"),
    QT_TRANSLATE_NOOP("TUlkNumberFormatter", "%1 kilobytes"),
    QT_TRANSLATE_NOOP("TUlkNumberFormatter", "%1 megabytes"),
    QT_TRANSLATE_NOOP("TUlkNumberFormatter", "%1 gigabytes"),
    QT_TRANSLATE_NOOP("TUlkNumberFormatter", "%1 terabytes"),
};

const char *const longSingularSources[UnitCount] = {
    QT_TRANSLATE_NOOP("TUlkNumberFormatter", "%1 byte"),
    QT_TRANSLATE_NOOP("TUlkNumberFormatter", "%1 kilobyte"),
    QT_TRANSLATE_NOOP("TUlkNumberFormatter", "%1 megabyte"),
    QT_TRANSLATE_NOOP("TUlkNumberFormatter", "%1 gigabyte"),
    QT_TRANSLATE_NOOP("TUlkNumberFormatter", "%1 terabyte"),
};

// The result keeps the sources' order, index 0 for bytes up to 4 for terabytes, which matches the
// unit index from unitFor.
QStringList translated(const char *const (&sources)[UnitCount])
{
    QStringList texts;
    for (const char *source : sources)
        texts.append(TUlkNumberFormatter::tr(source));
    return texts;
}

QStringList longPlural()
{
    return translated(longPluralSources);
}

QStringList longSingular()
{
    return translated(longSingularSources);
}

const QStringList &shortPlural()
{
    static const QStringList texts { QStringLiteral("%1B"), QStringLiteral("%1KB"),
        QStringLiteral("%1MB"), QStringLiteral("%1GB"), QStringLiteral("%1TB") };
    return texts;
}

// Inserts the separator between groups of three digits from the right; a
// sign in front stays out of the groups.
QString grouped(const QString &digits, const QString &separator)
{
    const qsizetype start = digits.startsWith(QLatin1Char('-')) ? 1 : 0;
    QString text = digits;
    // For "-1234567", start is 1 and size is 8, so insertions at 5 and then 2 give "-1,234,567".
    // "123" and "-123" get none, since the first position is not past the start.
    for (qsizetype at = text.size() - 3; at > start; at -= 3)
        text.insert(at, separator);
    return text;
}

} // namespace

TUlkNumberFormatter::TUlkNumberFormatter(int flags, int unit)
    : m_unit(unit)
    , m_plural { QString() }
    , m_singular { QString() }
{
    setFlags(flags);
}

void TUlkNumberFormatter::setFlags(int flags)
{
    m_flags = flags;
    if (flags & ShortUnits) {
        // Short texts have no singular form, so the singular list is emptied and format always
        // picks the plural one.
        m_plural = shortPlural();
        m_singular.clear();
    } else if (flags & LongUnits) {
        m_plural = longPlural();
        m_singular = longSingular();
    }
}

int TUlkNumberFormatter::flags() const
{
    return m_flags;
}

void TUlkNumberFormatter::setUnits(const QStringList &plural, const QStringList &singular)
{
    m_plural = plural;
    m_singular = singular;
    // Only the separator bit survives here; a list matching neither table leaves m_flags as it
    // was.
    const int separator = m_flags & ThousandsSeparator;
    // The comparison uses the long texts in the language installed now, so lists translated under
    // another language do not match.
    if (plural == longPlural())
        m_flags = LongUnits | separator;
    else if (plural == shortPlural())
        m_flags = ShortUnits | separator;
}

QString TUlkNumberFormatter::format(double value) const
{
    // Infinity would otherwise read as the largest 64-bit number.
    if (!std::isfinite(value)) {
        ulkLog(QStringLiteral("Cannot format %1 as a number").arg(value));
        return QString();
    }
    const int unit = unitFor(value);
    // For 1536 with a free unit, the unit is 1 and 1536 / 1024 = 1.5, which truncates to 1, so the
    // singular "1 kilobyte" is chosen.
    const qint64 number = ulkTruncatedToInt64(value / std::pow(UnitStep, unit));
    const QStringList &texts = number < 2 && !m_singular.isEmpty() ? m_singular : m_plural;
    // value() gives a null string for an index past the list's end, as happens with a list shorter
    // than five.
    QString text = texts.value(unit);
    return text.replace(QLatin1String("%1"), numberText(number));
}

QString TUlkNumberFormatter::format(qint64 value) const
{
    return format(double(value));
}

QString TUlkNumberFormatter::format(int value) const
{
    return format(double(value));
}

QString TUlkNumberFormatter::format(const QString &text) const
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) {
        ulkLog(QStringLiteral("Cannot format %1 as a number").arg(text));
        return QString();
    }
    return format(value);
}

int TUlkNumberFormatter::unitFor(double value) const
{
    // A unit from 0 to 4 given to the constructor skips the search; -1 or any other value lets
    // each value pick its own unit.
    if (m_unit >= 0 && m_unit < UnitCount)
        return m_unit;
    for (int unit = UnitCount - 1; unit > 0; --unit) {
        // The test is strictly greater, so exactly 1024 stays in bytes and reads "1024 bytes";
        // values of 1 or below fall through to bytes.
        if (value > std::pow(UnitStep, unit))
            return unit;
    }
    return 0;
}

QString TUlkNumberFormatter::numberText(qint64 number) const
{
    const QString digits = QString::number(number);
    if (!(m_flags & ThousandsSeparator))
        return digits;
    // The separator is itself a translated text, so each language can supply its own.
    return grouped(digits, tr(",", "Thousands Separator"));
}
