/*
 * Drives the C unpack API against archives built in memory or packed from real files:
 * pay_open_file, pay_unpack with its group, file and descriptor forms, pay_remove, and the path
 * builders. Each archive is written to one file named archive in a per-test temporary directory
 * and loaded into a fresh handle. The sandbox holds dest, the usual target, and outside with
 * victim.txt, whose snapshot shows whether an unpack or removal reached past dest. Tests cover the
 * tree made and exactly what removal takes back, groups and single files, moved or replaced paths,
 * error codes and messages, long parent chains, the descriptor limit, truncated archives, copying
 * across file systems, and crafted archives.
 */
#include "allocationcheck.h"
#include "archivebuilder.h"
#include "errorcapture.h"
#include "filetree.h"
#include "packedarchive.h"
#include "payloadfixture.h"
#include "rootonly.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Builder = ArchiveBuilder;

// The tree as the library's own writer packs it from real files.
PackedArchive treeArchive(const QString &work)
{
    PackedArchive packed(work);
    // html sits inside docs and names its directory with a backslash, empty has no files, and tool
    // carries the set-user-id bit; the first unpack test expects docs/html/sub, no empty directory
    // and tool at mode 775.
    packed.addGroup({ "docs", "docs", "" })
        .addGroup({ "html", "html\\sub", "docs" })
        .addGroup({ "empty", "empty", "" })
        .addFile({ "readme", "", "readme.txt", "read me", 0640 })
        .addFile({ "guide", "docs", "guide.txt", "guide", 0600 })
        .addFile({ "page", "html", "pages/index.htm", "<html/>", 0755 })
        .addFile({ "blank", "docs", "blank.dat", QByteArray(), 0644 })
        .addFile({ "tool", "", "bin\\tool", "#!", 04775 });
    return packed;
}

unsigned char *record(PayHashTable *table, const QByteArray &name)
{
    // Looks the name up in the handle's hash table and returns the stored value pointer; the
    // iterator is freed before returning.
    PayHashIterator *found = pay_hash_find(table, payText(name).get());
    auto *value = static_cast<unsigned char *>(pay_hash_value(found));
    pay_hash_iterator_free(found);
    return value;
}

// Most kinds sit at link.txt, the file name the hostile rows unpack to; the others take docs,
// blocker or old.txt, which their rows use.
enum Plant {
    NothingPlanted,
    LinkToVictim,
    DanglingLink,
    LinkedGroupDirectory,
    FileInTheWay,
    ExistingFile,
    ExistingDirectory,
    Fifo,
    HardLinkToOutside,
    ForeignFile
};

// Only root can plant another user's file or be fooled by a hard link.
bool needsRoot(Plant kind)
{
    return kind == HardLinkToOutside || kind == ForeignFile;
}

void plant(Plant kind, const QString &destination)
{
    // Relative link targets resolve from dest, so ../outside reaches the sandbox's outside
    // directory.
    const QByteArray target = QFile::encodeName(destination + QStringLiteral("/link.txt"));
    switch (kind) {
    case LinkToVictim:
        QVERIFY(symlink("../outside/victim.txt", target.constData()) == 0);
        break;
    case DanglingLink:
        // made.txt does not exist, so following this link would create a file in outside.
        QVERIFY(symlink("../outside/made.txt", target.constData()) == 0);
        break;
    case LinkedGroupDirectory:
        QVERIFY(symlink("../outside", QFile::encodeName(destination + "/docs").constData()) == 0);
        break;
    case FileInTheWay: {
        QFile file(destination + QStringLiteral("/blocker"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case ExistingFile: {
        QFile file(destination + QStringLiteral("/old.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
        break;
    }
    case ExistingDirectory:
        QVERIFY(QDir(destination).mkdir(QStringLiteral("docs")));
        break;
    case Fifo:
        QVERIFY(mkfifo(target.constData(), 0600) == 0);
        break;
    case HardLinkToOutside:
        QVERIFY(::link(QFile::encodeName(destination + "/../outside/victim.txt").constData(),
                    target.constData())
            == 0);
        break;
    case ForeignFile: {
        QFile file(destination + QStringLiteral("/link.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("theirs");
        file.close();
        QVERIFY(chown(target.constData(), 65534, 65534) == 0);
        break;
    }
    case NothingPlanted:
        break;
    }
}

// What takes the place of an unpacked file or directory before removal.
enum Replacement {
    FileMadeAgain,
    FileRenamedOver,
    LinkForFile,
    DirectoryMovedAside,
    DirectoryMadeAgainByAnotherUser
};

// lstat does not follow a link, so a link reports its own inode; 0 stands for a path that cannot
// be examined.
ino_t inodeOf(const QString &path)
{
    struct stat status;
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Makes a file or directory at path until the file system hands out the
// old inode number again; misses are moved aside so that each try gets
// another one.
bool makeWithInode(const QString &path, bool directory, ino_t inode, const QString &aside)
{
    const QByteArray name = QFile::encodeName(path);
    // 32 tries bound the loop; when none hits, the caller skips the test.
    for (int attempt = 0; attempt < 32; ++attempt) {
        // O_EXCL makes the file only if nothing is there; a failed open gives -1, close(-1) fails
        // as well, and made is false.
        const bool made = directory
            ? mkdir(name.constData(), 0755) == 0
            : close(open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644)) == 0;
        if (!made)
            return false;
        if (inodeOf(path) == inode)
            return true;
        const QString missed = aside + QString::number(attempt);
        if (rename(name.constData(), QFile::encodeName(missed).constData()) != 0)
            return false;
    }
    return false;
}

} // namespace

class tst_Unpack : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unpacksEverythingAndRemovesOnlyWhatItMade();
    void groupsKeepTheirOwnDirectories();
    void unpacksOneFile();
    void makesTheDestinationForARootGroup();
    void removalKeepsToItsDestination();
    void followsTheDirectoryNotItsPath();
    void removalLeavesWhatItDidNotMake_data();
    void removalLeavesWhatItDidNotMake();
    void needsALoadedDirectory();
    void failuresSayWhy_data();
    void failuresSayWhy();
    void buildsPaths();
    void nonAsciiNamesStayApart();
    void longParentChains();
    void moreDirectoriesThanDescriptors();
    void archiveCutShortAfterLoading();
    void largeFileFromAnotherFileSystem();
    void hostileArchives_data();
    void hostileArchives();

private:
    PayHandlePtr load(const QByteArray &archive);
    // Made in init; tests unpack into it unless they name another directory.
    QString destination() const
    {
        return m_dir->filePath(QStringLiteral("dest"));
    }
    QString packing() const
    {
        // Working directory handed to PackedArchive, separate from dest and outside.
        return m_dir->filePath(QStringLiteral("packing"));
    }

    AllocationCheck m_allocations;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Unpack::init()
{
    m_allocations.start();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dest")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("outside")));
    // victim.txt is what planted links point at; outside's snapshot must match before and after
    // each unpack and removal.
    QFile victim(m_dir->filePath(QStringLiteral("outside/victim.txt")));
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("victim");
}

void tst_Unpack::cleanup()
{
    m_dir.reset();
    m_allocations.verify();
}

// Writes the bytes to the fixed file archive in the sandbox and opens it in a fresh handle; a
// short write or a nonzero pay_open_file gives nullptr for the caller's QVERIFY. Tests that
// truncate the archive after loading rely on that fixed path.
PayHandlePtr tst_Unpack::load(const QByteArray &archive)
{
    const QString path = m_dir->filePath(QStringLiteral("archive"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size())
        return nullptr;
    file.close();
    PayHandlePtr handle = newHandle();
    if (pay_open_file(handle.get(), payPath(path).get()) != 0)
        return nullptr;
    return handle;
}

void tst_Unpack::unpacksEverythingAndRemovesOnlyWhatItMade()
{
    // docs and readme.txt exist before the unpack, so the removal must leave both.
    plant(ExistingDirectory, destination());
    QFile existing(destination() + QStringLiteral("/readme.txt"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("older text");
    existing.close();
    const QMap<QString, QString> before = snapshot(destination());

    const PayHandlePtr handle = load(treeArchive(packing()).build());
    QVERIFY(handle);
    const PayStringPtr all = payText("");
    const PayStringPtr dest = payPath(destination());
    QCOMPARE(pay_unpack(handle.get(), all.get(), dest.get()), 0);

    const QMap<QString, QString> unpacked = snapshot(destination());
    // The older text of readme.txt is replaced, and no entry appears for the empty group, which
    // has no files.
    const QMap<QString, QString> expected {
        { "readme.txt", "100640:read me" },
        { "docs", "40755" },
        { "docs/guide.txt", "100600:guide" },
        { "docs/blank.dat", "100644:" },
        { "docs/html", "40755" },
        { "docs/html/sub", "40755" },
        { "docs/html/sub/pages", "40755" },
        { "docs/html/sub/pages/index.htm", "100755:<html/>" },
        { "bin", "40755" },
        { "bin/tool", "100775:#!" },
    };
    QCOMPARE(unpacked, expected);

    QCOMPARE(pay_remove(handle.get(), all.get(), dest.get()), 0);
    QCOMPARE(pathsOf(snapshot(destination())), pathsOf(before));
    // The pre-existing readme.txt stays, with the content the unpack gave it.
    QCOMPARE(snapshot(destination()).value("readme.txt"), QStringLiteral("100640:read me"));
}

void tst_Unpack::groupsKeepTheirOwnDirectories()
{
    const PayHandlePtr handle = load(treeArchive(packing()).build());
    QVERIFY(handle);
    const PayStringPtr dest = payPath(destination());
    // Unpacking only html still makes docs, the directory of its parent group.
    QCOMPARE(pay_unpack_group(handle.get(), payText("html").get(), dest.get()), 0);
    QCOMPARE(pathsOf(snapshot(destination())),
        QStringList({ "docs", "docs/html", "docs/html/sub", "docs/html/sub/pages",
            "docs/html/sub/pages/index.htm" }));
    QCOMPARE(pay_unpack(handle.get(), payText("docs").get(), dest.get()), 0);
    // 7 entries: the four directories docs, html, sub and pages, and index.htm, guide.txt and
    // blank.dat.
    QCOMPARE(snapshot(destination()).size(), 7);

    // The parent group's directory goes only with that group.
    QCOMPARE(pay_remove(handle.get(), payText("html").get(), dest.get()), 0);
    QCOMPARE(pathsOf(snapshot(destination())),
        QStringList({ "docs", "docs/blank.dat", "docs/guide.txt" }));
    QCOMPARE(pay_remove(handle.get(), payText("docs").get(), dest.get()), 0);
    QVERIFY(snapshot(destination()).isEmpty());
}

void tst_Unpack::unpacksOneFile()
{
    const PayHandlePtr handle = load(treeArchive(packing()).build());
    QVERIFY(handle);
    const PayStringPtr dest = payPath(destination());
    QCOMPARE(pay_unpack_file(handle.get(), payText("page").get(), dest.get()), 0);
    // pay_unpack_file takes only file names; a group name gives PAY_NOT_FOUND.
    QCOMPARE(pay_unpack_file(handle.get(), payText("docs").get(), dest.get()), int(PAY_NOT_FOUND));
    QCOMPARE(snapshot(destination()).value("docs/html/sub/pages/index.htm"),
        QStringLiteral("100755:<html/>"));
    // 5 entries: index.htm and its four directories docs, html, sub and pages.
    QCOMPARE(snapshot(destination()).size(), 5);

    QCOMPARE(pay_remove(handle.get(), payText("page").get(), dest.get()), 0);
    // Removing the file also removes pages, which came from its own path, while the group
    // directories stay until the groups are removed.
    QCOMPARE(
        pathsOf(snapshot(destination())), QStringList({ "docs", "docs/html", "docs/html/sub" }));
    QCOMPARE(pay_remove(handle.get(), payText("").get(), dest.get()), 0);
    QVERIFY(snapshot(destination()).isEmpty());
}

void tst_Unpack::makesTheDestinationForARootGroup()
{
    const PayHandlePtr handle = load(treeArchive(packing()).build());
    QVERIFY(handle);
    const QString fresh = m_dir->filePath(QStringLiteral("fresh"));
    const PayStringPtr dest = payPath(fresh);
    // pay_unpack accepts a file name too; readme is in the root group, so the missing destination
    // fresh is created.
    QCOMPARE(pay_unpack(handle.get(), payText("readme").get(), dest.get()), 0);
    QCOMPARE(snapshot(fresh).value("readme.txt"), QStringLiteral("100640:read me"));
    QCOMPARE(pay_remove(handle.get(), payText("").get(), dest.get()), 0);
    // fresh itself goes with the removal, since the unpack made it.
    QVERIFY(!QFileInfo::exists(fresh));

    // A group with a directory of its own needs the destination to exist.
    const PayStringPtr missing = payPath(m_dir->filePath(QStringLiteral("missing")));
    QCOMPARE(pay_unpack(handle.get(), payText("docs").get(), missing.get()), int(PAY_REPORTED));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("missing"))));
}

void tst_Unpack::removalKeepsToItsDestination()
{
    const PayHandlePtr handle = load(treeArchive(packing()).build());
    QVERIFY(handle);
    const QString first = m_dir->filePath(QStringLiteral("first"));
    QVERIFY(QDir().mkdir(first));
    const PayStringPtr all = payText("");
    // The trailing slash is not part of what removal matches: the later removal of first without
    // it still empties it.
    QCOMPARE(pay_unpack(handle.get(), all.get(), payPath(first + "/").get()), 0);
    QCOMPARE(pay_unpack(handle.get(), all.get(), payPath(destination()).get()), 0);
    const QMap<QString, QString> firstTree = snapshot(first);
    // 10 entries, the same tree as in unpacksEverythingAndRemovesOnlyWhatItMade.
    QCOMPARE(firstTree.size(), 10);

    QCOMPARE(pay_remove(handle.get(), all.get(), payPath(destination()).get()), 0);
    QVERIFY(snapshot(destination()).isEmpty());
    // Passing the empty text as destination returns 0 and leaves first as it was.
    QCOMPARE(pay_remove(handle.get(), all.get(), all.get()), 0);
    QCOMPARE(snapshot(first), firstTree);
    QCOMPARE(pay_remove(handle.get(), all.get(), payPath(first).get()), 0);
    QVERIFY(snapshot(first).isEmpty());
}

// The destination is renamed away and a link to another directory takes its
// name: the unpack and the removal still go to the directory held open.
void tst_Unpack::followsTheDirectoryNotItsPath()
{
    const PayHandlePtr handle = load(treeArchive(packing()).build());
    QVERIFY(handle);
    // Opened before the swap, so the descriptor keeps referring to the real directory after its
    // name changes.
    const int fd = open(QFile::encodeName(destination()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    const QString moved = m_dir->filePath(QStringLiteral("moved"));
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    QVERIFY(QFile::rename(destination(), moved));
    QVERIFY(QFile::link(outside, destination()));
    const QMap<QString, QString> before = snapshot(outside);
    const PayStringPtr all = payText("");
    const PayStringPtr dest = payPath(destination());

    QCOMPARE(pay_unpack_at(handle.get(), all.get(), dest.get(), fd), 0);
    // All 10 entries land in moved, reached through the descriptor.
    QCOMPARE(snapshot(moved).size(), 10);
    QCOMPARE(snapshot(outside), before);

    // A directory of the unpack swapped for a link is not gone through.
    QVERIFY(QFile::rename(moved + "/docs", moved + "/away"));
    QVERIFY(QFile::link(outside, moved + "/docs"));
    // Removal also goes through fd; the entries under the swapped docs survive as away, and the
    // link docs is left in place, not followed.
    QCOMPARE(pay_remove_at(handle.get(), all.get(), dest.get(), fd), 0);
    close(fd);
    QCOMPARE(snapshot(outside), before);
    QCOMPARE(pathsOf(snapshot(moved)),
        QStringList({ "away", "away/blank.dat", "away/guide.txt", "away/html", "away/html/sub",
            "away/html/sub/pages", "away/html/sub/pages/index.htm", "docs" }));
}

void tst_Unpack::removalLeavesWhatItDidNotMake_data()
{
    QTest::addColumn<int>("replacement");
    QTest::addColumn<QStringList>("left");

    // After a file is replaced, the replacement and docs around it stay; after pages is replaced,
    // the new pages stays, so every directory above it stays as well.
    const QStringList file { "docs", "docs/guide.txt" };
    const QStringList directory { "docs", "docs/html", "docs/html/sub", "docs/html/sub/pages" };
    QTest::newRow("file made again with the old inode") << int(FileMadeAgain) << file;
    QTest::newRow("file renamed over") << int(FileRenamedOver) << file;
    QTest::newRow("link in place of a file") << int(LinkForFile) << file;
    QTest::newRow("directory moved aside, another made") << int(DirectoryMovedAside) << directory;
    QTest::newRow("directory made again by another user with the old inode")
        << int(DirectoryMadeAgainByAnotherUser) << directory;
}

void tst_Unpack::removalLeavesWhatItDidNotMake()
{
    QFETCH(int, replacement);
    QFETCH(QStringList, left);

    const PayHandlePtr handle = load(treeArchive(packing()).build());
    QVERIFY(handle);
    const PayStringPtr all = payText("");
    const PayStringPtr dest = payPath(destination());
    QCOMPARE(pay_unpack(handle.get(), all.get(), dest.get()), 0);
    const QString file = destination() + QStringLiteral("/docs/guide.txt");
    const QByteArray fileName = QFile::encodeName(file);
    const QString directory = destination() + QStringLiteral("/docs/html/sub/pages");
    const QByteArray directoryName = QFile::encodeName(directory);
    // aside lies in outside, so whatever is moved there drops out of dest's snapshot.
    const QString aside = m_dir->filePath(QStringLiteral("outside/aside"));
    // A removal comes long after its unpack, later than the clock's step.
    QTest::qSleep(20);
    switch (Replacement(replacement)) {
    case FileMadeAgain: {
        // The new file may receive the same inode number, so the inode alone cannot tell it from
        // the one the unpack made.
        const ino_t inode = inodeOf(file);
        QVERIFY(QFile::remove(file));
        if (!makeWithInode(file, false, inode, aside))
            QSKIP("the file system gave out another inode");
        break;
    }
    // rename puts a file with other content in guide.txt's place in one step.
    case FileRenamedOver:
        QVERIFY(writeFile(destination() + QStringLiteral("/other"), "other"));
        QVERIFY(
            rename(QFile::encodeName(destination() + "/other").constData(), fileName.constData())
            == 0);
        break;
    case LinkForFile:
        QVERIFY(QFile::remove(file));
        // readme.txt, the link's target, is still removed; the link itself must be left.
        QVERIFY(symlink("../readme.txt", fileName.constData()) == 0);
        break;
    case DirectoryMovedAside:
        // pages moves out with index.htm inside it, and an empty directory of the same name takes
        // its place.
        QVERIFY(rename(directoryName.constData(), QFile::encodeName(aside).constData()) == 0);
        QVERIFY(mkdir(directoryName.constData(), 0755) == 0);
        break;
    case DirectoryMadeAgainByAnotherUser: {
        ULK_REQUIRE_ROOT("only root can make a directory for another user");
        const ino_t inode = inodeOf(directory);
        QVERIFY(QFile::remove(directory + QStringLiteral("/index.htm")));
        QVERIFY(rmdir(directoryName.constData()) == 0);
        if (!makeWithInode(directory, true, inode, aside))
            QSKIP("the file system gave out another inode");
        // The same inode number but another owner; the new pages must be left.
        QVERIFY(chown(directoryName.constData(), 65534, 65534) == 0);
        break;
    }
    }
    QCOMPARE(pay_remove(handle.get(), all.get(), dest.get()), 0);
    QCOMPARE(pathsOf(snapshot(destination())), left);
}

void tst_Unpack::needsALoadedDirectory()
{
    const PayHandlePtr handle = newHandle();
    const PayStringPtr dest = payPath(destination());
    // Without a loaded directory unpack refuses, while removal has nothing to take back and
    // returns 0.
    QCOMPARE(pay_unpack(handle.get(), payText("").get(), dest.get()), int(PAY_NOT_LOADED));
    QCOMPARE(pay_remove(handle.get(), payText("").get(), dest.get()), 0);

    const PayHandlePtr loaded = load(treeArchive(packing()).build());
    QVERIFY(loaded);
    // An unknown name fails before anything is made.
    QCOMPARE(pay_unpack(loaded.get(), payText("nothing").get(), dest.get()), int(PAY_NOT_FOUND));
    QVERIFY(snapshot(destination()).isEmpty());
}

void tst_Unpack::failuresSayWhy_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");

    // readme is in the root group, so the unpack tries to make missing/dest and fails because
    // missing does not exist; docs instead needs the destination to exist and fails on opening it.
    QTest::newRow("destination cannot be made")
        << true << QByteArray("readme") << QStringLiteral("missing/dest") << int(PAY_REPORTED)
        << QByteArray("Could not create directory: ");
    QTest::newRow("destination missing for a group with a directory")
        << true << QByteArray("docs") << QStringLiteral("missing") << int(PAY_REPORTED)
        << QByteArray("Could not open destination directory: ");
    QTest::newRow("nothing of that name")
        << true << QByteArray("nothing") << QStringLiteral("dest") << int(PAY_NOT_FOUND)
        << QByteArray("does not exist: nothing");
    QTest::newRow("no directory loaded")
        << false << QByteArray() << QStringLiteral("dest") << int(PAY_NOT_LOADED)
        << QByteArray("Payload directory is not loaded");
}

void tst_Unpack::failuresSayWhy()
{
    QFETCH(bool, loaded);
    QFETCH(QByteArray, name);
    QFETCH(QString, destination);
    QFETCH(int, code);
    QFETCH(QByteArray, message);

    const PayHandlePtr handle = loaded ? load(treeArchive(packing()).build()) : newHandle();
    QVERIFY(handle);
    const ErrorCapture errors;
    QCOMPARE(
        pay_unpack(handle.get(), payText(name).get(), payPath(m_dir->filePath(destination)).get()),
        code);
    // On failure QVERIFY2 shows all the captured text.
    QVERIFY2(errors.text().contains(message), errors.text().constData());
}

void tst_Unpack::buildsPaths()
{
    const PayHandlePtr handle = load(treeArchive(packing()).build());
    QVERIFY(handle);
    const PayStringPtr dest = payText("/base");
    const PayStringPtr path(pay_str_new());

    QCOMPARE(
        pay_file_path(handle.get(), dest.get(), record(handle->files, "page"), path.get(), false),
        0);
    // The file path joins the base, every group directory up the chain, docs and then html\sub
    // with its backslash turned into a slash, and the file's own path.
    QCOMPARE(payBytes(path.get()), QByteArray("/base/docs/html/sub/pages/index.htm"));
    QCOMPARE(
        pay_group_path(handle.get(), dest.get(), record(handle->groups, "html"), path.get(), false),
        0);
    QCOMPARE(payBytes(path.get()), QByteArray("/base/docs/html/sub"));
    // default is a group the handle has though treeArchive names none; its path is the base alone.
    QCOMPARE(pay_group_path(
                 handle.get(), dest.get(), record(handle->groups, "default"), path.get(), false),
        0);
    QCOMPARE(payBytes(path.get()), QByteArray("/base"));

    // The writer refuses a missing parent; only a made-up archive has one.
    Builder builder;
    builder.addGroup({ "orphan", "lost", "nobody" })
        .addFile({ "stray", "orphan", "stray\\file.txt", "s" });
    const PayHandlePtr orphaned = load(builder.build());
    QVERIFY(orphaned);
    QCOMPARE(pay_file_path(
                 orphaned.get(), dest.get(), record(orphaned->files, "stray"), path.get(), false),
        int(PAY_REPORTED));
    // The path is still filled in, but without lost, the orphan's own directory: with its parent
    // missing the file goes right below the base, its backslash turned into a slash.
    QCOMPARE(payBytes(path.get()), QByteArray("/base/stray/file.txt"));
}

void tst_Unpack::nonAsciiNamesStayApart()
{
    PackedArchive packed(packing());
    packed.addGroup({ "gr\xC3\xBCn", "gr\xC3\xBCn", "" })
        .addGroup({ "blatt", "blatt", "gr\xC3\xBCn" })
        .addFile({ "caf\xC3\xA9", "", "f\xC3\xBCr.htm", "1" })
        .addFile({ "caf\xC3\xA8", "blatt", "b.txt", "2" });
    const PayHandlePtr handle = load(packed.build());
    QVERIFY(handle);
    // The two file names differ only in their last byte; a count of 2 shows they stay separate
    // keys.
    QCOMPARE(pay_hash_count(handle->files), 2);
    QCOMPARE(pay_unpack(handle.get(), payText("").get(), payPath(destination()).get()), 0);
    QCOMPARE(snapshot(destination()).value(QString::fromUtf8("f\xC3\xBCr.htm")),
        QStringLiteral("100644:1"));
    QCOMPARE(snapshot(destination()).value(QString::fromUtf8("gr\xC3\xBCn/blatt/b.txt")),
        QStringLiteral("100644:2"));
}

// Each group's place is found once; its files still land and report as
// if each had walked the chain itself.
void tst_Unpack::longParentChains()
{
    PackedArchive packed(packing());
    QStringList expected;
    QByteArray directory;
    // Each group's parent is the one before it, and only g0, g500, g1000 and g1500 have a
    // directory, so the rest inherit the path above: f499 lands in d/f499, f500 in d/d/f500, f1999
    // in d/d/d/d/f1999.
    for (int i = 0; i < 2000; ++i) {
        const QByteArray name = "g" + QByteArray::number(i);
        const bool own = i % 500 == 0;
        packed.addGroup({ name, own ? "d" : "", i ? "g" + QByteArray::number(i - 1) : "" });
        packed.addFile({ "f" + QByteArray::number(i), name, "f" + QByteArray::number(i), "x" });
        if (own) {
            directory += directory.isEmpty() ? "d" : "/d";
            expected << QString::fromLatin1(directory);
        }
        expected << QString::fromLatin1(directory + "/f" + QByteArray::number(i));
    }
    const PayHandlePtr handle = load(packed.build());
    QVERIFY(handle);
    const PayStringPtr all = payText("");
    const PayStringPtr dest = payPath(destination());
    QCOMPARE(pay_unpack(handle.get(), all.get(), dest.get()), 0);
    // 2004 paths, four directories and 2000 files, sorted to match pathsOf.
    expected.sort();
    QCOMPARE(pathsOf(snapshot(destination())), expected);
    QCOMPARE(pay_remove(handle.get(), all.get(), dest.get()), 0);
    QVERIFY(snapshot(destination()).isEmpty());

    Builder orphans;
    // c's chain runs c, b, a and ends in the missing gone.
    orphans.addGroup({ "a", "a", "gone" })
        .addGroup({ "b", "b", "a" })
        .addGroup({ "c", "c", "b" })
        .addFile({ "x", "c", "x.txt", "x" })
        .addFile({ "y", "c", "y.txt", "y" })
        .addFile({ "z", "b", "z.txt", "z" });
    const PayHandlePtr orphaned = load(orphans.build());
    QVERIFY(orphaned);
    const ErrorCapture errors;
    QCOMPARE(pay_unpack(orphaned.get(), all.get(), dest.get()), int(PAY_REPORTED));
    // The missing parent is reported once per file, three times, and each file falls to the top of
    // dest.
    QCOMPARE(errors.text().count("Payload group does not exist :gone"), 3);
    QCOMPARE(pathsOf(snapshot(destination())), QStringList({ "x.txt", "y.txt", "z.txt" }));
}

// The open directories are closed again before they reach the process's
// descriptor limit, so a payload may have more directories than that.
void tst_Unpack::moreDirectoriesThanDescriptors()
{
    // 800 directories against a soft limit of 384 open files.
    constexpr int kDirectories = 800;
    PackedArchive packed(packing());
    QStringList expected;
    for (int i = 0; i < kDirectories; ++i) {
        const QByteArray name = "g" + QByteArray::number(i);
        packed.addGroup({ name, "d" + QByteArray::number(i), "" });
        packed.addFile({ "f" + QByteArray::number(i), name, "f" + QByteArray::number(i), "x" });
        expected << QString::fromLatin1("d" + QByteArray::number(i))
                 << QString::fromLatin1("d" + QByteArray::number(i) + "/f" + QByteArray::number(i));
    }
    expected.sort();
    const PayHandlePtr handle = load(packed.build());
    QVERIFY(handle);

    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // Only the soft limit is lowered, so raising it back to the saved value needs no privilege.
    lowered.rlim_cur = 384;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const int unpacked = pay_unpack(handle.get(), payText("").get(), payPath(destination()).get());
    // Restored before any comparison, since a failing QCOMPARE returns at once and would leave the
    // limit lowered.
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &saved), 0);

    QCOMPARE(unpacked, 0);
    QCOMPARE(pathsOf(snapshot(destination())), expected);
}

void tst_Unpack::archiveCutShortAfterLoading()
{
    Builder builder;
    builder.addGroup({ "default", "", "" })
        .addFile({ "a", "default", "a.txt", "first" })
        .addFile({ "b", "default", "b.txt", QByteArray(3000000, 'b') })
        .addFile({ "c", "default", "c.txt", "third" });
    const PayHandlePtr handle = load(builder.build());
    QVERIFY(handle);
    // Loading read the whole file; now it is cut to 2000000 bytes, less than b's 3000000 bytes of
    // data alone.
    QVERIFY(QFile::resize(m_dir->filePath(QStringLiteral("archive")), 2000000));

    QCOMPARE(pay_unpack(handle.get(), payText("").get(), payPath(destination()).get()),
        int(PAY_REPORTED));
    const QMap<QString, QString> unpacked = snapshot(destination());
    QCOMPARE(unpacked.value("a.txt"), QStringLiteral("100644:first"));
    // b.txt and c.txt are still created though their data could not be read in full; the removal
    // below takes them back.
    QVERIFY(unpacked.contains("b.txt"));
    QVERIFY(unpacked.contains("c.txt"));
    QCOMPARE(pay_unpack(handle.get(), payText("c").get(), payPath(destination()).get()),
        int(PAY_REPORTED));
    QCOMPARE(pay_remove(handle.get(), payText("").get(), payPath(destination()).get()), 0);
    QVERIFY(snapshot(destination()).isEmpty());
}

// The kernel copies only within one kind of file system; elsewhere the
// data go through a block of memory.
void tst_Unpack::largeFileFromAnotherFileSystem()
{
    // /dev/shm is usually a memory file system; the test needs its st_dev to differ from the
    // sandbox's.
    const QTemporaryDir memory(QStringLiteral("/dev/shm/tst_unpack-XXXXXX"));
    struct stat here;
    struct stat there;
    if (!memory.isValid() || stat(QFile::encodeName(m_dir->path()).constData(), &here) != 0
        || stat(QFile::encodeName(memory.path()).constData(), &there) != 0
        || here.st_dev == there.st_dev)
        QSKIP("needs a second file system at /dev/shm");
    // 3 MiB and 17 bytes, so the copy does not end on a whole mebibyte.
    const QByteArray data = randomBytes(3 * 1024 * 1024 + 17);
    PackedArchive packed(packing());
    packed.addFile({ "big", "", "big.bin", data }).addFile({ "small", "", "small.txt", "s" });
    const QString archive = memory.filePath(QStringLiteral("archive"));
    QCOMPARE(packed.write(archive), 0);
    const PayHandlePtr handle = newHandle();
    QCOMPARE(pay_open_file(handle.get(), payPath(archive).get()), 0);
    const PayStringPtr dest = payPath(destination());
    QCOMPARE(pay_unpack(handle.get(), payText("").get(), dest.get()), 0);
    QCOMPARE(readFile(destination() + QStringLiteral("/big.bin")), data);
    QCOMPARE(readFile(destination() + QStringLiteral("/small.txt")), QByteArray("s"));

    // Cut to 2 MiB, the archive now ends before big's data does.
    QVERIFY(QFile::resize(archive, 2 * 1024 * 1024));
    // big.bin goes first, so the failing unpack starts from an empty dest.
    QCOMPARE(pay_remove(handle.get(), payText("").get(), dest.get()), 0);
    const ErrorCapture errors;
    QCOMPARE(pay_unpack(handle.get(), payText("big").get(), dest.get()), int(PAY_REPORTED));
    QVERIFY(errors.text().contains("Payload file data ends early"));
    QCOMPARE(pay_remove(handle.get(), payText("").get(), dest.get()), 0);
    QVERIFY(snapshot(destination()).isEmpty());
}

void tst_Unpack::hostileArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<int>("planted");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("made");

    // One file in the default group, with the given path, mode 0100644 and flags.
    auto single = [](const QByteArray &path, int flags = 0) {
        return Builder()
            .addGroup({ "default", "", "" })
            .addFile({ "x", "default", path, "data", 0100644, flags })
            .build();
    };
    // The given groups and one file x.txt in the named group.
    auto grouped = [](const QList<Builder::Group> &groups, const QByteArray &group) {
        Builder builder;
        for (const Builder::Group &each : groups)
            builder.addGroup(each);
        return builder.addFile({ "x", group, "x.txt", "data" }).build();
    };
    const QStringList nothing;

    // Paths that reach above dest by any spelling are refused, and nothing is made.
    QTest::newRow("climbs out") << single("../x") << int(NothingPlanted) << int(PAY_REPORTED)
                                << nothing;
    QTest::newRow("climbs out with backslashes")
        << single("..\\x") << int(NothingPlanted) << int(PAY_REPORTED) << nothing;
    QTest::newRow("climbs out midway")
        << single("a/../../x") << int(NothingPlanted) << int(PAY_REPORTED) << nothing;
    // A .. that stays inside is resolved: a/../b.txt becomes b.txt.
    QTest::newRow("climbs and returns")
        << single("a/../b.txt") << int(NothingPlanted) << 0 << QStringList { "b.txt" };
    // The leading slash is dropped, so /etc/x lands at dest/etc/x.
    QTest::newRow("absolute path")
        << single("/etc/x") << int(NothingPlanted) << 0 << QStringList { "etc", "etc/x" };
    // A path whose last part is empty, a dot or missing names no file and is refused.
    QTest::newRow("empty last component")
        << single("dir/") << int(NothingPlanted) << int(PAY_REPORTED) << nothing;
    QTest::newRow("dot last component")
        << single("dir/.") << int(NothingPlanted) << int(PAY_REPORTED) << nothing;
    QTest::newRow("empty path") << single("") << int(NothingPlanted) << int(PAY_REPORTED)
                                << nothing;
    QTest::newRow("group directory climbs out")
        << grouped({ { "g", "..", "" } }, "g") << int(NothingPlanted) << int(PAY_REPORTED)
        << nothing;
    // b's directory ../../x sits below a's directory a, so the chain climbs one level above dest.
    QTest::newRow("parent chain climbs out")
        << grouped({ { "a", "a", "" }, { "b", "../../x", "a" } }, "b") << int(NothingPlanted)
        << int(PAY_REPORTED) << nothing;
    // Broken chains are reported, but the file still lands at the top of dest.
    QTest::newRow("parent cycle") << grouped({ { "a", "a", "b" }, { "b", "b", "a" } }, "a")
                                  << int(NothingPlanted) << int(PAY_REPORTED)
                                  << QStringList { "x.txt" };
    QTest::newRow("own parent") << grouped({ { "a", "a", "a" } }, "a") << int(NothingPlanted)
                                << int(PAY_REPORTED) << QStringList { "x.txt" };
    QTest::newRow("missing parent") << grouped({ { "a", "a", "gone" } }, "a") << int(NothingPlanted)
                                    << int(PAY_REPORTED) << QStringList { "x.txt" };
    // Reached through group a, but naming a group that does not exist.
    Builder stray;
    stray.addGroup({ "a", "a", "" }).addFile({ "x", "a", "x.txt", "data" });
    QByteArray strayEntry = stray.build();
    strayEntry.replace(int(stray.layout().entries) + 40, 4, "gone");
    QTest::newRow("missing group")
        << strayEntry << int(NothingPlanted) << int(PAY_REPORTED) << QStringList { "x.txt" };
    // Each plant sits at link.txt, the very name the archive unpacks to; every one is refused, and
    // the plant must survive.
    QTest::newRow("planted link at the target")
        << single("link.txt") << int(LinkToVictim) << int(PAY_REPORTED) << nothing;
    QTest::newRow("planted dangling link")
        << single("link.txt") << int(DanglingLink) << int(PAY_REPORTED) << nothing;
    QTest::newRow("planted fifo") << single("link.txt") << int(Fifo) << int(PAY_REPORTED)
                                  << nothing;
    QTest::newRow("planted hard link to a file outside")
        << single("link.txt") << int(HardLinkToOutside) << int(PAY_REPORTED) << nothing;
    QTest::newRow("planted file of another user")
        << single("link.txt") << int(ForeignFile) << int(PAY_REPORTED) << nothing;
    // dest/docs is a link to outside, so the group's directory would lead out.
    QTest::newRow("planted link at a group directory")
        << grouped({ { "docs", "docs", "" } }, "docs") << int(LinkedGroupDirectory)
        << int(PAY_REPORTED) << nothing;
    // blocker is a plain file, so blocker/sub cannot be made; that group's file fails while y.txt
    // in the default group still lands.
    QTest::newRow("file in the way of a directory, the rest still unpacked")
        << Builder()
               .addGroup({ "default", "", "" })
               .addGroup({ "blocked", "blocker/sub", "" })
               .addFile({ "x", "blocked", "x.txt", "data" })
               .addFile({ "y", "default", "y.txt", "data" })
               .build()
        << int(FileInTheWay) << int(PAY_REPORTED) << QStringList { "y.txt" };
    // The existing old.txt, made by the test's own user, is written over and the unpack returns 0;
    // nothing counts as added since old.txt was there before.
    QTest::newRow("entry stored as created")
        << single("old.txt", 2) << int(ExistingFile) << 0 << nothing;
    // The existing docs directory is used, and only docs/x.txt is new.
    QTest::newRow("group stored as created")
        << grouped({ { "docs", "docs", "", 0100755, 2 } }, "docs") << int(ExistingDirectory) << 0
        << QStringList { "docs/x.txt" };
}

void tst_Unpack::hostileArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(int, planted);
    QFETCH(int, code);
    QFETCH(QStringList, made);

    if (needsRoot(Plant(planted)))
        ULK_REQUIRE_ROOT("only root can plant this");
    plant(Plant(planted), destination());
    // Taken after planting, so it includes the plant.
    const QMap<QString, QString> before = snapshot(destination());
    // Only an existing file of the unpacker's own is written over.
    const auto keepsPlanted = [&] {
        if (planted == ExistingFile)
            return;
        const QMap<QString, QString> now = snapshot(destination());
        for (auto at = before.cbegin(); at != before.cend(); ++at)
            QCOMPARE(now.value(at.key()), at.value());
    };
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    const QMap<QString, QString> outsideBefore = snapshot(outside);
    const PayHandlePtr handle = load(archive);
    QVERIFY(handle);
    // Taken after load, which writes archive into the sandbox, so only an entry made by a path
    // escaping dest would differ.
    const QStringList sandboxBefore
        = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
    const PayStringPtr all = payText("");
    const PayStringPtr dest = payPath(destination());
    QCOMPARE(pay_unpack(handle.get(), all.get(), dest.get()), code);

    QStringList added = pathsOf(snapshot(destination()));
    // Each path that existed before is removed once, leaving only what the unpack added.
    for (const QString &path : pathsOf(before))
        added.removeOne(path);
    made.sort();
    QCOMPARE(added, made);
    keepsPlanted();
    QCOMPARE(snapshot(outside), outsideBefore);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden),
        sandboxBefore);

    QCOMPARE(pay_remove(handle.get(), all.get(), dest.get()), 0);
    // After removal dest holds exactly what it held before, planted entries included.
    QCOMPARE(pathsOf(snapshot(destination())), pathsOf(before));
    keepsPlanted();
    QCOMPARE(snapshot(outside), outsideBefore);
}

QTEST_GUILESS_MAIN(tst_Unpack)
#include "tst_unpack.moc"
