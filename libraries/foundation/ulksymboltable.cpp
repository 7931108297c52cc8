#include "ulksymboltable.h"

// Where a name leads: the nested table holding its last part (null when that
// is this table), the last part, and its symbol. A name that leads nowhere
// has neither table nor symbol.
struct TUlkSymbolTable::Resolution
{
    TUlkSymbolTable *nested = nullptr;
    QString key;
    const SUlkSymbol *symbol = nullptr;
};

TUlkSymbolTable::TUlkSymbolTable() = default;

TUlkSymbolTable::TUlkSymbolTable(const TUlkSymbolTable &other)
    : m_symbols(other.m_symbols)
{ }

// Members die with their owner whatever their count says.
TUlkSymbolTable::~TUlkSymbolTable() = default;

TUlkSymbolTable::Resolution TUlkSymbolTable::resolve(const QString &name) const
{
    const QStringList parts = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const SUlkSymbol *symbol = find(parts.first());
    if (!symbol)
        return {};
    TUlkSymbolTable *nested = nullptr;
    qsizetype index = 0;
    const qsizetype last = parts.size() - 1;
    while (index < last && symbol->table()) {
        nested = symbol->table();
        symbol = nested->find(parts.at(++index));
        if (!symbol)
            return index == last ? Resolution { nested, parts.at(index), nullptr } : Resolution {};
    }
    if (index < last)
        return {};
    return { nested, parts.at(index), symbol };
}

const SUlkSymbol *TUlkSymbolTable::find(const QString &key) const
{
    const auto it = m_symbols.find(key);
    return it == m_symbols.end() ? nullptr : &it->second;
}

const SUlkSymbol &TUlkSymbolTable::symbol(const QString &name) const
{
    static const SUlkSymbol absent;
    const Resolution found = resolve(name);
    return found.symbol ? *found.symbol : absent;
}

void TUlkSymbolTable::store(const QString &name, SUlkSymbol symbol)
{
    const Resolution found = resolve(name);
    if (found.nested && found.nested != this) {
        found.nested->store(found.key, std::move(symbol));
        return;
    }
    if (!found.symbol) {
        m_symbols.insert_or_assign(name, std::move(symbol));
        return;
    }
    // A name read through extra dots (".a.") replaces what it reads instead of
    // hiding it under an unreadable key. The new symbol already holds its
    // reference, so storing a table again under its own name keeps it alive.
    m_symbols.insert_or_assign(found.key, std::move(symbol));
}

int TUlkSymbolTable::type(const QString &name) const
{
    return symbol(name).type();
}

bool TUlkSymbolTable::contains(const QString &name) const
{
    return resolve(name).symbol != nullptr;
}

QString TUlkSymbolTable::toString(const QString &name) const
{
    return symbol(name).toString();
}

int TUlkSymbolTable::toInt(const QString &name) const
{
    return symbol(name).toInt();
}

double TUlkSymbolTable::toDouble(const QString &name) const
{
    return symbol(name).toDouble();
}

bool TUlkSymbolTable::toBool(const QString &name) const
{
    return symbol(name).toBool();
}

TUlkSymbolTable *TUlkSymbolTable::table(const QString &name) const
{
    return symbol(name).table();
}

QObject *TUlkSymbolTable::object(const QString &name) const
{
    return symbol(name).object();
}

void *TUlkSymbolTable::pointer(const QString &name) const
{
    return symbol(name).pointer();
}

void TUlkSymbolTable::setNull(const QString &name)
{
    store(name, SUlkSymbol::none());
}

void TUlkSymbolTable::setBool(const QString &name, bool value)
{
    store(name, SUlkSymbol(value));
}

void TUlkSymbolTable::setInt(const QString &name, int value)
{
    store(name, SUlkSymbol(value));
}

void TUlkSymbolTable::setDouble(const QString &name, double value)
{
    store(name, SUlkSymbol(value));
}

void TUlkSymbolTable::setObject(const QString &name, QObject *value)
{
    store(name, SUlkSymbol(value));
}

void TUlkSymbolTable::setPointer(const QString &name, void *value)
{
    store(name, SUlkSymbol(value));
}

void TUlkSymbolTable::setString(const QString &name, const QString &value)
{
    store(name, SUlkSymbol(value));
}

void TUlkSymbolTable::setString(const QString &name, const char *value)
{
    store(name, SUlkSymbol(QString::fromUtf8(value)));
}

void TUlkSymbolTable::setTable(const QString &name, TUlkSymbolTable *value)
{
    store(name, SUlkSymbol(value));
}

void TUlkSymbolTable::remove(const QString &name)
{
    const Resolution found = resolve(name);
    if (!found.symbol)
        return;
    TUlkSymbolTable *holder = found.nested ? found.nested : this;
    holder->m_symbols.erase(found.key);
}

void TUlkSymbolTable::clear()
{
    m_symbols.clear();
}

// The copy is complete before the old symbols go, so the source may be this
// table or one of its own nested tables.
TUlkSymbolTable &TUlkSymbolTable::assign(const TUlkSymbolTable &other)
{
    std::map<QString, SUlkSymbol> copy = other.m_symbols;
    m_symbols.swap(copy);
    return *this;
}

QStringList TUlkSymbolTable::keys() const
{
    QStringList result;
    for (const auto &entry : m_symbols)
        result.append(entry.first);
    return result;
}

void TUlkSymbolTable::addRef()
{
    ++m_refCount;
}

void TUlkSymbolTable::release()
{
    if (m_refCount-- == 1)
        delete this;
}

int TUlkSymbolTable::refCount() const
{
    return m_refCount;
}
