#ifndef ULKPLUGINBASE_H
#define ULKPLUGINBASE_H

#include "ulkmessagefactory.h"
#include "ulksymboltable.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TUlkPluginManager;
class TUlkXmlNode;

// The base of every plugin object: plugins, actions, pages, managers and
// handlers. Each has a symbol table of its own and a parameter path under
// which its persistent values live in the settings store.
class TUlkPluginBase : public QObject
{
    Q_OBJECT

public:
    explicit TUlkPluginBase(QObject *parent = nullptr, const char *name = nullptr);
    ~TUlkPluginBase() override;

    // The path of the object's values. By default its name; subclasses place
    // themselves below their owners.
    virtual QString paramName() const;
    virtual TUlkPluginManager *manager() const;
    // Messages with names filled from this object and its owners.
    virtual TUlkMessageFactory createMessageFactory(
        TUlkXmlNode *node, const QString &context, int flags);

    // The object's name where it builds a path: "unnamed" when it has none.
    QString pathName() const;

    // Entries of the own table only; they never reach the settings store. A
    // pointer comes back untyped and must be cast to the very type stored.
    void *pointerSymbol(const QString &name) const;
    void setPointerSymbol(const QString &name, void *object);
    QObject *objectSymbol(const QString &name) const;
    void setObjectSymbol(const QString &name, QObject *object);
    TUlkSymbolTable *symbolTable(const QString &name) const;
    void setSymbolTable(const QString &name, TUlkSymbolTable *table);

    // The store's entry under "paramName/key".
    QString setting(const QString &key) const;

    // An own symbol wins: any symbol for strings and lists, one of its own
    // type for numbers. Otherwise a string is read from the settings store,
    // while numbers and lists take what their setters left under the
    // object's path, in this run or in the store.
    QString stringValue(const QString &name) const;
    int intValue(const QString &name) const;
    double doubleValue(const QString &name) const;
    QStringList stringList(const QString &name) const;

    // A string becomes an own symbol; the other kinds become global
    // parameters under "paramName/name". Persistent values also go to the
    // settings store.
    void setString(const QString &name, const QString &value, bool persistent);
    void setInt(const QString &name, int value, bool persistent);
    void setDouble(const QString &name, double value, bool persistent);
    void setStringList(const QString &name, const QStringList &list, bool persistent);

private:
    QString valuePath(const QString &name) const;
    // A numeric or list value under the object's path: as written in this
    // run, else from the global parameters and the store.
    QString writtenValue(const QString &name) const;
    void writeValue(const QString &name, const QString &text, bool persistent);

    TUlkSymbolTable m_symbols;
};

#endif
