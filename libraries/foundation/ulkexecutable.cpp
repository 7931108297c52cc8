/*
 * A file record for a program that keeps a process type, an argument template and an extra string,
 * and makes its process through the process factory.
 */
#include "ulkexecutable.h"

#include "ulkprocessfactory.h"

TUlkExecutable::TUlkExecutable(const QString &path, const QString &processType)
    : TUlkFile(path, 1000, true)
    , m_processType(processType)
{ }

QString TUlkExecutable::details() const
{
    return m_argumentTemplate;
}

TUlkProcess *TUlkExecutable::createProcess(QObject *parent) const
{
    // A record without a process type uses its base name, so "/usr/bin/tool.sh" looks up the
    // factory for "tool".
    const QString type = m_processType.isEmpty() ? baseName() : m_processType;
    return ulkProcessFactory(type)(absFilePath(), parent);
}

QString TUlkExecutable::processType() const
{
    return m_processType;
}

void TUlkExecutable::setProcessType(const QString &processType)
{
    m_processType = processType;
}

void TUlkExecutable::setArguments(const QString &argumentTemplate)
{
    m_argumentTemplate = argumentTemplate;
}

QString TUlkExecutable::extraString() const
{
    return m_extraString;
}

void TUlkExecutable::setExtraString(const QString &extraString)
{
    m_extraString = extraString;
}
