#ifndef ULKEXECUTABLELIST_H
#define ULKEXECUTABLELIST_H

#include "ulkfilelist.h"

// An unsorted file list whose new records are executables.
class TUlkExecutableList : public TUlkFileList
{
    Q_OBJECT

public:
    explicit TUlkExecutableList(QObject *parent = nullptr, const QString &name = QString());

    // A TUlkExecutable without process type, or null when the path is held.
    TUlkFile *newFile(const QString &path) override;
};

#endif
