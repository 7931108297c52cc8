/*
 * Checks TPayload end to end against archives written into a per-test temporary directory. It
 * covers opening and the counts and sizes a payload reports, whether a path is one its unpack
 * leaves as a file, the error code kept after each call, and which destination a removal without
 * one falls back to. It also covers custom data read as text and as raw bytes, building and
 * writing an archive through the setters, and rewriting custom data in place. PackedArchive and
 * ArchiveBuilder make the archives, and every test function runs between init, which starts an
 * AllocationCheck, and cleanup, which verifies it.
 */
#include "allocationcheck.h"
#include "archivebuilder.h"
#include "errorcapture.h"
#include "filetree.h"
#include "memmanage.h"
#include "packedarchive.h"
#include "payerror.h"
#include "tpayload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

using File = PackedArchive::File;
using Group = PackedArchive::Group;

// Copies the custom data through the pointer and length out-parameters into a QByteArray, so zero
// bytes inside it survive; if customData leaves the pointer null and the length 0, the result is
// an empty array, which compares equal to QByteArray().
QByteArray customBytes(const TPayload &payload)
{
    const unsigned char *data = nullptr;
    int length = 0;
    payload.customData(&data, &length);
    return QByteArray(reinterpret_cast<const char *>(data), length);
}

} // namespace

class tst_TPayload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensAndAnswers();
    void holdsTheFilesItUnpacks_data();
    void holdsTheFilesItUnpacks();
    void remembersTheLastError();
    void remembersTheDestination_data();
    void remembersTheDestination();
    void readsCustomDataAsText_data();
    void readsCustomDataAsText();
    void writesThroughItsSetters();
    void rewritesCustomData();

private:
    QString path(const QString &name) const
    {
        return m_dir->filePath(name);
    }
    QString packSample(const QByteArray &custom = QByteArray());
    QString layOutMisplacingGroups();

    AllocationCheck m_allocations;
    // Recreated for each test function, so the fixed names archive, unpacked and the like never
    // meet leftovers of another test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_TPayload::init()
{
    m_allocations.start();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_TPayload::cleanup()
{
    // The temporary directory is destroyed before verify(), so its teardown falls inside the span
    // that start() opened.
    m_dir.reset();
    m_allocations.verify();
}

// Two files, readme with 4000 bytes in the unnamed group and guide with 6000 bytes in docs, 10000
// bytes in all; a nonzero result from write() gives an empty path instead of the archive's.
QString tst_TPayload::packSample(const QByteArray &custom)
{
    PackedArchive packed(m_dir->path());
    packed.addGroup({ "docs", "docs", "" })
        .addFile({ "readme", "", "readme.txt", QByteArray(4000, 'r') })
        .addFile({ "guide", "docs", "guide.txt", QByteArray(6000, 'g') })
        .setCustomData(custom);
    const QString archive = path(QStringLiteral("archive"));
    return packed.write(archive) == 0 ? archive : QString();
}

void tst_TPayload::opensAndAnswers()
{
    TPayload payload("pAyLodE");
    QVERIFY(!payload.isLoaded());
    QCOMPARE(payload.fileCount(), 0);
    QCOMPARE(payload.groupCount(), 0);
    // Before any open the size query still answers, with 0.
    QCOMPARE(payload.groupSize(TStr::null, 1), 0);

    QVERIFY(payload.open(packSample()));
    QVERIFY(payload.isLoaded());
    QCOMPARE(payload.lastError(), 0);
    QCOMPARE(payload.fileCount(), 2);
    // Only docs was added, yet two groups are counted, so the payload reports a group beyond the
    // ones named.
    QCOMPARE(payload.groupCount(), 2);
    QCOMPARE(payload.groupFileCount(QStringLiteral("docs")), 1);
    // guide is a file, not a group, so its group file count is 0.
    QCOMPARE(payload.groupFileCount(QStringLiteral("guide")), 0);
    // Sizes are divided by the unit and truncated: 10000 bytes over 1024 is 9.77, reported as 9,
    // and docs' 6000 bytes over 1000 give 6.
    QCOMPARE(payload.groupSize(TStr::null, 1024), 9);
    // A file's name is accepted too: guide's own 6000 bytes come back with a unit of 1.
    QCOMPARE(payload.groupSize(QStringLiteral("guide"), 1), 6000);
    QCOMPARE(payload.groupSize(QStringLiteral("docs"), 1000), 6);
}

void tst_TPayload::holdsTheFilesItUnpacks_data()
{
    // Each expectation comes from the file system after the unpack, not from the row, so spellings
    // with ./, doubled slashes or .. must answer like the plain path they reach.
    QTest::addColumn<bool>("misplacing");
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("a file at the top") << false << "readme.txt";
    QTest::newRow("a file in a group's directory") << false << "docs/guide.txt";
    QTest::newRow("the same, written otherwise") << false << "./docs//guide.txt";
    QTest::newRow("a way back up") << false << "docs/../readme.txt";
    QTest::newRow("a file's name alone") << false << "guide.txt";
    QTest::newRow("a group's directory") << false << "docs";
    QTest::newRow("nothing of the payload") << false << "setup.xml";
    QTest::newRow("misplacing: a file at the top") << true << "readme.txt";
    QTest::newRow("misplacing: a file in a group's directory") << true << "docs/guide.txt";
    QTest::newRow("misplacing: a file whose group's parent is missing") << true << "lost.txt";
    QTest::newRow("misplacing: a file whose group leaves the destination") << true << "../away.txt";
    QTest::newRow("misplacing: that file inside the destination") << true << "away.txt";
}

// An archive the writer would refuse: one group lacks its parent, so an
// unpack puts its files below the destination itself, and one leads out
// of the destination, so an unpack writes none of its files.
QString tst_TPayload::layOutMisplacingGroups()
{
    ArchiveBuilder laidOut;
    laidOut.addGroup({ "top", "", "" })
        .addGroup({ "docs", "docs", "" })
        .addGroup({ "lost", "lost", "gone" })
        .addGroup({ "away", "..", "" })
        .addFile({ "readme", "top", "readme.txt", "r" })
        .addFile({ "guide", "docs", "guide.txt", "g" })
        .addFile({ "orphan", "lost", "lost.txt", "o" })
        .addFile({ "escape", "away", "away.txt", "e" });
    const QString archive = path(QStringLiteral("archive"));
    return writeFile(archive, laidOut.build()) ? archive : QString();
}

// Answers what the unpack then makes, and asking leaves no trace.
void tst_TPayload::holdsTheFilesItUnpacks()
{
    QFETCH(bool, misplacing);
    QFETCH(QString, relativePath);
    TPayload payload("pAyLodE");
    // Before open nothing is held, whatever the path.
    QVERIFY(!payload.holdsFile(relativePath));
    QVERIFY(payload.open(misplacing ? layOutMisplacingGroups() : packSample()));
    const QString unpacked = path(QStringLiteral("unpacked"));
    QVERIFY(QDir().mkdir(unpacked));
    {
        // Scoped to the unpack, so the capture made afterwards sees only what holdsFile prints.
        const ErrorCapture unpackErrors;
        // The misplacing archive makes unpack return false; the check below still compares against
        // whatever it left on disk.
        QCOMPARE(payload.unpack(TStr::null, unpacked), !misplacing);
    }
    // The message and code left by the unpack are kept so that holdsFile can be shown to change
    // neither.
    const QString lastMessage = payload.lastMessage().toQString();
    const int lastError = payload.lastError();

    const ErrorCapture errors;
    QCOMPARE(
        payload.holdsFile(relativePath), QFileInfo(QDir(unpacked).filePath(relativePath)).isFile());
    QCOMPARE(errors.text(), QByteArray());
    QCOMPARE(payload.lastMessage().toQString(), lastMessage);
    QCOMPARE(payload.lastError(), lastError);
}

void tst_TPayload::remembersTheLastError()
{
    TPayload payload("pAyLodE");
    QCOMPARE(payload.lastError(), 0);
    // A path that cannot be opened gives PAY_REPORTED, while a readable file that is not an
    // archive, 200 bytes of p, gives PAY_NO_ARCHIVE.
    QVERIFY(!payload.open(path(QStringLiteral("missing"))));
    QCOMPARE(payload.lastError(), int(PAY_REPORTED));
    QFile plain(path(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write(QByteArray(200, 'p'));
    plain.close();
    QVERIFY(!payload.open(plain.fileName()));
    QCOMPARE(payload.lastError(), int(PAY_NO_ARCHIVE));
    // A failed open leaves the payload unloaded: counts drop to 0 and unpack refuses with
    // PAY_NOT_LOADED.
    QCOMPARE(payload.fileCount(), 0);
    QCOMPARE(payload.groupCount(), 0);
    QVERIFY(!payload.unpack(TStr::null, m_dir->path()));
    QCOMPARE(payload.lastError(), int(PAY_NOT_LOADED));
    // groupSize returns 0 and also records PAY_NOT_LOADED.
    QCOMPARE(payload.groupSize(TStr::null, 1), 0);
    QCOMPARE(payload.lastError(), int(PAY_NOT_LOADED));
    // A successful open clears the code back to 0.
    QVERIFY(payload.open(packSample()));
    QCOMPARE(payload.lastError(), 0);
}

void tst_TPayload::remembersTheDestination_data()
{
    QTest::addColumn<QString>("later");
    // Both rows pass a destination with no characters: one a null QString, the other an empty one.
    QTest::newRow("null text") << QString();
    QTest::newRow("empty text") << QStringLiteral("");
}

// The removal that names no destination cleans where the unpack went, and
// an empty text never stands for the library's default.
void tst_TPayload::remembersTheDestination()
{
    QFETCH(QString, later);

    const QString archive = packSample();
    const QString first = path(QStringLiteral("first"));
    const QString second = path(QStringLiteral("second"));
    QVERIFY(QDir().mkdir(first));
    QVERIFY(QDir().mkdir(second));
    TPayload payload("pAyLodE");
    QVERIFY(payload.open(archive));
    QVERIFY(payload.unpack(TStr::null, first));
    // Unpacking again with a null or empty destination still succeeds, and first afterwards holds
    // exactly the three entries checked next.
    QVERIFY(payload.unpack(TStr::null, later));
    QCOMPARE(pathsOf(snapshot(first)), QStringList({ "docs", "docs/guide.txt", "readme.txt" }));
    QVERIFY(payload.unpack(QStringLiteral("docs"), second));
    // The removal is given later, yet it empties second, where the most recent unpack went, and
    // leaves first untouched.
    QVERIFY(payload.removeUnpacked(TStr::null, later));
    QVERIFY(snapshot(second).isEmpty());
    QCOMPARE(snapshot(first).size(), 3);
    QVERIFY(payload.removeUnpacked(TStr::null, first));
    QVERIFY(snapshot(first).isEmpty());
    // With nothing left unpacked, a removal with a default TStr destination still reports success.
    QVERIFY(payload.removeUnpacked(TStr::null, TStr()));
}

void tst_TPayload::readsCustomDataAsText_data()
{
    QTest::addColumn<QByteArray>("custom");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QByteArray() << QStringLiteral("");
    QTest::newRow("without a zero byte") << QByteArray("<req/>") << QStringLiteral("<req/>");
    // Text stops at the first zero byte, so these twelve bytes read as <req/>, and a leading zero
    // gives an empty text.
    QTest::newRow("text before zero bytes")
        << QByteArray("<req/>\0\0rest", 12) << QStringLiteral("<req/>");
    QTest::newRow("starting with a zero byte") << QByteArray("\0x", 2) << QStringLiteral("");
    QTest::newRow("non-ASCII") << QByteArray("gr\xC3\xBC\xC3\x9F") << QStringLiteral("gr????");
}

void tst_TPayload::readsCustomDataAsText()
{
    QFETCH(QByteArray, custom);
    QFETCH(QString, text);

    TPayload payload("pAyLodE");
    QVERIFY(payload.open(packSample(custom)));
    const QString read = payload.customData().toQString();
    QCOMPARE(read, text);
    // Even with no custom data the text is empty, not null.
    QVERIFY(!read.isNull());
    // The raw bytes keep everything, zeros included, so they equal the packed custom data exactly.
    QCOMPARE(customBytes(payload), custom);
}

void tst_TPayload::writesThroughItsSetters()
{
    // sources is written once to an unused archive; after that its sources() directory and
    // stubPath() are what the payload below draws on.
    PackedArchive sources(m_dir->path());
    sources.addFile({ "a", "", "a.txt", "aa" }).addFile({ "b", "", "sub/b.txt", "b" });
    QCOMPARE(sources.write(path(QStringLiteral("unused"))), 0);

    TPayload payload("pAyLodE");
    payload.setStubFile(sources.stubPath());
    // Two search directories joined by a colon, the sources directory and its sub directory, where
    // b.txt is found by its bare name.
    payload.setSearchPath(sources.sources() + ':' + sources.sources() + QStringLiteral("/sub"));
    QVERIFY(payload.addGroup(QStringLiteral("sub"), QStringLiteral("sub"), TStr(), 0, 0));
    // A second group named sub is refused with PAY_EXISTS, even with different other arguments.
    QVERIFY(!payload.addGroup(QStringLiteral("sub"), TStr(), TStr(), 0, 0));
    QCOMPARE(payload.lastError(), int(PAY_EXISTS));
    QVERIFY(payload.addFile(QStringLiteral("a"), QStringLiteral("a.txt"), TStr::null, 0));
    QVERIFY(
        payload.addFile(QStringLiteral("b"), QStringLiteral("b.txt"), QStringLiteral("sub"), 0));
    // The 15-character text is padded to the minimum of 20 bytes; the reader below sees five zero
    // bytes after it.
    payload.putCustomData(QStringLiteral("<requirements/>"), 20);
    payload.setDestination(QStringLiteral("sub"), QStringLiteral("/opt/sub"));

    // Writing below a directory that does not exist fails with PAY_REPORTED, and the same payload
    // can still write afterwards.
    QVERIFY(!payload.write(path(QStringLiteral("missing/out"))));
    QCOMPARE(payload.lastError(), int(PAY_REPORTED));
    const QString archive = path(QStringLiteral("written"));
    QVERIFY(payload.write(archive));
    QCOMPARE(payload.lastError(), 0);
    QCOMPARE(payload.fileCount(), 2);

    TPayload reader("pAyLodE");
    QVERIFY(reader.open(archive));
    QCOMPARE(customBytes(reader), QByteArray("<requirements/>\0\0\0\0\0", 20));
    QCOMPARE(reader.customData().toQString(), QStringLiteral("<requirements/>"));
    const QString destination = path(QStringLiteral("dest"));
    QVERIFY(QDir().mkdir(destination));
    QVERIFY(reader.unpack(TStr::null, destination));
    // Files come out with mode 644 and the sub group's directory with 755; b.txt lands in sub
    // because sub is its group.
    QCOMPARE(snapshot(destination),
        (QMap<QString, QString> {
            { "a.txt", "100644:aa" }, { "sub", "40755" }, { "sub/b.txt", "100644:b" } }));

    // A text longer than the minimum is kept whole, without a terminator.
    payload.putCustomData(TStr("abc"), 2);
    QCOMPARE(customBytes(payload), QByteArray("abc"));
    payload.clearCustomData();
    QCOMPARE(customBytes(payload), QByteArray());
}

void tst_TPayload::rewritesCustomData()
{
    const QString archive = packSample("0123456789");
    TPayload payload("pAyLodE");
    // The buffer comes from the library's allocator and is handed to putCustomData; the test does
    // not free it.
    auto *data = static_cast<unsigned char *>(pay_checked_alloc(3));
    memcpy(data, "xyz", 3);
    payload.putCustomData(data, 3);
    // setCustomData writes into an archive the payload has not opened: three bytes fit the
    // ten-byte area and give 0, while the 21-character text does not and gives PAY_REPORTED.
    QCOMPARE(payload.setCustomData(archive), 0);
    payload.putCustomData(TStr("too long for the area"), 0);
    QCOMPARE(payload.setCustomData(archive), int(PAY_REPORTED));

    QVERIFY(payload.open(archive));
    // Only the first three bytes were replaced, 0123456789 became xyz3456789, so the area keeps
    // its ten bytes.
    QCOMPARE(customBytes(payload), QByteArray("xyz3456789"));
    FILE *file = fopen(QFile::encodeName(archive).constData(), "r+");
    QVERIFY(file);
    // The custom data just read, xyz3456789, is written back through the already open stream.
    QCOMPARE(payload.writeCustomData(file), 0);
    fclose(file);
    // right(86).left(10) picks the ten bytes that end 76 bytes before the archive's end, where the
    // custom area sits.
    QCOMPARE(readFile(archive).right(76 + 10).left(10), QByteArray("xyz3456789"));
}

QTEST_GUILESS_MAIN(tst_TPayload)
#include "tst_tpayload.moc"
