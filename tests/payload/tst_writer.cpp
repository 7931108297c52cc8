/*
 * Exercises the payload writer end to end: archives are built either through the PackedArchive
 * fixture or directly with the pay_* calls on a handle from newHandle() or pay_new(), then written
 * onto a stub, opened again, unpacked and compared. Each test function runs in a fresh temporary
 * directory made by init(), with allocation tracking started there and checked in cleanup() after
 * the directory is removed, so whatever a test allocates is checked once its handles and strings
 * are released. The helpers in the anonymous namespace read fixed-width records straight out of a
 * handle's hash tables, wrap the add calls, and record what a walk over file places reports. The
 * failure tests also check that a refused write leaves the directory listing and any old output
 * file as they were.
 */
#include "allocationcheck.h"
#include "archiveformat.h"
#include "errorcapture.h"
#include "filetree.h"
#include "packedarchive.h"
#include "payloadfixture.h"
#include "paywriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/stat.h>

namespace {

using File = PackedArchive::File;
using Group = PackedArchive::Group;

// Built at run time: a literal of the whole string would put a second copy
// into this test program, which packs itself onto a payload below.
QByteArray offsetPattern()
{
    // The pattern is seventeen bytes up to and including the colon, then a '0'; the tests expect
    // the writer's digits to start right after the colon, at the pattern's offset plus 17.
    return QByteArray("__iNtErNaLoFfSeT:") + '0';
}

QByteArray offsetArea()
{
    // Pads the 18-byte pattern with zero bytes to PAY_OFFSET_STRING_SIZE in all; the rows that
    // lack this padding are refused by the writer.
    return offsetPattern() + QByteArray(PAY_OFFSET_STRING_SIZE - 18, '\0');
}

// Returns a pointer into the table's own storage for the record stored under name, so it is only
// valid while the table holds that record. The iterator is freed here to keep the allocation check
// balanced. Callers treat a null result as no record.
unsigned char *record(PayHashTable *table, const QByteArray &name)
{
    PayHashIterator *found = pay_hash_find(table, payText(name).get());
    auto *value = static_cast<unsigned char *>(pay_hash_value(found));
    pay_hash_iterator_free(found);
    return value;
}

// Records keep texts in fixed-width, zero-padded fields; strnlen stops at the first zero or at
// width, so a field filled to its width with no terminator is still read inside the record. For
// example, width 8 over "abc" followed by zeros gives "abc".
QByteArray textField(const unsigned char *record, int offset, int width)
{
    const char *field = reinterpret_cast<const char *>(record + offset);
    return QByteArray(field, int(strnlen(field, size_t(width))));
}

int addFile(PayHandle *handle, const QByteArray &name, const QByteArray &path = QByteArray(),
    const QByteArray &group = QByteArray())
{
    // Empty path and group are passed as empty strings; the tests show an empty path falls back to
    // the file's name and an empty group to "default".
    return pay_add_file(handle, payText(name).get(), payText(path).get(), payText(group).get(), 0);
}

int addGroup(PayHandle *handle, const QByteArray &name, const QByteArray &directory = QByteArray(),
    const QByteArray &parent = QByteArray(), int mode = 0)
{
    // Mode 0 is the default here; a group added with 0750 reads back 0750, while the "default"
    // group made on demand reads back 0100755.
    return pay_add_group(
        handle, payText(name).get(), payText(directory).get(), payText(parent).get(), mode, 0);
}

// What a walk over the files' places was given; the visit numbered stopAt
// answers PAY_EXISTS.
struct Visits
{
    QStringList seen;
    // Visits count from 1, so the default 0 never matches after an append and the walk is never
    // stopped.
    int stopAt = 0;
};

// Appends "name group path" for each place and answers PAY_EXISTS on the stopAt-th call; the tests
// show a non-OK answer ends the walk and becomes the walk's own result.
int recordVisit(const PayString *name, const PayString *group, const PayString *path, void *context)
{
    auto *visits = static_cast<Visits *>(context);
    visits->seen.append(
        QString::fromUtf8(payBytes(name) + ' ' + payBytes(group) + ' ' + payBytes(path)));
    return visits->seen.size() == visits->stopAt ? int(PAY_EXISTS) : int(PAY_OK);
}

// One case for each way refusesBrokenArchives breaks a write; the data rows carry it as an int and
// the test casts it back for its switch.
enum Refusal {
    MissingSource,
    SourceIsADirectory,
    MissingStub,
    NoStubName,
    PathClimbsOut,
    PathNamesNoFile,
    GroupDirectoryClimbsOut,
    MissingParent,
    ParentCycle,
    MarkerTooLong,
    OutputDirectoryMissing,
    OutputBelowAFile,
    TooLarge
};

} // namespace

// Each private slot is a test function; a slot ending in _data fills the rows that its namesake
// then runs once each.
class tst_Writer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void roundTrip();
    void writesTheSameArchiveTwice();
    void patchesTheOffsetString_data();
    void patchesTheOffsetString();
    void packsOntoARealProgram();
    void addsGroupsAndFiles();
    void visitsEveryFileWhereItUnpacks();
    void showsThePlacesBeforeWriting();
    void keepsEveryRecordOfALargeArchive();
    void refusesTextsThatDoNotFit_data();
    void refusesTextsThatDoNotFit();
    void refusesBrokenArchives_data();
    void refusesBrokenArchives();
    void findsFilesAlongTheSearchPath_data();
    void findsFilesAlongTheSearchPath();
    void packsTheFirstFoundAlongTheSearchPath();
    void setsDestinations();
    void copiesShortMarkersOnly();
    void assignsTexts_data();
    void assignsTexts();

private:
    QString path(const QString &name) const
    {
        return m_dir->filePath(name);
    }
    // Lists every entry of the temporary directory, hidden ones included, so a temporary output
    // file left by a refused write would show up in the comparisons.
    QStringList entries() const
    {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    PayHandlePtr load(const QString &archive);

    AllocationCheck m_allocations;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest calls this before every test function and every data row, so each row gets its own
// tracking run and an empty temporary directory.
void tst_Writer::init()
{
    m_allocations.start();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Writer::cleanup()
{
    m_dir.reset();
    m_allocations.verify();
}

// Opens archive into a new handle; on a non-zero result the handle is dropped and freed and null
// is returned, which callers check with QVERIFY.
PayHandlePtr tst_Writer::load(const QString &archive)
{
    PayHandlePtr handle = newHandle();
    if (pay_open_file(handle.get(), payPath(archive).get()) != 0)
        return nullptr;
    return handle;
}

void tst_Writer::roundTrip()
{
    // A size that is not a round number and spans several megabytes.
    const QByteArray big = randomBytes(3 * 1024 * 1024 + 123);
    PackedArchive packed(m_dir->path());
    // docs sits at the root, html below docs with a backslash in its directory, and none holds no
    // files; readme and big have no group and fall into "default".
    packed.addGroup({ "docs", "docs", "" })
        .addGroup({ "html", "html\\sub", "docs" })
        .addGroup({ "none", "none", "" })
        .addFile({ "readme", "", "readme.txt", "read me", 0640 })
        .addFile({ "big", "", "data/big.bin", big, 0600 })
        .addFile({ "guide", "docs", "guide.txt", "guide" })
        .addFile({ "page", "html", "pages/index.htm", "<html/>", 0755 })
        .addFile({ "blank", "docs", "blank.dat", QByteArray() })
        .setCustomData("<requirements/>");
    const QString archive = path(QStringLiteral("archive"));
    QCOMPARE(packed.write(archive), 0);

    const PayHandlePtr handle = load(archive);
    QVERIFY(handle);
    // Five files in four groups: the three named ones plus the implicit default.
    QCOMPARE(pay_file_count(handle.get()), 5);
    QCOMPARE(pay_get_i32(handle->trailer, PAY_TRAILER_GROUP_COUNT), 4);
    QCOMPARE(pay_group_file_count(handle.get(), payText("default").get()), 2);
    QCOMPARE(pay_group_file_count(handle.get(), payText("docs").get()), 2);
    QCOMPARE(pay_group_file_count(handle.get(), payText("html").get()), 1);
    QCOMPARE(pay_group_file_count(handle.get(), payText("none").get()), 0);
    // An empty name totals all groups: the big file plus 7 for "read me", 5 for "guide", 0 for the
    // blank file and 7 for "<html/>".
    QCOMPARE(pay_group_size(handle.get(), payText("").get(), 1), big.size() + 7 + 5 + 7);
    // A file name is accepted too and gives that one file's size.
    QCOMPARE(pay_group_size(handle.get(), payText("big").get(), 1), big.size());
    // Only docs' own files count: guide's 5 bytes plus the empty blank.dat; the 7 bytes of the
    // page in html, a child group, are left out.
    QCOMPARE(pay_group_size(handle.get(), payText("docs").get(), 1), 5);
    QCOMPARE(pay_get_i32(record(handle->groups, "none"), PAY_GROUP_DIRECTORY_MODE), 0100755);
    const unsigned char *custom = nullptr;
    int length = 0;
    // The custom data comes back as a pointer and a length, not as a terminated string.
    pay_custom_data(handle.get(), &custom, &length);
    QCOMPARE(
        QByteArray(reinterpret_cast<const char *>(custom), length), QByteArray("<requirements/>"));

    const QString destination = path(QStringLiteral("dest"));
    QVERIFY(QDir().mkdir(destination));
    const PayStringPtr all = payText("");
    const PayStringPtr dest = payPath(destination);
    QCOMPARE(pay_unpack(handle.get(), all.get(), dest.get()), 0);
    // Files without a mode unpack as 100644 and every directory made as 40755; html's html\sub
    // lands below docs with the backslash taken as a separator, and the empty "none" group makes
    // no directory.
    const QMap<QString, QString> expected {
        { "readme.txt", "100640:read me" },
        { "data", "40755" },
        { "data/big.bin", "100600:" + QString::fromLatin1(big) },
        { "docs", "40755" },
        { "docs/guide.txt", "100644:guide" },
        { "docs/blank.dat", "100644:" },
        { "docs/html", "40755" },
        { "docs/html/sub", "40755" },
        { "docs/html/sub/pages", "40755" },
        { "docs/html/sub/pages/index.htm", "100755:<html/>" },
    };
    QCOMPARE(snapshot(destination), expected);
    // Removing with the empty group name takes away every file and directory the unpack made.
    QCOMPARE(pay_remove(handle.get(), all.get(), dest.get()), 0);
    QVERIFY(snapshot(destination).isEmpty());
}

void tst_Writer::writesTheSameArchiveTwice()
{
    PackedArchive packed(m_dir->path());
    packed.setStub("#!stub", 04750).addFile({ "one", "g", "one.txt", "1" });
    // This write only makes the stub and the source files; its archive is not used.
    QCOMPARE(packed.write(path(QStringLiteral("unused"))), 0);

    const PayHandlePtr handle = newHandle();
    pay_set_stub_file(handle.get(), payPath(packed.stubPath()).get());
    pay_set_search_path(handle.get(), payPath(packed.sources()).get());
    // one and two share a source in group g; three has no group and falls into default.
    QCOMPARE(addGroup(handle.get(), "g", "sub"), 0);
    QCOMPARE(addFile(handle.get(), "one", "one.txt", "g"), 0);
    QCOMPARE(addFile(handle.get(), "two", "one.txt", "g"), 0);
    QCOMPARE(addFile(handle.get(), "three", "one.txt"), 0);
    const QString first = path(QStringLiteral("first"));
    const QString second = path(QStringLiteral("second"));
    QCOMPARE(pay_write_package(handle.get(), payPath(first).get()), 0);
    QCOMPARE(pay_write_package(handle.get(), payPath(second).get()), 0);
    // Two writes from one handle give identical bytes, so a write leaves the handle ready to write
    // the same archive again.
    QCOMPARE(readFile(second), readFile(first));

    struct stat status;
    QCOMPARE(stat(QFile::encodeName(first).constData(), &status), 0);
    // The stub was made 04750; the output keeps 0750, without the set-user-ID bit.
    QCOMPARE(status.st_mode & 07777, mode_t(0750));

    const PayHandlePtr loaded = load(second);
    QVERIFY(loaded);
    QCOMPARE(pay_group_file_count(loaded.get(), payText("g").get()), 2);
    // Group g holds one and two, one byte each; the whole archive adds three, for 3 bytes.
    QCOMPARE(pay_group_size(loaded.get(), payText("g").get(), 1), 2);
    QCOMPARE(pay_group_size(loaded.get(), payText("").get(), 1), 3);
}

void tst_Writer::patchesTheOffsetString_data()
{
    QTest::addColumn<QByteArray>("stub");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("patchedAt");

    // The writer reads the stub in blocks of this size.
    const int block = 256 * 1024;
    // In every row the patch point is 17 bytes past the pattern's start, just after its colon.
    const QByteArray area = offsetArea();
    QTest::newRow("near the start") << QByteArray(10, 'a') + area + "tail" << 0 << 10 + 17;
    // The 18-byte pattern ends exactly on the first block boundary.
    QTest::newRow("pattern ends a block")
        << QByteArray(block - 18, 'a') + area << 0 << block - 18 + 17;
    // Nine bytes of the pattern fall in each block.
    QTest::newRow("pattern across a block boundary")
        << QByteArray(block - 9, 'a') + area << 0 << block - 9 + 17;
    // The colon is the last byte of the first block and the '0' the first byte of the second.
    QTest::newRow("digits across a block boundary")
        << QByteArray(block - 17, 'a') + area << 0 << block - 17 + 17;
    QTest::newRow("in the second block")
        << QByteArray(block + 100, 'a') + area << 0 << block + 100 + 17;
    // The stray underscore before the pattern's own leading underscores must not shift the match.
    QTest::newRow("preceded by an underscore") << "ab_" + area << 0 << 3 + 17;
    // The first nine bytes of the pattern come just before the full pattern, so matching must
    // restart inside a failed partial match.
    QTest::newRow("after a partial match") << offsetPattern().left(9) + area << 0 << 9 + 17;
    // With no pattern the write succeeds and the stub is copied unchanged.
    QTest::newRow("absent") << QByteArray(1000, 'a') << 0 << -1;
    // Two copies are refused, whether close together or a whole block apart.
    QTest::newRow("present twice") << area + "between" + area << int(PAY_REPORTED) << -1;
    QTest::newRow("present twice across blocks")
        << area + QByteArray(block, 'a') + area << int(PAY_REPORTED) << -1;
    // The pattern without its zero padding, whether followed by other bytes or ending the stub, is
    // refused.
    QTest::newRow("no zero bytes after it")
        << "ab" + offsetPattern() + "xyz" << int(PAY_REPORTED) << -1;
    QTest::newRow("at the end of the stub") << "ab" + offsetPattern() << int(PAY_REPORTED) << -1;
}

void tst_Writer::patchesTheOffsetString()
{
    QFETCH(QByteArray, stub);
    QFETCH(int, code);
    QFETCH(int, patchedAt);

    PackedArchive packed(m_dir->path());
    packed.setStub(stub).addFile({ "one", "", "one.txt", "1" });
    const QString archive = path(QStringLiteral("archive"));
    QCOMPARE(packed.write(archive), code);
    // A refused write leaves no archive and no temporary file: only the fixture's sources and stub
    // remain.
    if (code != 0) {
        QVERIFY(!QFileInfo::exists(archive));
        QCOMPARE(entries(), QStringList({ "sources", "stub" }));
        return;
    }
    const QByteArray bytes = readFile(archive);
    QByteArray expected = stub;
    // The digits are the decimal of the archive size less 76, written over the '0' and the zeros
    // after it; for a 1000-byte archive, "924" would take the three bytes starting at patchedAt.
    const QByteArray digits = QByteArray::number(bytes.size() - 76);
    if (patchedAt >= 0)
        expected.replace(patchedAt, digits.size(), digits);
    // Only the stub's length is compared byte for byte; the rest of the archive is checked by
    // loading it.
    QCOMPARE(bytes.left(stub.size()), expected);
    QVERIFY(load(archive));
}

// The test program holds the library's offset string, as the installer does.
void tst_Writer::packsOntoARealProgram()
{
    const QString program = QCoreApplication::applicationFilePath();
    const QByteArray programBytes = readFile(program);
    // Exactly one copy must be present; with two the write would be refused, as
    // patchesTheOffsetString shows.
    QCOMPARE(programBytes.count(offsetPattern()), 1);

    const QString sources = path(QStringLiteral("sources"));
    QVERIFY(QDir().mkdir(sources));
    QFile file(sources + QStringLiteral("/a.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a");
    file.close();
    const PayHandlePtr handle = newHandle();
    pay_set_stub_file(handle.get(), payPath(program).get());
    pay_set_search_path(handle.get(), payPath(sources).get());
    QCOMPARE(addFile(handle.get(), "a", "a.txt"), 0);
    const QString archive = path(QStringLiteral("installer"));
    QCOMPARE(pay_write_package(handle.get(), payPath(archive).get()), 0);

    const QByteArray bytes = readFile(archive);
    QByteArray expected = programBytes;
    const QByteArray digits = QByteArray::number(bytes.size() - 76);
    // Only the bytes just after the colon change; the rest of the program is copied as it was.
    expected.replace(programBytes.indexOf(offsetPattern()) + 17, digits.size(), digits);
    QCOMPARE(bytes.left(programBytes.size()), expected);
    // The output takes its permission bits from the stub, as writesTheSameArchiveTwice shows, so
    // it stays runnable.
    QVERIFY(QFileInfo(archive).isExecutable());
    QVERIFY(load(archive));
}

void tst_Writer::addsGroupsAndFiles()
{
    const PayHandlePtr handle = newHandle();
    QCOMPARE(addGroup(handle.get(), "docs", "docs", "", 0750), 0);
    // A second group of the same name is refused and the first keeps its mode.
    QCOMPARE(addGroup(handle.get(), "docs"), int(PAY_EXISTS));
    QCOMPARE(pay_get_i32(record(handle->groups, "docs"), PAY_GROUP_DIRECTORY_MODE), 0750);

    // With no path the file's path is its name, and with no group it goes to "default", made on
    // demand with mode 0100755 and no directory or parent.
    QCOMPARE(addFile(handle.get(), "readme"), 0);
    const unsigned char *readme = record(handle->files, "readme");
    QCOMPARE(textField(readme, PAY_ENTRY_PATH, PAY_PATH_WIDTH), QByteArray("readme"));
    QCOMPARE(textField(readme, PAY_ENTRY_GROUP, PAY_NAME_WIDTH), QByteArray("default"));
    const unsigned char *fallback = record(handle->groups, "default");
    QVERIFY(fallback);
    QCOMPARE(pay_get_i32(fallback, PAY_GROUP_DIRECTORY_MODE), 0100755);
    QCOMPARE(textField(fallback, PAY_GROUP_DIRECTORY, PAY_PATH_WIDTH), QByteArray());
    QCOMPARE(textField(fallback, PAY_GROUP_PARENT, PAY_NAME_WIDTH), QByteArray());

    // The missing group is made even though the file is then refused.
    QCOMPARE(addFile(handle.get(), "readme", "other.txt", "extra"), int(PAY_EXISTS));
    QVERIFY(record(handle->groups, "extra"));
    // Still one file; the groups are docs, default and extra.
    QCOMPARE(pay_hash_count(handle->files), 1);
    QCOMPARE(pay_hash_count(handle->groups), 3);
}

// The paths are those an unpack makes: below the parents' directories,
// with "\\", "." and ".." worked out.
void tst_Writer::visitsEveryFileWhereItUnpacks()
{
    const PayHandlePtr handle = newHandle();
    QCOMPARE(addGroup(handle.get(), "docs", "docs"), 0);
    // ./html/ is reduced to html and placed below docs.
    QCOMPARE(addGroup(handle.get(), "html", "./html/", "docs"), 0);
    QCOMPARE(addGroup(handle.get(), "flat"), 0);
    QCOMPARE(addFile(handle.get(), "a", "x.txt"), 0);
    QCOMPARE(addFile(handle.get(), "b", "sub\\y.txt", "docs"), 0);
    QCOMPARE(addFile(handle.get(), "c", "./index.htm", "html"), 0);
    // dir/../z reduces to z, and flat has no directory, so d sits at the destination root.
    QCOMPARE(addFile(handle.get(), "d", "dir/../z", "flat"), 0);

    Visits visits;
    QCOMPARE(pay_visit_file_places(handle.get(), recordVisit, &visits), 0);
    // The walk's order is not fixed by this test, so the list is sorted first.
    visits.seen.sort();
    const QStringList places { "a default x.txt", "b docs docs/sub/y.txt",
        "c html docs/html/index.htm", "d flat z" };
    QCOMPARE(visits.seen, places);

    // Stops on the second visit: the walk returns the callback's PAY_EXISTS and makes no third
    // call.
    Visits stopped { {}, 2 };
    QCOMPARE(pay_visit_file_places(handle.get(), recordVisit, &stopped), int(PAY_EXISTS));
    QCOMPARE(stopped.seen.size(), 2);

    // Groups are placed first, so no file is visited then.
    QCOMPARE(addGroup(handle.get(), "lost", "l", "nobody"), 0);
    Visits none;
    // Collects the library's error output for the comparison below.
    const ErrorCapture errors;
    QCOMPARE(pay_visit_file_places(handle.get(), recordVisit, &none), int(PAY_REPORTED));
    QCOMPARE(errors.text(), QByteArray("Payload group does not exist :nobody\n"));
    QVERIFY(none.seen.isEmpty());
}

// The check before writing shows each place; an answer against one stops
// the write before anything is made.
void tst_Writer::showsThePlacesBeforeWriting()
{
    PackedArchive packed(m_dir->path());
    packed.addFile({ "one", "", "one.txt", "1" });
    QCOMPARE(packed.write(path(QStringLiteral("unused"))), 0);
    const PayHandlePtr handle = newHandle();
    pay_set_stub_file(handle.get(), payPath(packed.stubPath()).get());
    pay_set_search_path(handle.get(), payPath(packed.sources()).get());
    QCOMPARE(addFile(handle.get(), "one", "one.txt"), 0);
    // ./one.txt names the same source and is shown reduced to one.txt.
    QCOMPARE(addFile(handle.get(), "two", "./one.txt"), 0);

    Visits all;
    const QString written = path(QStringLiteral("written"));
    QCOMPARE(
        pay_write_package_visiting(handle.get(), payPath(written).get(), recordVisit, &all), 0);
    all.seen.sort();
    QCOMPARE(all.seen, QStringList({ "one default one.txt", "two default one.txt" }));
    QVERIFY(load(written));

    const QStringList before = entries();
    // Stopping on the second place must leave no output or temporary file behind.
    Visits stopped { {}, 2 };
    QCOMPARE(pay_write_package_visiting(handle.get(),
                 payPath(path(QStringLiteral("refused"))).get(), recordVisit, &stopped),
        int(PAY_EXISTS));
    QCOMPARE(stopped.seen.size(), 2);
    QCOMPARE(entries(), before);
}

void tst_Writer::keepsEveryRecordOfALargeArchive()
{
    // Enough records to fill several of the blocks they are kept in, with
    // refusals in between; each must still hold its own texts.
    const int files = 12500;
    const PayHandlePtr handle = newHandle();
    for (int i = 0; i < files; ++i) {
        const QByteArray name = "f" + QByteArray::number(i);
        const QByteArray group = "g" + QByteArray::number(i % 7);
        // True only for i below 7, so each group g0 to g6 is added once, just before its first
        // file.
        if (i % 7 == i)
            QCOMPARE(addGroup(handle.get(), group, group), 0);
        QCOMPARE(addFile(handle.get(), name, name + ".txt", group), 0);
        // Every 500th file also tries its name again, refused as PAY_EXISTS, and the name plus 30
        // bytes, over the 29-byte limit and refused as PAY_REPORTED; for i = 0 that is "f0" plus
        // 30 x, 32 bytes.
        if (i % 500 == 0) {
            QCOMPARE(addFile(handle.get(), name, QByteArray(), group), int(PAY_EXISTS));
            QCOMPARE(addFile(handle.get(), name + QByteArray(30, 'x'), QByteArray(), group),
                int(PAY_REPORTED));
        }
    }
    // The refusals add nothing: 12500 files and 7 groups.
    QCOMPARE(pay_hash_count(handle->files), files);
    QCOMPARE(pay_hash_count(handle->groups), 7);
    for (int i = 0; i < files; ++i) {
        const QByteArray name = "f" + QByteArray::number(i);
        const unsigned char *entry = record(handle->files, name);
        QVERIFY(entry);
        QCOMPARE(textField(entry, PAY_ENTRY_NAME, PAY_NAME_WIDTH), name);
        QCOMPARE(textField(entry, PAY_ENTRY_PATH, PAY_PATH_WIDTH), name + ".txt");
        QCOMPARE(
            textField(entry, PAY_ENTRY_GROUP, PAY_NAME_WIDTH), "g" + QByteArray::number(i % 7));
        // Each record carries its own size in a size field.
        QCOMPARE(pay_get_i32(entry, PAY_RECORD_SIZE), PAY_ENTRY_SIZE);
    }
    QCOMPARE(textField(record(handle->groups, "g3"), PAY_GROUP_DIRECTORY, PAY_PATH_WIDTH),
        QByteArray("g3"));

    // Written and read back into the same handle, every file is there; the
    // allocation check in cleanup() finds nothing left of either.
    PackedArchive packed(m_dir->path());
    // 400 files with no group or path; each holds its index as text, so f399 is 3 bytes.
    for (int i = 0; i < 400; ++i)
        packed.addFile({ "f" + QByteArray::number(i), "", "", QByteArray::number(i) });
    const QString archive = path(QStringLiteral("archive"));
    QCOMPARE(packed.write(archive), 0);
    // Opening into the handle that holds the 12500 added records leaves it with the archive's 400
    // files only.
    QCOMPARE(pay_open_file(handle.get(), payPath(archive).get()), 0);
    QCOMPARE(pay_file_count(handle.get()), 400);
    QCOMPARE(pay_group_size(handle.get(), payText("f399").get(), 1), 3);
}

void tst_Writer::refusesTextsThatDoNotFit_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArray>("parent");
    QTest::addColumn<int>("code");

    const QByteArray none;
    const QByteArray name29(29, 'n');
    const QByteArray name30(30, 'n');
    const QByteArray path253(253, 'p');
    const QByteArray path254(254, 'p');
    // 29 bytes fit every name field; here the group is its own parent, which adding a group does
    // not refuse.
    QTest::newRow("names of 29 bytes") << name29 << name29 << none << none << name29 << 0;
    // 30 bytes is one too many for each name field.
    QTest::newRow("file name of 30 bytes")
        << name30 << none << none << none << none << int(PAY_REPORTED);
    QTest::newRow("group name of 30 bytes")
        << QByteArray("f") << name30 << none << none << none << int(PAY_REPORTED);
    QTest::newRow("parent of 30 bytes")
        << QByteArray("f") << QByteArray("g") << none << none << name30 << int(PAY_REPORTED);
    // 253 bytes fit path and directory; 254 do not.
    QTest::newRow("paths of 253 bytes")
        << QByteArray("f") << QByteArray("g") << path253 << path253 << none << 0;
    QTest::newRow("path of 254 bytes")
        << QByteArray("f") << none << path254 << none << none << int(PAY_REPORTED);
    QTest::newRow("directory of 254 bytes")
        << QByteArray("f") << QByteArray("g") << none << path254 << none << int(PAY_REPORTED);
    // The limits count bytes, not characters: 14 two-byte characters (28 bytes) fit, 15 (30 bytes)
    // do not.
    QTest::newRow("two-byte characters, 28 bytes")
        << QString(14, QChar(0xE9)).toUtf8() << none << none << none << none << 0;
    QTest::newRow("two-byte characters, 30 bytes")
        << QString(15, QChar(0xE9)).toUtf8() << none << none << none << none << int(PAY_REPORTED);
    // An empty file name is refused even with a path.
    QTest::newRow("no file name") << none << none << QByteArray("x") << none << none
                                  << int(PAY_REPORTED);
}

void tst_Writer::refusesTextsThatDoNotFit()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, group);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, parent);
    QFETCH(int, code);

    const PayHandlePtr handle = newHandle();
    int result = 0;
    // Rows with no group skip addGroup, so the file goes to default.
    if (!group.isEmpty())
        result = addGroup(handle.get(), group, directory, parent);
    if (result == 0)
        result = addFile(handle.get(), name, path, group);
    QCOMPARE(result, code);
    // Nothing is kept after a refusal, not even the default group an unnamed-group file would
    // join, so a too-long name is refused before that group is made.
    if (code != 0) {
        QCOMPARE(pay_hash_count(handle->files), 0);
        QCOMPARE(pay_hash_count(handle->groups), 0);
        return;
    }
    const unsigned char *entry = record(handle->files, name);
    QCOMPARE(textField(entry, PAY_ENTRY_NAME, PAY_NAME_WIDTH), name);
    // An empty path is stored as the file's name.
    QCOMPARE(textField(entry, PAY_ENTRY_PATH, PAY_PATH_WIDTH), path.isEmpty() ? name : path);
    // An empty group name is refused.
    QCOMPARE(addGroup(handle.get(), QByteArray()), int(PAY_REPORTED));
}

void tst_Writer::refusesBrokenArchives_data()
{
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("says");
    // Each expected message is only a prefix of the captured error output.
    QTest::newRow("missing source")
        << int(MissingSource) << "Could not find payload file: gone.txt";
    // The prefix ends at the colon; the path after it is not compared.
    QTest::newRow("source is a directory")
        << int(SourceIsADirectory) << "Could not open payload file for read :";
    QTest::newRow("missing stub") << int(MissingStub) << "Could not find stub file: no-such-stub";
    QTest::newRow("no stub name") << int(NoStubName) << "Could not find stub file: ";
    QTest::newRow("path climbs out")
        << int(PathClimbsOut) << "Payload path leaves the destination: dir/../../ok.txt";
    QTest::newRow("path names no file")
        << int(PathNamesNoFile) << "Payload path names no file: dir/";
    QTest::newRow("group directory climbs out")
        << int(GroupDirectoryClimbsOut) << "Payload path leaves the destination: up";
    QTest::newRow("missing parent group")
        << int(MissingParent) << "Payload group does not exist :nobody";
    QTest::newRow("parent cycle") << int(ParentCycle) << "Payload group parents form a cycle :a";
    // pay_new accepts this nine-byte marker; only the write refuses it.
    QTest::newRow("marker too long")
        << int(MarkerTooLong) << "Marker does not fit the trailer: pAyLodE12";
    QTest::newRow("output directory missing")
        << int(OutputDirectoryMissing) << "Could not open temp file for write: ";
    QTest::newRow("output below a file")
        << int(OutputBelowAFile) << "Could not open temp file for write: ";
    QTest::newRow("too large") << int(TooLarge) << "Payload archive too large: huge";
}

void tst_Writer::refusesBrokenArchives()
{
    QFETCH(int, refusal);
    QFETCH(QString, says);

    PackedArchive packed(m_dir->path());
    packed.addFile({ "ok", "", "ok.txt", "ok" }).addFile({ "dir/x", "", "dir/x", "x" });
    // This write only makes the stub and sources: ok.txt and dir/x, which also makes dir a
    // directory.
    QCOMPARE(packed.write(path(QStringLiteral("first"))), 0);
    const QString output = path(QStringLiteral("output"));
    // An existing output that each failure must leave still holding "old".
    QFile old(output);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QStringList before = entries();

    const PayHandlePtr handle
        = PayHandlePtr(pay_new(payText(refusal == MarkerTooLong ? "pAyLodE12" : "pAyLodE").get()));
    pay_set_stub_file(handle.get(), payPath(packed.stubPath()).get());
    pay_set_search_path(handle.get(), payPath(packed.sources()).get());
    QCOMPARE(addFile(handle.get(), "ok", "ok.txt"), 0);
    QString target = output;
    switch (Refusal(refusal)) {
    case MissingSource:
        // Adding only records the name; the missing source is found missing at write time.
        QCOMPARE(addFile(handle.get(), "gone", "gone.txt"), 0);
        break;
    case SourceIsADirectory:
        // dir exists as the directory that holds dir/x.
        QCOMPARE(addFile(handle.get(), "dir", "dir"), 0);
        break;
    case MissingStub:
        pay_set_stub_file(handle.get(), payText("no-such-stub").get());
        break;
    case NoStubName:
        pay_set_stub_file(handle.get(), payText("").get());
        break;
    case PathClimbsOut:
        // dir/../../ok.txt climbs one level above the destination.
        QCOMPARE(addFile(handle.get(), "out", "dir/../../ok.txt"), 0);
        break;
    case PathNamesNoFile:
        // The trailing slash leaves no file name.
        QCOMPARE(addFile(handle.get(), "slash", "dir/"), 0);
        break;
    case GroupDirectoryClimbsOut:
        // A group directory of .. is refused at write even though the group holds no file.
        QCOMPARE(addGroup(handle.get(), "up", ".."), 0);
        break;
    case MissingParent:
        // child's parent is never added; x gives child a file.
        QCOMPARE(addGroup(handle.get(), "child", "c", "nobody"), 0);
        QCOMPARE(addFile(handle.get(), "x", "dir/x", "child"), 0);
        break;
    case ParentCycle:
        // The cycle is refused though neither group holds a file.
        QCOMPARE(addGroup(handle.get(), "a", "a", "b"), 0);
        QCOMPARE(addGroup(handle.get(), "b", "b", "a"), 0);
        break;
    case OutputDirectoryMissing:
        target = path(QStringLiteral("missing/output"));
        break;
    case OutputBelowAFile:
        // output is a regular file, so nothing can be made below it.
        target = output + QStringLiteral("/inner");
        break;
    case TooLarge: {
        // Sparse: refused from its size before any of it is copied.
        QFile huge(packed.sources() + QStringLiteral("/huge"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(INT32_MAX) - 1000));
        huge.close();
        QCOMPARE(addFile(handle.get(), "huge"), 0);
        break;
    }
    case MarkerTooLong:
        break;
    }
    const ErrorCapture errors;
    // Whatever the cause, the write reports a message and returns PAY_REPORTED, and the listing
    // and old output stay as they were.
    QCOMPARE(pay_write_package(handle.get(), payPath(target).get()), int(PAY_REPORTED));
    QVERIFY2(errors.text().startsWith(says.toUtf8()), errors.text().constData());
    QCOMPARE(entries(), before);
    QCOMPARE(readFile(output), QByteArray("old"));
}

void tst_Writer::findsFilesAlongTheSearchPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("directories");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("found");

    QTest::newRow("first directory that has it") << "both"
                                                 << "a:b" << 0 << "a/both";
    QTest::newRow("order of the list") << "both"
                                       << "b:a" << 0 << "b/both";
    QTest::newRow("later directory") << "only-b"
                                     << "a:b" << 0 << "b/only-b";
    // Empty entries from runs of separators are skipped.
    QTest::newRow("runs of separators") << "only-b"
                                        << "::a:::b:" << 0 << "b/only-b";
    QTest::newRow("below a directory") << "sub/deep"
                                       << "a:b" << 0 << "b/sub/deep";
    QTest::newRow("not there") << "none"
                               << "a:b" << int(PAY_NOT_FOUND) << "";
    // With an empty list the name, made absolute below, is found as it is.
    QTest::newRow("no list") << "a/both"
                             << "" << 0 << "a/both";
    QTest::newRow("no list, not there") << "none"
                                        << "" << int(PAY_NOT_FOUND) << "none";
}

void tst_Writer::findsFilesAlongTheSearchPath()
{
    QFETCH(QString, name);
    QFETCH(QString, directories);
    QFETCH(int, code);
    QFETCH(QString, found);

    // Empty files; only their presence matters.
    for (const char *file : { "a/both", "b/both", "b/only-b", "b/sub/deep" }) {
        QVERIFY(QDir().mkpath(QFileInfo(path(file)).path()));
        QFile made(path(QString::fromLatin1(file)));
        QVERIFY(made.open(QIODevice::WriteOnly));
    }
    const QString root = m_dir->path() + '/';
    QStringList absolute;
    // Empty parts stay empty so separator runs reach the call unchanged; the others are made
    // absolute under the temporary directory.
    for (const QString &part : directories.split(':'))
        absolute << (part.isEmpty() ? part : root + part);
    const PayStringPtr result(pay_str_new());
    // With no list the name itself is made absolute.
    const QString lookedUp = directories.isEmpty() ? root + name : name;
    QCOMPARE(
        pay_find_in_path(payPath(lookedUp).get(), payPath(absolute.join(':')).get(), result.get()),
        code);
    if (code == 0)
        QCOMPARE(QString::fromUtf8(payBytes(result.get())), root + found);

    // An absolute name is looked up as it is.
    QCOMPARE(
        pay_find_in_path(payPath(root + "b/only-b").get(), payText("a").get(), result.get()), 0);
    QCOMPARE(QString::fromUtf8(payBytes(result.get())), root + "b/only-b");
}

// Names missing from the first directory are found in the second; those
// it has are taken from it, whichever was looked up first.
void tst_Writer::packsTheFirstFoundAlongTheSearchPath()
{
    const QString first = path(QStringLiteral("first"));
    const QString second = path(QStringLiteral("second"));
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
    const QString stub = path(QStringLiteral("stub"));
    QVERIFY(writeFile(stub, "#!stub"));
    const PayHandlePtr handle = newHandle();
    pay_set_stub_file(handle.get(), payPath(stub).get());
    pay_set_search_path(handle.get(), payPath(first + ':' + second).get());
    // Even-numbered names exist in both directories, odd ones only in the second; each is added
    // with no path, so its name is also its path.
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("n%1").arg(i);
        QVERIFY(writeFile(second + '/' + name, "second " + name.toLatin1()));
        if (i % 2 == 0)
            QVERIFY(writeFile(first + '/' + name, "first " + name.toLatin1()));
        QCOMPARE(addFile(handle.get(), name.toLatin1()), 0);
    }
    const QString archive = path(QStringLiteral("archive"));
    QCOMPARE(pay_write_package(handle.get(), payPath(archive).get()), 0);

    const PayHandlePtr loaded = load(archive);
    QVERIFY(loaded);
    const QString destination = path(QStringLiteral("dest"));
    QVERIFY(QDir().mkdir(destination));
    // Unpacking shows which copy was packed: the first directory's for even names, the second's
    // for odd.
    QCOMPARE(pay_unpack(loaded.get(), payText("").get(), payPath(destination).get()), 0);
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("n%1").arg(i);
        QCOMPARE(readFile(destination + '/' + name),
            QByteArray(i % 2 == 0 ? "first " : "second ") + name.toLatin1());
    }
}

void tst_Writer::setsDestinations()
{
    const PayHandlePtr handle = newHandle();
    QCOMPARE(addGroup(handle.get(), "docs", "docs"), 0);
    // An empty group name sets the handle's default destination rather than a group's.
    pay_set_destination(handle.get(), payText("").get(), payText("/opt/product").get());
    QCOMPARE(payBytes(handle->default_destination), QByteArray("/opt/product"));

    pay_set_destination(handle.get(), payText("docs").get(), payText("/usr/share/doc").get());
    const unsigned char *docs = record(handle->groups, "docs");
    QCOMPARE(textField(docs, PAY_GROUP_DESTINATION, PAY_PATH_WIDTH), QByteArray("/usr/share/doc"));
    const QByteArray longest(300, 'd');
    // 300 bytes are cut to the first 255, followed by a zero byte inside the field.
    pay_set_destination(handle.get(), payText("docs").get(), payText(longest).get());
    QCOMPARE(textField(docs, PAY_GROUP_DESTINATION, PAY_PATH_WIDTH), longest.left(255));
    QCOMPARE(docs[PAY_GROUP_DESTINATION + 255], 0);

    // An unknown group is ignored: no group is made and the default is untouched.
    pay_set_destination(handle.get(), payText("nobody").get(), payText("/x").get());
    QCOMPARE(pay_hash_count(handle->groups), 1);
    QCOMPARE(payBytes(handle->default_destination), QByteArray("/opt/product"));
}

void tst_Writer::copiesShortMarkersOnly()
{
    // A three-byte marker is copied into the trailer's marker slot.
    const PayHandlePtr shortMarker(pay_new(payText("abc").get()));
    const unsigned char *trailer = pay_trailer_marker(shortMarker.get());
    QVERIFY(trailer);
    QCOMPARE(textField(trailer, 0, 8), QByteArray("abc"));

    const PayHandlePtr program = newHandle();
    // The handle from newHandle() reads back an empty marker field.
    trailer = pay_trailer_marker(program.get());
    QVERIFY(trailer);
    QCOMPARE(textField(trailer, 0, 8), QByteArray());

    // An empty marker leaves no trailer marker at all.
    const PayHandlePtr empty(pay_new(payText("").get()));
    QVERIFY(!pay_trailer_marker(empty.get()));
}

void tst_Writer::assignsTexts_data()
{
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QByteArray>("text");

    // A two-byte UTF-8 character checks that the UTF-8 variant keeps the bytes as given.
    QTest::newRow("utf-8") << false << QByteArray("caf\xc3\xa9");
    QTest::newRow("ascii") << true << QByteArray("plain");
}

// A string is made where there was none; one that is there keeps its place.
void tst_Writer::assignsTexts()
{
    QFETCH(bool, ascii);
    QFETCH(QByteArray, text);
    // Both assign functions share one signature, so either can be picked per row.
    const auto assign = ascii ? pay_assign_ascii : pay_assign_utf8;

    PayString *string = nullptr;
    assign(&string, "first");
    QVERIFY(string);
    PayString *const made = string;
    // Reassigning an existing string keeps the same object and replaces its text.
    assign(&string, text.constData());
    QCOMPARE(string, made);
    QCOMPARE(payBytes(string), text);
    // Freed by hand, since the allocation check in cleanup() would otherwise find it.
    pay_str_free(string);
}

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code for a class
// declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_Writer)
#include "tst_writer.moc"
