/*
 * Serializes test archives in a fixed order: the stub, every file's data back to back, one
 * 352-byte entry per file, one 872-byte record per group, the custom data, and a 76-byte trailer.
 * layout() computes the same positions without building anything, so tests can patch bytes with
 * putInt at known offsets and read them back with intAt. Offsets inside records are relative.
 * Entries point on to the next entry of the same group, and groups point back to their first file
 * entry. The trailer gives sizes and negative distances counted back from its own start.
 */
#include "archivebuilder.h"

namespace {

// Pads or cuts the text to exactly width bytes, with no terminator guaranteed: a 40-byte name in a
// 32-byte field keeps only its first 32 bytes.
QByteArray field(const QByteArray &text, int width)
{
    QByteArray bytes = text.left(width);
    bytes.append(QByteArray(width - bytes.size(), '\0'));
    return bytes;
}

// Every record starts with this 8-byte header: its size as a little-endian int at offset 0, and
// byte 4 set to 1.
QByteArray header(int size)
{
    QByteArray bytes(8, '\0');
    ArchiveBuilder::putInt(bytes, 0, size);
    bytes[4] = 1;
    return bytes;
}

} // namespace

// Writes lowest byte first, so 0x01020304 at offset 0 gives bytes 04 03 02 01. The bytes must
// already exist, because no room is added.
void ArchiveBuilder::putInt(QByteArray &bytes, qint64 at, qint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((quint32(value) >> (8 * i)) & 0xFF);
}

// Rebuilds the value by shifting in from the highest byte down; going through unsigned keeps
// negative values intact.
qint32 ArchiveBuilder::intAt(const QByteArray &bytes, qint64 at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return qint32(value);
}

ArchiveBuilder::Layout ArchiveBuilder::layout() const
{
    Layout layout;
    qint64 data = 0;
    for (const File &file : m_files)
        data += file.data.size();
    layout.entries = m_stub.size() + data;
    // With 2 files of 10 and 20 bytes and the default 4-byte stub, entries start at 34 and groups
    // at 34 + 704 = 738.
    layout.groups = layout.entries + qint64(kEntrySize) * m_files.size();
    layout.custom = layout.groups + qint64(kGroupSize) * m_groups.size();
    layout.trailer = layout.custom + m_custom.size();
    return layout;
}

QByteArray ArchiveBuilder::entry(int index, qint64 dataOffset) const
{
    const File &file = m_files[index];
    qint32 next = 0;
    // Looks for the next file in the same group; the link is the distance in bytes between the two
    // entries, so files 0 and 2 give 704, and 0 marks the group's last file.
    for (int later = index + 1; later < m_files.size() && next == 0; ++later) {
        if (m_files[later].group == file.group)
            next = (later - index) * kEntrySize;
    }
    QByteArray bytes = header(kEntrySize) + field(file.name, 32) + field(file.group, 32);
    bytes.append(QByteArray(24, '\0'));
    // Header and both names fill 72 bytes and 24 zero bytes follow, so the numbers live in bytes
    // 72 to 95, with 88 to 91 left zero.
    putInt(bytes, 72, qint32(dataOffset));
    putInt(bytes, 76, file.data.size());
    putInt(bytes, 80, file.flags);
    putInt(bytes, 84, next);
    putInt(bytes, 92, file.mode);
    return bytes + field(file.path, 256);
}

QByteArray ArchiveBuilder::groupRecord(int index) const
{
    const Group &group = m_groups[index];
    // This is the record's position measured from the first entry, so firstFile becomes a negative
    // distance back to the entry of the group's first file.
    const qint64 position = qint64(kEntrySize) * m_files.size() + qint64(kGroupSize) * index;
    qint32 count = 0;
    qint32 firstFile = 0;
    qint32 total = 0;
    for (int k = 0; k < m_files.size(); ++k) {
        if (m_files[k].group != group.name)
            continue;
        if (count++ == 0)
            firstFile = qint32(qint64(kEntrySize) * k - position);
        total += m_files[k].data.size();
    }
    QByteArray bytes = header(kGroupSize) + field(group.name, 32) + QByteArray(512, '\0');
    bytes.append(QByteArray(24, '\0'));
    putInt(bytes, 552, firstFile);
    // Each group points 872 bytes on to the next record; the last one holds 0.
    putInt(bytes, 556, index + 1 < m_groups.size() ? kGroupSize : 0);
    putInt(bytes, 560, count);
    putInt(bytes, 564, group.flags);
    putInt(bytes, 568, total);
    // The record totals 40 + 512 + 24 + 256 + 32 + 8 = 872 bytes, with the mode in its last word
    // at 864.
    bytes += field(group.directory, 256) + field(group.parent, 32) + QByteArray(8, '\0');
    putInt(bytes, 864, group.mode);
    return bytes;
}

QByteArray ArchiveBuilder::trailer(qint64 dataSize) const
{
    const qint32 groupsAndCustom = qint32(qint64(kGroupSize) * m_groups.size() + m_custom.size());
    const qint32 directory = qint32(qint64(kEntrySize) * m_files.size()) + groupsAndCustom;
    QByteArray bytes = field("pAyLodE", 8) + QByteArray(kTrailerSize - 8, '\0');
    putInt(bytes, 8, kTrailerSize);
    bytes[12] = 1;
    putInt(bytes, 16, m_files.size());
    putInt(bytes, 20, m_groups.size());
    putInt(bytes, 24, directory);
    putInt(bytes, 28, qint32(dataSize));
    // Groups and custom data are located by negative distances back from the trailer; with no
    // groups this field stays 0.
    putInt(bytes, 32, m_groups.isEmpty() ? 0 : -groupsAndCustom);
    putInt(bytes, 36, -m_custom.size());
    putInt(bytes, 40, m_custom.size());
    return bytes;
}

QByteArray ArchiveBuilder::build() const
{
    QByteArray archive = m_stub;
    for (const File &file : m_files)
        archive += file.data;
    const qint64 dataSize = archive.size() - m_stub.size();
    // Data offsets in entries are absolute from the archive start, so the first file's data begins
    // right after the stub.
    qint64 dataOffset = m_stub.size();
    for (int k = 0; k < m_files.size(); ++k) {
        archive += entry(k, dataOffset);
        dataOffset += m_files[k].data.size();
    }
    for (int j = 0; j < m_groups.size(); ++j)
        archive += groupRecord(j);
    return archive + m_custom + trailer(dataSize);
}
