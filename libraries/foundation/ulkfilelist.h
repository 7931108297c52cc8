#ifndef ULKFILELIST_H
#define ULKFILELIST_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class TUlkFile;

// File records indexed by absolute path: a second record for a path already
// held is refused. The list never deletes its records.
class TUlkFileList : public QObject
{
    Q_OBJECT

public:
    using ConstIterator = QList<TUlkFile *>::const_iterator;

    explicit TUlkFileList(bool sorted);
    TUlkFileList(QObject *parent, const QString &name);
    ~TUlkFileList() override;

    // False, and nothing changes, when the record's absolute path is held.
    bool add(TUlkFile *record);
    virtual void clear();
    // A new enabled record of type 1000, or null when the path is held.
    virtual TUlkFile *newFile(const QString &path);
    // By type, then base name, then absolute path; distinct records never
    // compare equal.
    virtual int compareItems(const TUlkFile *a, const TUlkFile *b) const;

    int count() const;
    bool isEmpty() const;
    TUlkFile *at(int index) const;
    ConstIterator begin() const;
    ConstIterator end() const;

protected:
    // Hands the record over when the list takes it; deletes it otherwise.
    TUlkFile *adopt(std::unique_ptr<TUlkFile> record);

private:
    void insertSorted(TUlkFile *record);

    QList<TUlkFile *> m_records;
    QMap<QString, TUlkFile *> m_index;
    bool m_sorted = false;
};

#endif
