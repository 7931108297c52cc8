#ifndef ULKFILELOCATOR_H
#define ULKFILELOCATOR_H

#include <QObject>
#include <QString>

class TUlkFile;
class TUlkFileList;

// A search that fills a file list it does not own.
class TUlkFileLocator : public QObject
{
    Q_OBJECT

public:
    TUlkFileLocator(TUlkFileList *list, QObject *parent = nullptr, const QString &name = QString());
    ~TUlkFileLocator() override;

    TUlkFileList *list() const;
    void setList(TUlkFileList *list);

public slots:
    // The number of records added.
    virtual int search() = 0;

protected:
    // Called with every record the search adds.
    virtual void found(TUlkFile *record);

private:
    TUlkFileList *m_list;
};

#endif
