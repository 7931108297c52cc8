/*
 * Gives plugin objects a name, an own symbol table and values kept under the path
 * "paramName/name". Strings go to the own table and to the settings store. Integers, doubles and
 * lists go to a table that lasts for the run and to the global parameters. Their readers try the
 * own table first, then the run's table, then the global parameters.
 */
#include "ulkpluginbase.h"

#include "ulkglobal.h"
#include "ulksettings.h"
#include "ulkstringlistescape.h"

#include <QHash>

namespace {

// What the numeric and list setters wrote in this run, by full path. The
// global table descends at every "." and so cannot give back a path with a
// dot in the object's or the value's name.
QHash<QString, QString> &writtenValues()
{
    // A function-local static, built on first use and shared by every plugin object in the
    // process.
    static QHash<QString, QString> values;
    return values;
}

} // namespace

TUlkPluginBase::TUlkPluginBase(QObject *parent, const char *name)
    : QObject(parent)
{
    // A null name gives an empty object name, which pathName turns into "unnamed".
    setObjectName(QString::fromUtf8(name));
}

TUlkPluginBase::~TUlkPluginBase() = default;

QString TUlkPluginBase::paramName() const
{
    return pathName();
}

TUlkPluginManager *TUlkPluginBase::manager() const
{
    return nullptr;
}

TUlkMessageFactory TUlkPluginBase::createMessageFactory(
    TUlkXmlNode *node, const QString &context, int flags)
{
    return TUlkMessageFactory(this, node, context, flags, true);
}

QString TUlkPluginBase::pathName() const
{
    const QString name = objectName();
    return name.isEmpty() ? QStringLiteral("unnamed") : name;
}

void *TUlkPluginBase::pointerSymbol(const QString &name) const
{
    return m_symbols.pointer(name);
}

void TUlkPluginBase::setPointerSymbol(const QString &name, void *object)
{
    m_symbols.setPointer(name, object);
}

QObject *TUlkPluginBase::objectSymbol(const QString &name) const
{
    return m_symbols.object(name);
}

void TUlkPluginBase::setObjectSymbol(const QString &name, QObject *object)
{
    m_symbols.setObject(name, object);
}

TUlkSymbolTable *TUlkPluginBase::symbolTable(const QString &name) const
{
    return m_symbols.table(name);
}

void TUlkPluginBase::setSymbolTable(const QString &name, TUlkSymbolTable *table)
{
    m_symbols.setTable(name, table);
}

QString TUlkPluginBase::valuePath(const QString &name) const
{
    // For example an object whose paramName is "viewer" keeps "zoom" under "viewer/zoom".
    return QStringLiteral("%1/%2").arg(paramName(), name);
}

QString TUlkPluginBase::setting(const QString &key) const
{
    return ulkReadSetting(valuePath(key));
}

QString TUlkPluginBase::stringValue(const QString &name) const
{
    // This is a test for presence, not for type: any own symbol, whatever its type, is turned into
    // text and hides the store.
    if (m_symbols.contains(name))
        return m_symbols.toString(name);
    return setting(name);
}

QString TUlkPluginBase::writtenValue(const QString &name) const
{
    const QString path = valuePath(name);
    const auto written = writtenValues().constFind(path);
    // A value written in this run wins over the global parameters; they are asked only for paths
    // this run has not written.
    return written != writtenValues().cend() ? *written : ulkGlobalString(path);
}

void TUlkPluginBase::writeValue(const QString &name, const QString &text, bool persistent)
{
    const QString path = valuePath(name);
    // The run's copy is kept whatever persistent says, so a non-persistent value still reads back
    // in this run.
    writtenValues().insert(path, text);
    ulkSetGlobalString(path, text, persistent);
}

// The numeric and list setters leave the own table alone, so their readers
// look where those setters wrote; the store alone would miss every value that
// was not, or could not be, written persistently.
int TUlkPluginBase::intValue(const QString &name) const
{
    // Only an own Integer symbol counts here; an own string symbol of the same name is passed
    // over, although stringValue would return it.
    if (m_symbols.type(name) == SUlkSymbol::Integer)
        return m_symbols.toInt(name);
    // Base 10 with no ok flag: a missing value or text that is not a number reads as 0, and "08"
    // reads as 8.
    return writtenValue(name).toInt(nullptr, 10);
}

double TUlkPluginBase::doubleValue(const QString &name) const
{
    if (m_symbols.type(name) == SUlkSymbol::Double)
        return m_symbols.toDouble(name);
    // A missing or unreadable value reads as 0.0.
    return writtenValue(name).toDouble();
}

QStringList TUlkPluginBase::stringList(const QString &name) const
{
    // Any own symbol is read as escaped list text, so a plain string symbol "a:b" yields the two
    // elements a and b.
    const QString text = m_symbols.contains(name) ? m_symbols.toString(name) : writtenValue(name);
    return ulkUnescapeStringList(text);
}

void TUlkPluginBase::setString(const QString &name, const QString &value, bool persistent)
{
    // The own table is set first, so stringValue gives the new value even when persistent is false
    // and the store is left as it was.
    m_symbols.setString(name, value);
    ulkWriteSetting(valuePath(name), value, persistent);
}

void TUlkPluginBase::setInt(const QString &name, int value, bool persistent)
{
    writeValue(name, QString::number(value), persistent);
}

void TUlkPluginBase::setDouble(const QString &name, double value, bool persistent)
{
    // Six significant digits: 3.14159265 is kept as "3.14159" and reads back as that value.
    writeValue(name, QString::number(value, 'g', 6), persistent);
}

void TUlkPluginBase::setStringList(const QString &name, const QStringList &list, bool persistent)
{
    writeValue(name, ulkEscapeStringList(list), persistent);
}
