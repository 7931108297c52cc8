#ifndef ARCHIVECONTENTS_H
#define ARCHIVECONTENTS_H

#include <QByteArray>
#include <QList>

// What a test archive holds, set in chained calls, for the two ways of
// making one: laid out byte by byte or packed by the library's writer.
template <typename Maker, typename File, typename Group> class ArchiveContents
{
public:
    Maker &setStub(const QByteArray &stub)
    {
        m_stub = stub;
        return maker();
    }
    Maker &addGroup(const Group &group)
    {
        m_groups.append(group);
        return maker();
    }
    Maker &addFile(const File &file)
    {
        m_files.append(file);
        return maker();
    }
    Maker &setCustomData(const QByteArray &custom)
    {
        m_custom = custom;
        return maker();
    }

protected:
    QByteArray m_stub = "STUB";
    QList<Group> m_groups;
    QList<File> m_files;
    QByteArray m_custom;

private:
    Maker &maker()
    {
        return static_cast<Maker &>(*this);
    }
};

#endif
