#include "../../foundation/leftmount.h"
#include "rootonly.h"
#include "stptreeremoval.h"
#include "ulkfiledescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The directory "tree" below a temporary base of the test's own, held open
// for the removal.
struct HeldTree
{
    QTemporaryDir base;
    QString path = base.filePath("tree");
    bool made = base.isValid() && QDir().mkdir(path);
    TUlkFileDescriptor fd {
        made ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1
    };

    QStringList entries() const
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

// A chain of directories "d" that many levels deep below the one open at fd,
// made one level at a time: a path of it would be longer than the system takes.
bool makeChain(int fd, int depth)
{
    int current = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    for (int level = 0; current >= 0 && level < depth; ++level) {
        const int below = mkdirat(current, "d", 0700) == 0
            ? openat(current, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : -1;
        close(current);
        current = below;
    }
    const bool made = current >= 0 && mkdirat(current, "last", 0700) == 0;
    if (current >= 0)
        close(current);
    return made;
}

// Each way of asking the mount alone: statx, and what a kernel before 5.8,
// whose statx does not tell, is asked instead.
struct MountWay
{
    const char *name;
    TStpMountQuery query;
};

const MountWay mountWays[] = {
    { "statx", TStpMountQuery::Statx },
    { "fdinfo", TStpMountQuery::Fdinfo },
    { "a file handle", TStpMountQuery::FileHandle },
};

// Not every file system hands out file handles (an overlay, say): there
// that way cannot be tried.
bool canBeAsked(TStpMountQueries queries, const QString &path)
{
    if (queries != TStpMountQuery::FileHandle)
        return true;
    alignas(struct file_handle) unsigned char buffer[sizeof(struct file_handle) + MAX_HANDLE_SZ];
    auto *handle = reinterpret_cast<struct file_handle *>(buffer);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    return ::name_to_handle_at(AT_FDCWD, QFile::encodeName(path).constData(), handle, &mount, 0)
        == 0
        || errno != EOPNOTSUPP;
}

#define REQUIRE_MOUNT_QUERY(queries, path)                                                         \
    do {                                                                                           \
        if (!canBeAsked(queries, path))                                                            \
            QSKIP("the file system hands out no file handles");                                    \
    } while (false)

// The soft limit on open descriptors, while it lives.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        m_set = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit()
    {
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool isSet() const
    {
        return m_set;
    }

private:
    struct rlimit m_saved;
    bool m_set = false;
};

} // namespace

class tst_TreeRemoval : public QObject
{
    Q_OBJECT

private slots:
    void linksGoAsLinks_data();
    void linksGoAsLinks();
    void emptiedWhateverWayTheMountIsAsked_data();
    void emptiedWhateverWayTheMountIsAsked();
    void keptWhereNoWayTellsTheMount();
    void deepTreeUnderALowDescriptorLimit();
    void directoryMovedDuringTheWalk();
    void mountsAreLeftAsTheyAre_data();
    void mountsAreLeftAsTheyAre();
};

void tst_TreeRemoval::linksGoAsLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");

    QTest::newRow("to a file outside") << "notes"
                                       << "outside/precious.txt";
    QTest::newRow("to a directory outside") << "tree"
                                            << "outside";
    QTest::newRow("below, to a directory outside") << "sub/deeper/tree"
                                                   << "outside";
}

// An installer may leave a link to anything in the tree: the link goes,
// what it leads to stays.
void tst_TreeRemoval::linksGoAsLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, target);

    HeldTree tree;
    QVERIFY(tree.fd.isValid());
    QVERIFY(QDir().mkpath(tree.base.filePath("outside/inner")));
    QVERIFY(writeFile(tree.base.filePath("outside/precious.txt"), "precious\n"));
    QVERIFY(writeFile(tree.base.filePath("outside/inner/kept.txt"), "kept\n"));
    const QString linkPath = tree.path + '/' + link;
    QVERIFY(QDir().mkpath(QFileInfo(linkPath).path()));
    QVERIFY(writeFile(tree.path + "/unpacked.txt", "unpacked\n"));
    QVERIFY(QFile::link(tree.base.filePath(target), linkPath));

    QVERIFY(stpEmptyTree(tree.fd.get()).empty);

    QFile precious(tree.base.filePath("outside/precious.txt"));
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("precious\n"));
    QVERIFY(QFileInfo::exists(tree.base.filePath("outside/inner/kept.txt")));
    QCOMPARE(tree.entries(), QStringList());
}

void tst_TreeRemoval::emptiedWhateverWayTheMountIsAsked_data()
{
    QTest::addColumn<TStpMountQueries>("queries");

    for (const MountWay &way : mountWays)
        QTest::newRow(way.name) << TStpMountQueries(way.query);
}

// Files, links that lead nowhere or out of the tree, a FIFO and the
// directories that hold them are all on the tree's own mount, however that
// is asked.
void tst_TreeRemoval::emptiedWhateverWayTheMountIsAsked()
{
    QFETCH(TStpMountQueries, queries);

    HeldTree tree;
    QVERIFY(tree.fd.isValid());
    REQUIRE_MOUNT_QUERY(queries, tree.path);
    QVERIFY(QDir().mkpath(tree.path + "/sub/deeper"));
    QVERIFY(QDir().mkpath(tree.base.filePath("outside")));
    QVERIFY(writeFile(tree.base.filePath("outside/kept.txt"), "kept\n"));
    QVERIFY(writeFile(tree.path + "/unpacked.txt", "unpacked\n"));
    QVERIFY(writeFile(tree.path + "/sub/deeper/unpacked.txt", "unpacked\n"));
    QVERIFY(::symlink("nowhere", QFile::encodeName(tree.path + "/sub/dangling").constData()) == 0);
    QVERIFY(QFile::link(tree.base.filePath("outside"), tree.path + "/sub/deeper/outside"));
    QVERIFY(::mkfifo(QFile::encodeName(tree.path + "/sub/fifo").constData(), 0600) == 0);

    const SStpEmptiedTree emptied = stpEmptyTree(tree.fd.get(), {}, queries);

    QVERIFY(emptied.empty);
    QCOMPARE(emptied.untold, QByteArrayList());
    QCOMPARE(tree.entries(), QStringList());
    QVERIFY(QFileInfo::exists(tree.base.filePath("outside/kept.txt")));
}

// Where no way tells the mount, the tree's own directories cannot be told
// from a mount left in it: nothing is removed, and the tree is named.
void tst_TreeRemoval::keptWhereNoWayTellsTheMount()
{
    HeldTree tree;
    QVERIFY(tree.fd.isValid());
    QVERIFY(QDir().mkpath(tree.path + "/sub"));
    QVERIFY(writeFile(tree.path + "/unpacked.txt", "unpacked\n"));
    QVERIFY(writeFile(tree.path + "/sub/unpacked.txt", "unpacked\n"));
    const QStringList before = treeState(tree.path);

    const SStpEmptiedTree emptied = stpEmptyTree(tree.fd.get(), {}, {});

    QVERIFY(!emptied.empty);
    QCOMPARE(emptied.untold, QByteArrayList { QByteArray() });
    QCOMPARE(treeState(tree.path), before);
}

// Far deeper than there are descriptors to hold one per level.
void tst_TreeRemoval::deepTreeUnderALowDescriptorLimit()
{
    HeldTree tree;
    QVERIFY(tree.fd.isValid());
    QVERIFY(makeChain(tree.fd.get(), 700));

    bool empty = false;
    {
        const DescriptorLimit limit(256);
        QVERIFY(limit.isSet());
        empty = stpEmptyTree(tree.fd.get()).empty;
    }

    QVERIFY(empty);
    QCOMPARE(tree.entries(), QStringList());
}

// A directory moved out of the tree while the removal is in it: going up
// leads elsewhere, and the removal stops there instead of going on in the
// directory it came to, which holds names of the tree's own.
void tst_TreeRemoval::directoryMovedDuringTheWalk()
{
    HeldTree tree;
    QVERIFY(tree.fd.isValid());
    for (const QString name : { "b", "c" }) {
        QVERIFY(QDir().mkpath(tree.path + "/a/" + name));
        QVERIFY(QDir().mkpath(tree.base.filePath("elsewhere/" + name)));
        QVERIFY(writeFile(tree.base.filePath("elsewhere/" + name + "/kept.txt"), "kept\n"));
    }
    QString movedTo = tree.base.filePath("elsewhere/moved");
    const auto moveAway = [&movedTo](int directoryFd) {
        const QString current
            = QFile::symLinkTarget("/proc/self/fd/" + QString::number(directoryFd));
        if (!movedTo.isEmpty())
            QFile::rename(current, std::exchange(movedTo, QString()));
    };

    QVERIFY(!stpEmptyTree(tree.fd.get(), moveAway).empty);

    QVERIFY(movedTo.isEmpty());
    QVERIFY(QFileInfo::exists(tree.base.filePath("elsewhere/b/kept.txt")));
    QVERIFY(QFileInfo::exists(tree.base.filePath("elsewhere/c/kept.txt")));
}

void tst_TreeRemoval::mountsAreLeftAsTheyAre_data()
{
    addLeftMountColumns();
    QTest::addColumn<TStpMountQueries>("queries");

    for (const MountWay &way : mountWays)
        for (const LeftMountCase &mount : leftMountCases)
            QTest::addRow("%s, asked through %s", mount.name, way.name)
                << QString(mount.kind) << QString(mount.mountPoint) << TStpMountQueries(way.query);
}

// A mount left in the tree, a chroot-style installer's bind of another
// account's directory say, may hold anybody's files, and a bind mount of a
// directory on the same file system has the same device: the removal does
// not go into it nor change it, and names it, however the mount is asked.
// What is around it goes.
void tst_TreeRemoval::mountsAreLeftAsTheyAre()
{
    QFETCH(QString, kind);
    QFETCH(QString, mountPoint);
    QFETCH(TStpMountQueries, queries);

    ULK_REQUIRE_ROOT("a mount needs root");
    HeldTree tree;
    QVERIFY(tree.fd.isValid());
    REQUIRE_MOUNT_QUERY(queries, tree.path);
    const QString target = tree.path + '/' + mountPoint;
    QVERIFY(QDir().mkpath(tree.path + "/a/c"));
    QVERIFY(writeFile(tree.path + "/unpacked.txt", "unpacked\n"));
    QVERIFY(writeFile(tree.path + "/a/c/unpacked.txt", "unpacked\n"));
    const LeftMount mount(kind, tree.base.filePath("victim"), target);
    ULK_REQUIRE_LEFT_MOUNT(mount);
    const QStringList before = treeState(target);

    const SStpEmptiedTree emptied = stpEmptyTree(tree.fd.get(), {}, queries);

    QCOMPARE(treeState(target), before);
    QVERIFY(!emptied.empty);
    QCOMPARE(emptied.mounts, QByteArrayList { QFile::encodeName(mountPoint) });
    QCOMPARE(emptied.untold, QByteArrayList());
    // Only the way to it is left.
    QString at = tree.path;
    for (const QString &name : mountPoint.split('/')) {
        QCOMPARE(QDir(at).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList(name));
        at += '/' + name;
    }
}

QTEST_GUILESS_MAIN(tst_TreeRemoval)
#include "tst_treeremoval.moc"
