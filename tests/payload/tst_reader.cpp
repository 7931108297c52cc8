/*
 * Tests the payload archive reader against two kinds of archive: those packed from real files by
 * PackedArchive, and those laid out byte by byte by ArchiveBuilder, whose layout gives known
 * offsets to damage. A handle from newHandle is opened with pay_open_file, which finds the
 * trailer, loads the directory and fills the group and file tables that later queries answer from.
 * When other bytes follow the trailer, the reader finds it only through the program's offset
 * string, which OffsetStringPatch rewrites for the length of a test. Each test function gets a
 * fresh temporary directory.
 */
#include "allocationcheck.h"
#include "archivebuilder.h"
#include "archiveformat.h"
#include "errorcapture.h"
#include "packedarchive.h"
#include "payloadfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

using File = ArchiveBuilder::File;
using Group = ArchiveBuilder::Group;

// The sample as the library's own writer packs it from real files.
PackedArchive packedSample(const QString &work, const QByteArray &custom = "abc")
{
    PackedArchive packed(work);
    packed.addGroup({ "docs", "docs", "" })
        .addGroup({ "html", "html", "docs" })
        .addGroup({ "none", "none", "" })
        .addFile({ "readme", "", "readme.txt", QByteArray(1000, 'r') })
        .addFile({ "guide", "docs", "guide.txt", QByteArray(500, 'g') })
        .addFile({ "page", "html", "index.htm", "<html/>" })
        .addFile({ "empty", "docs", "empty.dat", QByteArray() })
        .setCustomData(custom);
    return packed;
}

// The same sample laid out byte by byte, to be damaged at known places.
ArchiveBuilder sampleArchive()
{
    ArchiveBuilder builder;
    // Names outright the default group that the packed sample leaves empty for the readme.
    builder.addGroup({ "default", "", "" })
        .addGroup({ "docs", "docs", "" })
        .addGroup({ "html", "html", "docs" })
        .addGroup({ "none", "none", "" })
        .addFile({ "readme", "default", "readme.txt", QByteArray(1000, 'r') })
        .addFile({ "guide", "docs", "guide.txt", QByteArray(500, 'g') })
        .addFile({ "page", "html", "index.htm", "<html/>" })
        .addFile({ "empty", "docs", "empty.dat", QByteArray() })
        .setCustomData("abc");
    return builder;
}

// Patches the running program's offset string as an archive writer would,
// and puts it back afterwards.
class OffsetStringPatch
{
public:
    // Writes the decimal position right after the first colon of pay_offset_string, over the bytes
    // already there, so the string must contain a colon. The saved copy lets the destructor
    // restore every byte, so later tests see the unpatched value again.
    explicit OffsetStringPatch(qint64 position)
    {
        for (int i = 0; i < PAY_OFFSET_STRING_SIZE; ++i)
            m_saved[i] = pay_offset_string[i];
        const QByteArray digits = QByteArray::number(position);
        int at = 0;
        while (pay_offset_string[at] != ':')
            ++at;
        for (int i = 0; i < digits.size(); ++i)
            pay_offset_string[at + 1 + i] = digits[i];
    }
    ~OffsetStringPatch()
    {
        for (int i = 0; i < PAY_OFFSET_STRING_SIZE; ++i)
            pay_offset_string[i] = m_saved[i];
    }
    // Not copyable, so exactly one object restores the saved bytes.
    OffsetStringPatch(const OffsetStringPatch &) = delete;
    OffsetStringPatch &operator=(const OffsetStringPatch &) = delete;

private:
    char m_saved[PAY_OFFSET_STRING_SIZE];
};

// An empty name asks about the whole archive, and a file's name gives that file's size, as the
// queries below show.
int groupSize(PayHandle *handle, const QByteArray &name, int unit)
{
    return pay_group_size(handle, payText(name).get(), unit);
}

} // namespace

class tst_Reader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsDirectoryAndAnswersQueries();
    void findsTrailer_data();
    void findsTrailer();
    void loadsTheDirectoryBytes();
    void offsetStringOccursOnceInTheProgram();
    void rejectsDamagedArchives_data();
    void rejectsDamagedArchives();
    void laterDuplicateReplacesEarlier();
    void rewritesCustomDataInPlace_data();
    void rewritesCustomDataInPlace();
    void copiesBlocks();
    void seedArchivesUnpack_data();
    void seedArchivesUnpack();

private:
    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("archive"));
    QByteArray read(const QString &path);

    AllocationCheck m_allocations;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Reader::init()
{
    m_allocations.start();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Reader::cleanup()
{
    m_dir.reset();
    m_allocations.verify();
}

QString tst_Reader::write(const QByteArray &bytes, const QString &name)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray tst_Reader::read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_Reader::loadsDirectoryAndAnswersQueries()
{
    const PayHandlePtr handle = newHandle();
    // A handle that has loaded nothing answers zero rather than failing.
    QCOMPARE(groupSize(handle.get(), "", 1), 0);
    QCOMPARE(pay_file_count(handle.get()), 0);

    const QString path = write(packedSample(m_dir->filePath(QStringLiteral("packing"))).build());
    QCOMPARE(pay_open_file(handle.get(), payPath(path).get()), 0);
    QVERIFY(pay_is_loaded(handle.get()));
    QCOMPARE(payBytes(handle->archive_file), path.toLocal8Bit());
    QCOMPARE(pay_hash_count(handle->groups), 4);
    QCOMPARE(pay_hash_count(handle->files), 4);
    QCOMPARE(pay_file_count(handle.get()), 4);
    // Only the two files directly in docs count, not page in the html subgroup; a file's name such
    // as guide is no group and gives 0.
    QCOMPARE(pay_group_file_count(handle.get(), payText("docs").get()), 2);
    QCOMPARE(pay_group_file_count(handle.get(), payText("none").get()), 0);
    QCOMPARE(pay_group_file_count(handle.get(), payText("guide").get()), 0);

    // 1000 + 500 + 7 + 0 = 1507 bytes in all; a unit of 1024 gives 1, and a unit of 0 gives the
    // same 1507 as a unit of 1 rather than dividing by zero.
    QCOMPARE(groupSize(handle.get(), "", 1), 1507);
    QCOMPARE(groupSize(handle.get(), "", 1024), 1);
    QCOMPARE(groupSize(handle.get(), "", 0), 1507);
    // A file's name gives its own size, though it counted no group files above.
    QCOMPARE(groupSize(handle.get(), "guide", 1), 500);
    QCOMPARE(groupSize(handle.get(), "docs", 100), 5);
    QCOMPARE(groupSize(handle.get(), "missing", 1), 0);

    const unsigned char *custom = nullptr;
    int length = 0;
    pay_custom_data(handle.get(), &custom, &length);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(custom), length), QByteArray("abc"));
}

void tst_Reader::findsTrailer_data()
{
    // cut drops bytes from the archive's end, appended follows it, and patch points the offset
    // string at the trailer.
    QTest::addColumn<int>("cut");
    QTest::addColumn<QByteArray>("appended");
    QTest::addColumn<bool>("patch");
    QTest::addColumn<int>("code");

    QTest::newRow("trailer ends the file") << 0 << QByteArray() << false << 0;
    QTest::newRow("trailer ends the file, offset string patched") << 0 << QByteArray() << true << 0;
    QTest::newRow("bytes appended, offset string patched")
        << 0 << QByteArray(100, 'x') << true << 0;
    // Without the patched offset string, a trailer followed by other bytes cannot be found.
    QTest::newRow("bytes appended, offset string unpatched")
        << 0 << QByteArray(100, 'x') << false << int(PAY_NO_ARCHIVE);
    // Cut short, the program's own payload is damaged, not missing.
    QTest::newRow("cut short, offset string patched")
        << 1 << QByteArray() << true << int(PAY_DAMAGED);
    QTest::newRow("cut short, offset string unpatched")
        << 1 << QByteArray() << false << int(PAY_NO_ARCHIVE);
}

void tst_Reader::findsTrailer()
{
    QFETCH(int, cut);
    QFETCH(QByteArray, appended);
    QFETCH(bool, patch);
    QFETCH(int, code);

    const QByteArray archive = packedSample(m_dir->filePath(QStringLiteral("packing"))).build();
    // Byte offset of the trailer in the intact archive, which stays valid when bytes are only
    // appended.
    const qint64 trailer = archive.size() - ArchiveBuilder::kTrailerSize;
    const QString path = write(archive.chopped(cut) + appended);
    // Kept alive to the end, so both pay_open_file and pay_find_trailer see the patched string.
    std::unique_ptr<OffsetStringPatch> patched;
    if (patch)
        patched = std::make_unique<OffsetStringPatch>(trailer);
    const PayHandlePtr handle = newHandle();
    QCOMPARE(pay_open_file(handle.get(), payPath(path).get()), code);
    QCOMPARE(pay_is_loaded(handle.get()), code == 0);
    if (code == 0)
        QCOMPARE(pay_group_size(handle.get(), payText("readme").get(), 1), 1000);

    FILE *file = fopen(QFile::encodeName(path).constData(), "r");
    long long position = 0;
    QCOMPARE(pay_find_trailer(handle.get(), file, &position), code);
    if (code == 0)
        QCOMPARE(position, appended.isEmpty() ? -1 : trailer);
    fclose(file);
}

void tst_Reader::loadsTheDirectoryBytes()
{
    const ArchiveBuilder builder = sampleArchive();
    const QByteArray archive = builder.build();
    const ArchiveBuilder::Layout layout = builder.layout();
    const QString path = write(archive + "appended");
    // The appended bytes hide the trailer from the end of the file, so the patch is what leads the
    // reader to it.
    const OffsetStringPatch patched(layout.trailer);
    const PayHandlePtr handle = newHandle();
    FILE *file = fopen(QFile::encodeName(path).constData(), "r");
    unsigned char *bytes = nullptr;
    // Loads only the directory, from layout.entries up to the trailer, into a block the caller
    // frees with memory_free; the handle stays unloaded.
    QCOMPARE(pay_load_directory(handle.get(), file, &bytes), 0);
    fclose(file);
    const QByteArray directory(
        reinterpret_cast<const char *>(bytes), layout.trailer - layout.entries);
    memory_free(bytes);
    QCOMPARE(directory, archive.mid(layout.entries, layout.trailer - layout.entries));
    QVERIFY(!pay_is_loaded(handle.get()));
}

void tst_Reader::offsetStringOccursOnceInTheProgram()
{
    // The pattern is written reversed so this literal does not add a second match to the program
    // image; unpatched, the string's value reads as 0.
    QByteArray pattern = "0:TeSfFoLaNrEtNi__";
    std::reverse(pattern.begin(), pattern.end());
    const QByteArray program = read(QStringLiteral("/proc/self/exe"));
    QVERIFY(!program.isEmpty());
    QCOMPARE(program.count(pattern), 1);
    QCOMPARE(pay_offset_string_value(), 0LL);
}

void tst_Reader::rejectsDamagedArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<int>("code");

    const ArchiveBuilder builder = sampleArchive();
    const QByteArray good = builder.build();
    const ArchiveBuilder::Layout layout = builder.layout();
    const qint64 trailer = layout.trailer;
    // As the row names show, the trailer fields patched below sit at these offsets from its start:
    // 3 and 7 in the marker, 20 the group count, 24 the directory size, 32 the group offset, 40
    // the custom length.
    const qint32 directory = ArchiveBuilder::intAt(good, trailer + 24);
    auto patched = [&](qint64 at, qint32 value) {
        QByteArray bytes = good;
        ArchiveBuilder::putInt(bytes, at, value);
        return bytes;
    };
    const qint64 firstGroup = layout.groups;
    // In a group record, 552 holds its first file, 556 the next group and 560 its file count. In a
    // file entry, 72 is the data offset, 76 the data size and 84 the next entry; entries + 352 +
    // 84 is a next-entry field 352 bytes further on.
    const qint64 docsGroup = layout.groups + ArchiveBuilder::kGroupSize;

    QTest::newRow("intact") << good << 0;
    QTest::newRow("truncated trailer") << good.left(good.size() - 1) << int(PAY_NO_ARCHIVE);
    QTest::newRow("shorter than a trailer") << good.right(75) << int(PAY_NO_ARCHIVE);
    QByteArray flipped = good;
    flipped[trailer + 3] = char(flipped[trailer + 3] ^ 0x20);
    QTest::newRow("flipped marker") << flipped << int(PAY_NO_ARCHIVE);
    QByteArray longer = good;
    longer[trailer + 7] = 'X';
    QTest::newRow("marker without terminator") << longer << int(PAY_NO_ARCHIVE);
    QTest::newRow("directory size past the file")
        << patched(trailer + 24, int(trailer) + 1) << int(PAY_DAMAGED);
    QTest::newRow("negative directory size") << patched(trailer + 24, -1) << int(PAY_DAMAGED);
    QTest::newRow("custom length past the directory")
        << patched(trailer + 40, directory + 1) << int(PAY_DAMAGED);
    QTest::newRow("negative custom length") << patched(trailer + 40, -5) << int(PAY_DAMAGED);
    QTest::newRow("group count far too large")
        << patched(trailer + 20, 0x7FFFFFFF) << int(PAY_DAMAGED);
    QTest::newRow("negative group count") << patched(trailer + 20, -1) << int(PAY_DAMAGED);
    QTest::newRow("group offset before the directory")
        << patched(trailer + 32, -directory - 1) << int(PAY_DAMAGED);
    QTest::newRow("group record past the directory")
        << patched(trailer + 32, -100) << int(PAY_DAMAGED);
    QTest::newRow("next group outside") << patched(firstGroup + 556, 1 << 30) << int(PAY_DAMAGED);
    QTest::newRow("first file outside") << patched(docsGroup + 552, -(1 << 30)) << int(PAY_DAMAGED);
    QTest::newRow("negative file count") << patched(docsGroup + 560, -1) << int(PAY_DAMAGED);
    QTest::newRow("file count revisiting one entry")
        << patched(firstGroup + 560, 1 << 30) << int(PAY_DAMAGED);
    QTest::newRow("next entry outside")
        << patched(layout.entries + 352 + 84, 1 << 30) << int(PAY_DAMAGED);
    QTest::newRow("negative data size") << patched(layout.entries + 76, -1) << int(PAY_DAMAGED);
    QTest::newRow("negative data offset") << patched(layout.entries + 72, -1) << int(PAY_DAMAGED);
    QTest::newRow("data running into the directory")
        << patched(layout.entries + 76, int(layout.entries) - 4 + 1) << int(PAY_DAMAGED);
    QTest::newRow("data past the file")
        << patched(layout.entries + 72, 0x7FFFFFF0) << int(PAY_DAMAGED);
    // Accepted, but the walk meets the same bytes twice.
    QTest::newRow("entry met again") << patched(layout.entries + 84, 0) << 0;
    QTest::newRow("entry laid over its group") << patched(firstGroup + 552, 0) << 0;
}

void tst_Reader::rejectsDamagedArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(int, code);

    const PayHandlePtr handle = newHandle();
    const ErrorCapture errors;
    QCOMPARE(pay_open_file(handle.get(), payPath(write(archive)).get()), code);
    QCOMPARE(pay_is_loaded(handle.get()), code == 0);
    // Error text appears exactly when opening fails.
    QCOMPARE(errors.text().isEmpty(), code == 0);
    // A rejected archive must leave both tables empty, and unpacking then refuses with
    // PAY_NOT_LOADED.
    if (code != 0) {
        QCOMPARE(pay_hash_count(handle->groups), 0);
        QCOMPARE(pay_hash_count(handle->files), 0);
        QCOMPARE(pay_file_count(handle.get()), 0);
        QCOMPARE(pay_unpack(handle.get(), payText("").get(), payPath(m_dir->path()).get()),
            int(PAY_NOT_LOADED));
    }
}

void tst_Reader::laterDuplicateReplacesEarlier()
{
    ArchiveBuilder builder;
    builder.addGroup({ "default", "", "" })
        .addFile({ "same", "default", "first.txt", "1" })
        .addFile({ "same", "default", "second.txt", "22" });
    const PayHandlePtr handle = newHandle();
    QCOMPARE(pay_open_file(handle.get(), payPath(write(builder.build())).get()), 0);
    // Both entries share one name, so the table keeps one, and its size of 2 shows that the later
    // file won.
    QCOMPARE(pay_hash_count(handle->files), 1);
    QCOMPARE(groupSize(handle.get(), "same", 1), 2);
}

void tst_Reader::rewritesCustomDataInPlace_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");

    const QTemporaryDir work;
    const QByteArray archive = packedSample(work.path(), "0123456789").build();
    // The ten custom bytes sit just before the trailer; shorter data overwrites their start and
    // leaves the rest, as the shorter row's expected bytes show.
    const qint64 custom = archive.size() - ArchiveBuilder::kTrailerSize - 10;
    QByteArray shorter = archive;
    shorter.replace(custom, 3, "xyz");

    QTest::newRow("shorter") << archive << QByteArray("xyz") << 0 << shorter;
    QTest::newRow("exact") << archive << QByteArray("abcdefghij") << 0
                           << QByteArray(archive).replace(custom, 10, "abcdefghij");
    // Data longer than the ten reserved bytes is refused with PAY_REPORTED, and the file is left
    // untouched.
    QTest::newRow("longer") << archive << QByteArray("abcdefghijk") << int(PAY_REPORTED) << archive;
    QTest::newRow("not an archive")
        << QByteArray(200, 'n') << QByteArray("x") << int(PAY_NO_ARCHIVE) << QByteArray(200, 'n');
    // Writing needs the trailer at the very end; with bytes after it, the file is not taken as an
    // archive.
    QTest::newRow("trailer not at the end")
        << archive + "tail" << QByteArray("x") << int(PAY_NO_ARCHIVE) << archive + "tail";
}

void tst_Reader::rewritesCustomDataInPlace()
{
    QFETCH(QByteArray, archive);
    QFETCH(QByteArray, data);
    QFETCH(int, code);
    QFETCH(QByteArray, expected);

    const QString path = write(archive);
    const PayHandlePtr handle = newHandle();
    auto *bytes = static_cast<unsigned char *>(pay_checked_alloc(size_t(data.size())));
    memcpy(bytes, data.constData(), size_t(data.size()));
    QCOMPARE(pay_set_custom_data(handle.get(), bytes, data.size()), data.size());
    QCOMPARE(pay_write_custom_data_file(handle.get(), payPath(path).get()), code);
    QCOMPARE(read(path), expected);
    if (code == 0) {
        QCOMPARE(pay_open_file(handle.get(), payPath(path).get()), 0);
        const unsigned char *custom = nullptr;
        int length = 0;
        pay_custom_data(handle.get(), &custom, &length);
        // The reserved length stays 10 whatever was written; only its start matches the new data.
        QCOMPARE(length, 10);
        QVERIFY(QByteArray(reinterpret_cast<const char *>(custom), length).startsWith(data));
    }
}

void tst_Reader::copiesBlocks()
{
    const QByteArray content(200000, 'c');
    const QString source = write(content, QStringLiteral("source"));
    struct Count
    {
        // Adds each block's length to the size_t that context points at.
        static void add(unsigned char *, size_t length, void *context)
        {
            *static_cast<size_t *>(context) += length;
        }
    };
    // 0 copies everything, a positive length exactly that many bytes, and a negative one nothing;
    // the callback's running total must match what was copied.
    for (long long length : { 0LL, 70000LL, -1LL }) {
        FILE *input = fopen(QFile::encodeName(source).constData(), "r");
        const QString target = m_dir->filePath(QStringLiteral("target"));
        FILE *output = fopen(QFile::encodeName(target).constData(), "w");
        size_t seen = 0;
        const long long copied = pay_copy_blocks(input, output, length, Count::add, &seen);
        fclose(input);
        fclose(output);
        const long long expected = length == 0 ? content.size() : length < 0 ? 0 : length;
        QCOMPARE(copied, expected);
        QCOMPARE(qint64(seen), qint64(expected));
        QCOMPARE(read(target), content.left(int(expected)));
    }
}

// The fuzz target starts from these; they must stay valid archives.
void tst_Reader::seedArchivesUnpack_data()
{
    QTest::addColumn<QString>("path");
    const QDir data(QStringLiteral(ULK_TEST_DATA_DIR));
    const QStringList names = data.entryList({ QStringLiteral("*.payload") }, QDir::Files);
    // An empty seed set fails instead of running no rows.
    QVERIFY(!names.isEmpty());
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << data.filePath(name);
}

void tst_Reader::seedArchivesUnpack()
{
    QFETCH(QString, path);

    const PayHandlePtr handle = newHandle();
    QCOMPARE(pay_open_file(handle.get(), payPath(path).get()), 0);
    const PayStringPtr destination = payPath(m_dir->path());
    // An empty name unpacks the whole archive, and pay_remove must then delete everything it
    // wrote, leaving the directory empty.
    QCOMPARE(pay_unpack(handle.get(), payText("").get(), destination.get()), 0);
    QCOMPARE(pay_remove(handle.get(), payText("").get(), destination.get()), 0);
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

QTEST_GUILESS_MAIN(tst_Reader)
#include "tst_reader.moc"
