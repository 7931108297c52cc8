/*
 * Keeps every body of each macro in two hashes keyed by macroKey, so all SOURCEn names share one
 * entry and all PATCHn names another. bodies lists the kept bodies before the others. add and
 * addKept skip a body the macro already has in either hash. undefine pops only from m_macros, so
 * kept bodies survive it.
 */
#include "stprpmmacrotable.h"

#include <QRegularExpression>

namespace {

QString macroKey(const QString &name)
{
    // Case sensitive and needs at least one digit: "SOURCE12" and "PATCH3" become "SOURCE#" and
    // "PATCH#", while "Source1" or "SOURCE" stay as written.
    static const QRegularExpression numbered(QStringLiteral("^(SOURCE|PATCH)[0-9]+$"));
    const QRegularExpressionMatch match = numbered.match(name);
    return match.hasMatch() ? match.captured(1) + QLatin1Char('#') : name;
}

} // namespace

bool TStpRpmMacroTable::contains(const QString &name) const
{
    return m_macros.contains(macroKey(name)) || m_kept.contains(macroKey(name));
}

QList<SStpRpmDefinition> TStpRpmMacroTable::bodies(const QString &name) const
{
    return m_kept.value(macroKey(name)) + m_macros.value(macroKey(name));
}

void TStpRpmMacroTable::add(const SStpRpmDefinition &definition)
{
    if (!bodies(definition.name).contains(definition))
        m_macros[macroKey(definition.name)].append(definition);
}

void TStpRpmMacroTable::addKept(const SStpRpmDefinition &definition)
{
    if (!bodies(definition.name).contains(definition))
        m_kept[macroKey(definition.name)].append(definition);
}

void TStpRpmMacroTable::undefine(const QString &name)
{
    // A name with no entry returns quietly; erasing an emptied entry lets contains turn false once
    // no kept body remains.
    const QString key = macroKey(name.startsWith(QLatin1Char('%')) ? name.mid(1) : name);
    const auto found = m_macros.find(key);
    if (found == m_macros.end())
        return;
    found->removeLast();
    if (found->isEmpty())
        m_macros.erase(found);
}

bool TStpRpmMacroTable::sameMacro(const QString &name, const QString &other)
{
    return macroKey(name) == macroKey(other);
}
