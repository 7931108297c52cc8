#ifndef ARCHIVEBUILDER_H
#define ARCHIVEBUILDER_H

#include <QByteArray>
#include <QList>

// Lays out payload archives byte by byte as the format has them, so that
// tests can build exact archives and damage them at known places.
class ArchiveBuilder
{
public:
    struct File
    {
        QByteArray name;
        QByteArray group;
        QByteArray path;
        QByteArray data;
        qint32 mode = 0100644;
        qint32 flags = 0;
    };
    struct Group
    {
        QByteArray name;
        QByteArray directory;
        QByteArray parent;
        qint32 mode = 0100755;
        qint32 flags = 0;
    };
    // Positions in the built archive, from its start.
    struct Layout
    {
        qint64 entries = 0;
        qint64 groups = 0;
        qint64 custom = 0;
        qint64 trailer = 0;
    };

    static constexpr int kEntrySize = 352;
    static constexpr int kGroupSize = 872;
    static constexpr int kTrailerSize = 76;

    ArchiveBuilder &setStub(const QByteArray &stub);
    ArchiveBuilder &addGroup(const Group &group);
    ArchiveBuilder &addFile(const File &file);
    ArchiveBuilder &setCustomData(const QByteArray &custom);

    QByteArray build() const;
    Layout layout() const;

    static void putInt(QByteArray &bytes, qint64 at, qint32 value);
    static qint32 intAt(const QByteArray &bytes, qint64 at);

private:
    QByteArray entry(int index, qint64 dataOffset) const;
    QByteArray groupRecord(int index) const;
    QByteArray trailer(qint64 dataSize) const;

    QByteArray m_stub = "STUB";
    QList<Group> m_groups;
    QList<File> m_files;
    QByteArray m_custom;
};

#endif
