#ifndef ULKPROCESSFACTORY_H
#define ULKPROCESSFACTORY_H

#include <QString>

class QObject;
class TUlkProcess;

// Makes the process object for one kind of executable.
using TUlkProcessFactory = TUlkProcess *(*)(const QString &program, QObject *parent);

// A plain TUlkProcess for the program, without an object name.
TUlkProcess *ulkNewProcess(const QString &program, QObject *parent);

// A later registration of a type replaces the earlier one.
void ulkRegisterProcessType(const QString &type, TUlkProcessFactory factory);
void ulkUnregisterProcessType(const QString &type);

// The factory registered for the type; ulkNewProcess for an empty or
// unknown type.
TUlkProcessFactory ulkProcessFactory(const QString &type);

#endif
