/*
 * Every global accessor goes through one symbol table. String, integer and double getters fall
 * back to the settings store when the table has no fitting entry, and their setters write both the
 * table and the store. Lists travel as one escaped string, and objects, pointers and nested tables
 * live in the table only.
 */
#include "ulkglobal.h"

#include "ulksettings.h"
#include "ulkstringlistescape.h"
#include "ulksymboltable.h"

namespace {

// A function-local static is built on its first call, so callers that run during static
// initialization still find the table.
TUlkSymbolTable &globalTable()
{
    static TUlkSymbolTable table;
    return table;
}

} // namespace

QString ulkGlobalString(const QString &name)
{
    if (globalTable().contains(name))
        return globalTable().toString(name);
    return ulkReadSetting(name);
}

int ulkGlobalInt(const QString &name)
{
    // A name held as a string symbol, such as "42", is not converted here; the store is read
    // instead.
    if (globalTable().type(name) == SUlkSymbol::Integer)
        return globalTable().toInt(name);
    return ulkReadSetting(name).toInt(nullptr, 10);
}

double ulkGlobalDouble(const QString &name)
{
    if (globalTable().type(name) == SUlkSymbol::Double)
        return globalTable().toDouble(name);
    return ulkReadSetting(name).toDouble();
}

QStringList ulkGlobalStringList(const QString &name)
{
    return ulkUnescapeStringList(ulkGlobalString(name));
}

TUlkSymbolTable *ulkGlobalSymbolTable(const QString &name)
{
    return globalTable().table(name);
}

QObject *ulkGlobalObject(const QString &name)
{
    return globalTable().object(name);
}

void *ulkGlobalPointer(const QString &name)
{
    return globalTable().pointer(name);
}

void ulkSetGlobalString(const QString &name, const QString &value, bool persistent)
{
    globalTable().setString(name, value);
    ulkWriteSetting(name, value, persistent);
}

void ulkSetGlobalInt(const QString &name, int value, bool persistent)
{
    globalTable().setInt(name, value);
    ulkWriteSetting(name, QString::number(value), persistent);
}

void ulkSetGlobalDouble(const QString &name, double value, bool persistent)
{
    globalTable().setDouble(name, value);
    // This keeps six significant digits, so 3.14159265 is stored as "3.14159" while the table
    // keeps the full value.
    ulkWriteSetting(name, QString::number(value, 'g', 6), persistent);
}

void ulkSetGlobalStringList(const QString &name, const QStringList &list, bool persistent)
{
    // Escaping makes the list a single string symbol and a single stored setting.
    ulkSetGlobalString(name, ulkEscapeStringList(list), persistent);
}

void ulkSetGlobalObject(const QString &name, QObject *value)
{
    globalTable().setObject(name, value);
}

void ulkSetGlobalPointer(const QString &name, void *value)
{
    globalTable().setPointer(name, value);
}

void ulkSetGlobalSymbolTable(const QString &name, TUlkSymbolTable *value)
{
    globalTable().setTable(name, value);
}
