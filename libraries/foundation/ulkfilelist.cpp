/*
 * Keeps file records in a list for their order and in a map keyed by absolute path for the
 * duplicate test; add fills both and clear empties both. A sorted list places each record by
 * compareItems when it is added. Records are only referenced here, except that adopt deletes a
 * record the list refuses.
 */
#include "ulkfilelist.h"

#include "ulkfile.h"

#include <algorithm>

TUlkFileList::TUlkFileList(bool sorted)
    : m_sorted(sorted)
{ }

TUlkFileList::TUlkFileList(QObject *parent, const QString &name)
    : QObject(parent)
{
    setObjectName(name);
}

TUlkFileList::~TUlkFileList() = default;

bool TUlkFileList::add(TUlkFile *record)
{
    if (!record)
        return false;
    const QString path = record->absFilePath();
    // The path is read once, at insertion, so a record whose path later changes stays under its
    // old key.
    if (m_index.contains(path))
        return false;
    m_index.insert(path, record);
    if (m_sorted)
        insertSorted(record);
    else
        m_records.append(record);
    return true;
}

// Before the first record that does not sort below the new one.
void TUlkFileList::insertSorted(TUlkFile *record)
{
    // A linear scan from the front, so each insertion costs up to one comparison per record held.
    const auto place = std::find_if(m_records.cbegin(), m_records.cend(),
        [&](const TUlkFile *held) { return compareItems(held, record) >= 0; });
    m_records.insert(place, record);
}

void TUlkFileList::clear()
{
    m_index.clear();
    m_records.clear();
}

TUlkFile *TUlkFileList::newFile(const QString &path)
{
    return adopt(std::make_unique<TUlkFile>(path, 1000, true));
}

TUlkFile *TUlkFileList::adopt(std::unique_ptr<TUlkFile> record)
{
    if (!add(record.get()))
        return nullptr;
    return record.release();
}

int TUlkFileList::compareItems(const TUlkFile *a, const TUlkFile *b) const
{
    if (a == b)
        return 0;
    if (a->type() != b->type())
        return a->type() - b->type();
    if (a->baseName() == b->baseName())
        return a->absFilePath() > b->absFilePath() ? 1 : -1;
    return a->baseName() > b->baseName() ? 1 : -1;
}

int TUlkFileList::count() const
{
    return int(m_records.count());
}

bool TUlkFileList::isEmpty() const
{
    return m_records.isEmpty();
}

TUlkFile *TUlkFileList::at(int index) const
{
    return m_records.value(index);
}

TUlkFileList::ConstIterator TUlkFileList::begin() const
{
    return m_records.cbegin();
}

TUlkFileList::ConstIterator TUlkFileList::end() const
{
    return m_records.cend();
}
