/*
 * Tests the descriptor helpers: listing a directory through an already open descriptor, and
 * joining a directory with a relative name. Before listing, the first test reads a separate
 * directory stream to its end. That stream is built on a duplicate of the descriptor, which shares
 * its read position, so the listing must still return every entry. A regular file's handle must
 * fail with ENOTDIR, and joined paths are checked row by row from a data table.
 */
#include "ulkdescriptorhelpers.h"
#include "ulkfiledescriptor.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

class tst_DescriptorHelpers : public QObject
{
    Q_OBJECT

private slots:
    void listsEveryNameButTheDots();
    void listingNeedsADirectory();
    void joinedPath_data();
    void joinedPath();
};

// Hidden names, links and names that are no valid text come as the system
// has them, whatever was read through the descriptor before.
void tst_DescriptorHelpers::listsEveryNameButTheDots()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path());
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    // The link's target never exists, so this entry is dangling and must still be listed by its
    // own name.
    QVERIFY(QFile::link("missing", dir.filePath(".link")));
    const QByteArray odd = base + "/odd\xff";
    const int made = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(made >= 0);
    ::close(made);
    // QTemporaryDir removes by decoded names, which miss this one.
    const auto removeOdd = qScopeGuard([&odd] { ::unlink(odd.constData()); });
    const TUlkFileDescriptor directory(::open(base.constData(), ulkDirectoryOpenFlags));
    QVERIFY(directory.isValid());
    // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a dup and
    // directory stays open; reading to the end moves the read position both share.
    DIR *before = ::fdopendir(::dup(directory.get()));
    QVERIFY(before);
    while (::readdir(before)) { }
    ::closedir(before);

    std::optional<QByteArrayList> names = ulkListDirectory(directory.get());

    QVERIFY(names);
    // Entry order is whatever the file system gives, hence the sort; the expected list also shows
    // that "." and ".." are left out.
    std::sort(names->begin(), names->end());
    QCOMPARE(*names, QByteArrayList({ ".link", "odd\xff", "sub" }));
}

void tst_DescriptorHelpers::listingNeedsADirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));

    errno = 0;
    QVERIFY(!ulkListDirectory(file.handle()));
    QCOMPARE(errno, ENOTDIR);
}

void tst_DescriptorHelpers::joinedPath_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("joined");

    QTest::newRow("plain") << "/a"
                           << "b"
                           << "/a/b";
    QTest::newRow("trailing slash") << "/a/"
                                    << "b"
                                    << "/a/b";
    QTest::newRow("several levels") << "/a"
                                    << "b/c"
                                    << "/a/b/c";
    // The name may climb out of the directory: /a/b plus ../c gives /a/c, not /a/b/../c.
    QTest::newRow("up") << "/a/b"
                        << "../c"
                        << "/a/c";
}

void tst_DescriptorHelpers::joinedPath()
{
    QFETCH(QString, directory);
    QFETCH(QString, name);

    QTEST(ulkJoinedPath(directory, name), "joined");
}

QTEST_GUILESS_MAIN(tst_DescriptorHelpers)
#include "tst_descriptorhelpers.moc"
