#ifndef ULKSYMBOLTABLE_H
#define ULKSYMBOLTABLE_H

#include "ulksymbol.h"

#include <QStringList>

#include <map>

// Named, typed values. A dotted name such as a.b.c descends through nested
// tables; nested tables are reference-counted so several tables can share one.
// Only tables made with new may be shared: the last release deletes them.
class TUlkSymbolTable
{
public:
    TUlkSymbolTable();
    TUlkSymbolTable(const TUlkSymbolTable &other);
    TUlkSymbolTable &operator=(const TUlkSymbolTable &) = delete;
    virtual ~TUlkSymbolTable();

    int type(const QString &name) const;
    bool contains(const QString &name) const;
    QString toString(const QString &name) const;
    int toInt(const QString &name) const;
    double toDouble(const QString &name) const;
    bool toBool(const QString &name) const;
    TUlkSymbolTable *table(const QString &name) const;
    QObject *object(const QString &name) const;
    void *pointer(const QString &name) const;

    void setNull(const QString &name);
    void setBool(const QString &name, bool value);
    void setInt(const QString &name, int value);
    void setDouble(const QString &name, double value);
    void setObject(const QString &name, QObject *value);
    void setPointer(const QString &name, void *value);
    void setString(const QString &name, const QString &value);
    void setString(const QString &name, const char *value);
    void setTable(const QString &name, TUlkSymbolTable *value);
    void remove(const QString &name);
    void clear();
    TUlkSymbolTable &assign(const TUlkSymbolTable &other);

    // The keys held by this table itself, in order.
    QStringList keys() const;

    void addRef();
    void release();
    int refCount() const;

private:
    struct Resolution;

    Resolution resolve(const QString &name) const;
    const SUlkSymbol &symbol(const QString &name) const;
    const SUlkSymbol *find(const QString &key) const;
    void store(const QString &name, SUlkSymbol symbol);

    std::map<QString, SUlkSymbol> m_symbols;
    int m_refCount = 1;
};

#endif
