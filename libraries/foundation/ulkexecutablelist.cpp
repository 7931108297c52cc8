/*
 * A list whose newFile wraps each new path in a TUlkExecutable and passes it to adopt.
 */
#include "ulkexecutablelist.h"

#include "ulkexecutable.h"

TUlkExecutableList::TUlkExecutableList(QObject *parent, const QString &name)
    : TUlkFileList(parent, name)
{ }

TUlkFile *TUlkExecutableList::newFile(const QString &path)
{
    return adopt(std::make_unique<TUlkExecutable>(path, QString()));
}
