/*
 * Holds the list a search fills and an object name; found does nothing here, so subclasses can
 * react to each added record.
 */
#include "ulkfilelocator.h"

TUlkFileLocator::TUlkFileLocator(TUlkFileList *list, QObject *parent, const QString &name)
    : QObject(parent)
    , m_list(list)
{
    setObjectName(name);
}

TUlkFileLocator::~TUlkFileLocator() = default;

TUlkFileList *TUlkFileLocator::list() const
{
    return m_list;
}

void TUlkFileLocator::setList(TUlkFileList *list)
{
    m_list = list;
}

void TUlkFileLocator::found(TUlkFile *)
{ }
