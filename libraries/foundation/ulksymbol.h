#ifndef ULKSYMBOL_H
#define ULKSYMBOL_H

#include <QString>

#include <variant>

class QObject;
class TUlkSymbolTable;

// One typed value of a symbol table. Strings and doubles belong to the
// symbol; a nested table is held by one reference, taken when the symbol is
// made or copied and given back when it goes.
class SUlkSymbol
{
public:
    enum Type { Absent, None, Boolean, Integer, Double, Object, Pointer, String, Table };

    SUlkSymbol();
    static SUlkSymbol none();
    explicit SUlkSymbol(bool value);
    explicit SUlkSymbol(int value);
    explicit SUlkSymbol(double value);
    explicit SUlkSymbol(QObject *value);
    explicit SUlkSymbol(void *value);
    explicit SUlkSymbol(const QString &value);
    explicit SUlkSymbol(TUlkSymbolTable *value);

    SUlkSymbol(const SUlkSymbol &other);
    SUlkSymbol(SUlkSymbol &&other) noexcept;
    SUlkSymbol &operator=(SUlkSymbol other) noexcept;
    ~SUlkSymbol();

    int type() const;

    QString toString() const;
    int toInt() const;
    double toDouble() const;
    bool toBool() const;
    TUlkSymbolTable *table() const;
    QObject *object() const;
    void *pointer() const;

private:
    struct NoValue
    {
    };
    // The alternatives stand in the order of the type codes.
    using Value = std::variant<std::monostate, NoValue, bool, int, double, QObject *, void *,
        QString, TUlkSymbolTable *>;

    Value m_value;
};

#endif
