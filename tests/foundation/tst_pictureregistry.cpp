/*
 * Tests TUlkPictureRegistry::find(), which looks a picture name up in a decoded cache, then on
 * disk, then in installed collections. lookupOrder puts pictures of distinct widths in each source
 * a row asks for, and reads the width of the answer to tell which source won. init() gives each
 * test a fresh temporary root, and cleanup() drops it. The other tests count collection calls to
 * show that hits are cached and misses are not, that collection names are unique, and that
 * removing a collection drops its cached pictures. An absent answer and a present but null image
 * are different outcomes.
 */
#include "currentdirectoryguard.h"
#include "rootonly.h"
#include "ulkpictureregistry.h"
#include "ulktrustedread.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// Each source holds a picture of its own width, so the answer shows which
// source gave it.
enum Width {
    Decoded = 1,
    AbsoluteFile = 2,
    PathFile = 3,
    FirstCollection = 4,
    SecondCollection = 5
};
// Unknown expects no answer at all; Undecodable expects an answer holding a null image.
enum Expected { Unknown = 0, Undecodable = -1 };

// Bits combined in each lookupOrder row to say where the picture is and how its file is set up.
enum Source {
    InCache = 0x01,
    OnDisk = 0x02, // at the absolute name, or in the working directory for a relative one
    OnPicturePath = 0x04,
    InFirst = 0x08,
    InSecond = 0x10,
    NotAPicture = 0x20, // what is on disk does not decode
    OfAnotherUser = 0x40, // the files on disk and on the picture path belong to another user
    InPrivateDirectory = 0x80, // the file on disk is writable by others, in a private directory
};

class tst_PictureRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lookupOrder_data();
    void lookupOrder();
    void collectionPictureDecodedOnce();
    void collectionInstalledOnce();
    void removedCollectionTakesItsPictures();
    void nullAndEmptyNamesUnknown();

private:
    QString folder(const QString &name) const;

    std::unique_ptr<QTemporaryDir> m_root;
};

namespace {

// One pixel high, so only the width carries meaning.
QImage picture(int width)
{
    QImage image(width, 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A collection callback that answers only its one name; calls, when given, counts every time it is
// asked, hit or miss.
TUlkPictureRegistry::Collection holding(const QString &name, int width, int *calls = nullptr)
{
    return [name, width, calls](const QString &asked) {
        if (calls)
            ++*calls;
        return asked == name ? picture(width) : QImage();
    };
}

bool writePicture(const QString &path, int width)
{
    // Written as PNG so the disk and picture-path cases hold a file that decodes.
    return picture(width).save(path, "PNG");
}

bool writeText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("not a picture\n") > 0;
}

} // namespace

QString tst_PictureRegistry::folder(const QString &name) const
{
    // Creates the folder under the temporary root on demand, so it exists before files are written
    // into it or it is put on the picture path.
    const QString path = m_root->filePath(name);
    QDir().mkpath(path);
    return path;
}

void tst_PictureRegistry::init()
{
    // A fresh temporary root per test keeps one row's files from being found by the next.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
}

void tst_PictureRegistry::cleanup()
{
    m_root.reset();
}

void tst_PictureRegistry::lookupOrder_data()
{
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<int>("sources");
    QTest::addColumn<int>("expected");

    // Every source at once, so each row removes sources to show which one comes next.
    const int all = InCache | OnDisk | OnPicturePath | InFirst | InSecond;
    QTest::newRow("decoded before everything") << true << all << int(Decoded);
    QTest::newRow("absolute file before the collections")
        << true << (all & ~InCache) << int(AbsoluteFile);
    // An absolute file that does not decode still ends the search, with a null image; the first
    // collection is never reached.
    QTest::newRow("absolute file that does not decode")
        << true << (OnDisk | NotAPicture | InFirst) << int(Undecodable);
    QTest::newRow("missing absolute file, then the collections")
        << true << int(InFirst) << int(FirstCollection);
    QTest::newRow("relative name on the picture path")
        << false << (all & ~InCache) << int(PathFile);
    // A relative name is not looked for in the working directory, even though the file sits there.
    QTest::newRow("relative name never read from the working directory")
        << false << (OnDisk | InFirst) << int(FirstCollection);
    QTest::newRow("collections in installation order")
        << false << (InFirst | InSecond) << int(FirstCollection);
    QTest::newRow("second collection") << false << int(InSecond) << int(SecondCollection);
    // Only a file in the working directory, which no lookup step reads, so nothing is found.
    QTest::newRow("nobody") << false << int(OnDisk) << int(Unknown);
    QTest::newRow("another user's absolute file passed over")
        << true << (OnDisk | OfAnotherUser | InFirst) << int(FirstCollection);
    QTest::newRow("another user's file on the picture path passed over")
        << false << (OnPicturePath | OfAnotherUser | InSecond) << int(SecondCollection);
    // A file writable by others still counts when its directory is listed as private.
    QTest::newRow("any file of a private directory")
        << true << (OnDisk | InPrivateDirectory | InFirst) << int(AbsoluteFile);
}

void tst_PictureRegistry::lookupOrder()
{
    QFETCH(bool, absolute);
    QFETCH(int, sources);
    QFETCH(int, expected);

    const QString disk = folder(QStringLiteral("disk"));
    const QString picturePath = folder(QStringLiteral("path"));
    const QString fileName = QStringLiteral("pic.png");
    // The absolute form points into disk, the same place a relative name would reach from the
    // working directory.
    const QString name = absolute ? QDir(disk).filePath(fileName) : fileName;
    const CurrentDirectoryGuard workingDirectory;
    // Makes disk the working directory, so the relative rows have a file there for the lookup to
    // pass over.
    QVERIFY(QDir::setCurrent(disk));

    TUlkPictureRegistry registry;
    // An empty folder ahead of picturePath shows that the search carries on along the path.
    registry.setFilePath({ folder(QStringLiteral("elsewhere")), picturePath });
    if (sources & InCache)
        registry.setImage(name, picture(Decoded));
    if (sources & OnDisk && sources & NotAPicture)
        QVERIFY(writeText(QDir(disk).filePath(fileName)));
    else if (sources & OnDisk)
        QVERIFY(writePicture(QDir(disk).filePath(fileName), AbsoluteFile));
    if (sources & OnPicturePath)
        QVERIFY(writePicture(QDir(picturePath).filePath(fileName), PathFile));
    // The rows on ownership and permissions need root, as the message says; the macro decides what
    // happens otherwise.
    if (sources & (OfAnotherUser | InPrivateDirectory))
        ULK_REQUIRE_ROOT("the file rule applies to root only");
    // Gives whichever of the two files exist another owner and group.
    for (const QString &file :
        { QDir(disk).filePath(fileName), QDir(picturePath).filePath(fileName) })
        if (sources & OfAnotherUser && QFile::exists(file))
            QCOMPARE(chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    if (sources & InPrivateDirectory) {
        // 0x6666 in QFile::Permissions is read and write for owner, user, group and others.
        QVERIFY(QFile::setPermissions(QDir(disk).filePath(fileName), QFile::Permissions(0x6666)));
        ulkAddPrivateDirectory(disk);
    }
    // The guard runs on every return from here on, including the early returns below.
    const auto privateDirectory = qScopeGuard([&disk] { ulkRemovePrivateDirectory(disk); });
    // A collection without the name is installed first in every row, so the lookup must pass over
    // it.
    registry.installCollection(QStringLiteral("other"), holding(QStringLiteral("x.png"), 9));
    if (sources & InFirst)
        registry.installCollection(QStringLiteral("first"), holding(name, FirstCollection));
    if (sources & InSecond)
        registry.installCollection(QStringLiteral("second"), holding(name, SecondCollection));

    const std::optional<QImage> found = registry.find(name);
    if (expected == Unknown) {
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    if (expected == Undecodable) {
        QVERIFY(found->isNull());
        return;
    }
    QCOMPARE(found->width(), expected);
}

void tst_PictureRegistry::collectionPictureDecodedOnce()
{
    TUlkPictureRegistry registry;
    int calls = 0;
    // After a hit the picture is kept, so the second find does not call the collection.
    registry.installCollection(
        QStringLiteral("first"), holding(QStringLiteral("a.png"), FirstCollection, &calls));

    QCOMPARE(registry.find(QStringLiteral("a.png"))->width(), int(FirstCollection));
    QCOMPARE(registry.find(QStringLiteral("a.png"))->width(), int(FirstCollection));
    QCOMPARE(calls, 1);
    // What no collection holds is asked again each time.
    QVERIFY(!registry.find(QStringLiteral("b.png")));
    QVERIFY(!registry.find(QStringLiteral("b.png")));
    // Misses are not kept: the two finds of b.png add two calls, 1 + 2 = 3.
    QCOMPARE(calls, 3);
}

void tst_PictureRegistry::collectionInstalledOnce()
{
    TUlkPictureRegistry registry;
    int firstCalls = 0;
    int secondCalls = 0;
    QVERIFY(registry.installCollection(
        QStringLiteral("setup"), holding(QStringLiteral("a.png"), FirstCollection, &firstCalls)));
    // A second collection under a name already installed is refused, and the first one stays.
    QVERIFY(!registry.installCollection(
        QStringLiteral("setup"), holding(QStringLiteral("b.png"), SecondCollection, &secondCalls)));

    QVERIFY(!registry.find(QStringLiteral("b.png")));
    // The lookup of b.png reaches only the first collection, which is asked once and holds no
    // b.png.
    QCOMPARE(firstCalls, 1);
    QCOMPARE(secondCalls, 0);

    QVERIFY(registry.removeCollection(QStringLiteral("setup")));
    // Removing the collection also drops a.png from the registry.
    QVERIFY(!registry.find(QStringLiteral("a.png")));
    // Removing a name that is no longer installed answers false.
    QVERIFY(!registry.removeCollection(QStringLiteral("setup")));
}

void tst_PictureRegistry::removedCollectionTakesItsPictures()
{
    TUlkPictureRegistry registry;
    registry.setImage(QStringLiteral("kept.png"), picture(Decoded));
    registry.installCollection(QStringLiteral("first"), holding(QStringLiteral("a.png"), 4));
    registry.installCollection(QStringLiteral("second"), holding(QStringLiteral("b.png"), 5));
    QVERIFY(registry.find(QStringLiteral("a.png")));
    QVERIFY(registry.find(QStringLiteral("b.png")));

    // Only first's pictures go: b.png from the other collection and kept.png, set directly, still
    // come back.
    QVERIFY(registry.removeCollection(QStringLiteral("first")));

    QVERIFY(!registry.find(QStringLiteral("a.png")));
    QCOMPARE(registry.find(QStringLiteral("b.png"))->width(), 5);
    QCOMPARE(registry.find(QStringLiteral("kept.png"))->width(), int(Decoded));
}

void tst_PictureRegistry::nullAndEmptyNamesUnknown()
{
    TUlkPictureRegistry registry;
    registry.setFilePath({ folder(QStringLiteral("path")) });
    int calls = 0;
    // A collection holding the null name would match both a null and an empty lookup if it were
    // asked.
    registry.installCollection(QStringLiteral("first"), holding(QString(), 4, &calls));

    QVERIFY(!registry.find(QString()));
    QVERIFY(!registry.find(QStringLiteral("")));
    // Null and empty names are turned away before any collection is called.
    QCOMPARE(calls, 0);
}

QTEST_GUILESS_MAIN(tst_PictureRegistry)
#include "tst_pictureregistry.moc"
