#include "ulksymbol.h"

#include "ulksymboltable.h"

#include <QObject>

#include <climits>
#include <cmath>

namespace {

// Converting a double outside the int range is undefined behaviour in C++.
int clampToInt(double value)
{
    // NaN has no integer reading and gives 0; 3e9 clamps to INT_MAX, -3e9 to INT_MIN, and 2.7
    // truncates to 2.
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX) + 1.0)
        return INT_MAX;
    if (value <= double(INT_MIN) - 1.0)
        return INT_MIN;
    return int(value);
}

} // namespace

// Leaves the variant at its first alternative, std::monostate, which is the Absent type code.
SUlkSymbol::SUlkSymbol() = default;

SUlkSymbol SUlkSymbol::none()
{
    SUlkSymbol symbol;
    // None differs from Absent: it is a stored null, and toBool reads it as true.
    symbol.m_value.emplace<None>();
    return symbol;
}

SUlkSymbol::SUlkSymbol(bool value)
    : m_value(std::in_place_index<Boolean>, value)
{ }

SUlkSymbol::SUlkSymbol(int value)
    : m_value(std::in_place_index<Integer>, value)
{ }

SUlkSymbol::SUlkSymbol(double value)
    : m_value(std::in_place_index<Double>, value)
{ }

SUlkSymbol::SUlkSymbol(QObject *value)
    : m_value(std::in_place_index<Object>, value)
{ }

SUlkSymbol::SUlkSymbol(void *value)
    : m_value(std::in_place_index<Pointer>, value)
{ }

SUlkSymbol::SUlkSymbol(const QString &value)
    : m_value(std::in_place_index<String>, value)
{ }

SUlkSymbol::SUlkSymbol(TUlkSymbolTable *value)
    : m_value(std::in_place_index<Table>, value)
{
    if (value)
        value->addRef();
}

SUlkSymbol::SUlkSymbol(const SUlkSymbol &other)
    : m_value(other.m_value)
{
    if (TUlkSymbolTable *nested = table())
        nested->addRef();
}

SUlkSymbol::SUlkSymbol(SUlkSymbol &&other) noexcept
    : m_value(std::move(other.m_value))
{
    // Emptied to Absent so that the moved-from symbol's destructor releases no reference to the
    // table now held here.
    other.m_value = std::monostate();
}

// The argument comes by value, so its copy or move has already adjusted the table reference; the
// old value swapped into other is released when other is destroyed.
SUlkSymbol &SUlkSymbol::operator=(SUlkSymbol other) noexcept
{
    std::swap(m_value, other.m_value);
    return *this;
}

SUlkSymbol::~SUlkSymbol()
{
    if (TUlkSymbolTable *nested = table())
        nested->release();
}

int SUlkSymbol::type() const
{
    return int(m_value.index());
}

QString SUlkSymbol::toString() const
{
    switch (type()) {
    case Boolean:
        return std::get<Boolean>(m_value) ? QStringLiteral("true") : QStringLiteral("false");
    case Integer:
        return QString::number(std::get<Integer>(m_value));
    case Double:
        // Six significant digits, so 3.14159265 reads "3.14159".
        return QString::number(std::get<Double>(m_value), 'g', 6);
    case Object:
        return QStringLiteral("QObject instance at %1")
            .arg(quintptr(std::get<Object>(m_value)), 16, 16, QLatin1Char(' '));
    case String:
        return std::get<String>(m_value);
    case Table:
        return QStringLiteral("Symbol Table");
    default:
        return QString();
    }
}

// Every int is exact as a double, so only text needs its own reading.
int SUlkSymbol::toInt() const
{
    if (type() == String)
        return std::get<String>(m_value).toInt(nullptr, 10);
    return clampToInt(toDouble());
}

double SUlkSymbol::toDouble() const
{
    switch (type()) {
    case Boolean:
        return std::get<Boolean>(m_value) ? 1.0 : 0.0;
    case Integer:
        return std::get<Integer>(m_value);
    case Double:
        return std::get<Double>(m_value);
    case String:
        return std::get<String>(m_value).toDouble();
    default:
        return 0.0;
    }
}

bool SUlkSymbol::toBool() const
{
    switch (type()) {
    case None:
        return true;
    case Boolean:
        return std::get<Boolean>(m_value);
    case Integer:
        return std::get<Integer>(m_value) != 0;
    case Double:
        return std::get<Double>(m_value) != 0.0; // a NaN counts as true
    case Object:
        return std::get<Object>(m_value) != nullptr;
    case String:
        return !std::get<String>(m_value).isEmpty();
    case Table:
        return std::get<Table>(m_value) != nullptr;
    default:
        return false;
    }
}

TUlkSymbolTable *SUlkSymbol::table() const
{
    return type() == Table ? std::get<Table>(m_value) : nullptr;
}

QObject *SUlkSymbol::object() const
{
    return type() == Object ? std::get<Object>(m_value) : nullptr;
}

void *SUlkSymbol::pointer() const
{
    return type() == Pointer ? std::get<Pointer>(m_value) : nullptr;
}
