#ifndef ULKGLOBAL_H
#define ULKGLOBAL_H

#include <QString>
#include <QStringList>

class QObject;
class TUlkSymbolTable;

// Parameters of the whole process: symbols of one global table, backed by the
// settings store. Getters ask the table first; the numeric getters take only a
// symbol of their own type and read the store otherwise. Setters write the
// store only when asked to be persistent.

QString ulkGlobalString(const QString &name);
int ulkGlobalInt(const QString &name);
double ulkGlobalDouble(const QString &name);
QStringList ulkGlobalStringList(const QString &name);
TUlkSymbolTable *ulkGlobalSymbolTable(const QString &name);
QObject *ulkGlobalObject(const QString &name);
void *ulkGlobalPointer(const QString &name);

void ulkSetGlobalString(const QString &name, const QString &value, bool persistent);
void ulkSetGlobalInt(const QString &name, int value, bool persistent);
void ulkSetGlobalDouble(const QString &name, double value, bool persistent);
void ulkSetGlobalStringList(const QString &name, const QStringList &list, bool persistent);

// Never stored persistently.
void ulkSetGlobalObject(const QString &name, QObject *value);
void ulkSetGlobalPointer(const QString &name, void *value);
void ulkSetGlobalSymbolTable(const QString &name, TUlkSymbolTable *value);

#endif
