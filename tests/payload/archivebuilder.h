#ifndef ARCHIVEBUILDER_H
#define ARCHIVEBUILDER_H

#include "archivecontents.h"

#include <QByteArray>

struct LaidOutFile
{
    QByteArray name;
    QByteArray group;
    QByteArray path;
    QByteArray data;
    qint32 mode = 0100644;
    qint32 flags = 0;
};

struct LaidOutGroup
{
    QByteArray name;
    QByteArray directory;
    QByteArray parent;
    qint32 mode = 0100755;
    qint32 flags = 0;
};

// Lays out payload archives byte by byte as the format has them, so that
// tests can build exact archives and damage them at known places.
class ArchiveBuilder : public ArchiveContents<ArchiveBuilder, LaidOutFile, LaidOutGroup>
{
public:
    using File = LaidOutFile;
    using Group = LaidOutGroup;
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

    QByteArray build() const;
    Layout layout() const;

    static void putInt(QByteArray &bytes, qint64 at, qint32 value);
    static qint32 intAt(const QByteArray &bytes, qint64 at);

private:
    QByteArray entry(int index, qint64 dataOffset) const;
    QByteArray groupRecord(int index) const;
    QByteArray trailer(qint64 dataSize) const;
};

#endif
