#ifndef ULKEXECUTABLE_H
#define ULKEXECUTABLE_H

#include "ulkfile.h"

#include <QString>

class QObject;
class TUlkProcess;

// An executable file that can make the process object of its kind.
class TUlkExecutable : public TUlkFile
{
public:
    TUlkExecutable(const QString &path, const QString &processType);

    // The argument template.
    QString details() const override;

    // Made by the factory registered for the process type, or for the base
    // name when the record has no process type.
    virtual TUlkProcess *createProcess(QObject *parent) const;

    QString processType() const;
    void setProcessType(const QString &processType);
    void setArguments(const QString &argumentTemplate);
    QString extraString() const;
    void setExtraString(const QString &extraString);

private:
    QString m_extraString;
    QString m_processType;
    QString m_argumentTemplate;
};

#endif
