#include "stpworkdirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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

// Where the removal's first emptied directory is moved to, once.
QString movedTo;

void moveAway(int directoryFd)
{
    if (movedTo.isEmpty())
        return;
    const QString current = QFile::symLinkTarget("/proc/self/fd/" + QString::number(directoryFd));
    QFile::rename(current, movedTo);
    movedTo.clear();
}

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

class tst_WorkDirectoryRemoval : public QObject
{
    Q_OBJECT

private slots:
    void linksGoAsLinks_data();
    void linksGoAsLinks();
    void deepTreeUnderALowDescriptorLimit();
    void directoryMovedDuringTheWalk();
};

void tst_WorkDirectoryRemoval::linksGoAsLinks_data()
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

// An installer may leave a link to anything in the work directory: the link
// goes, what it leads to stays.
void tst_WorkDirectoryRemoval::linksGoAsLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, target);

    QTemporaryDir base;
    QVERIFY(base.isValid());
    QVERIFY(QDir().mkpath(base.filePath("outside/inner")));
    QVERIFY(writeFile(base.filePath("outside/precious.txt"), "precious\n"));
    QVERIFY(writeFile(base.filePath("outside/inner/kept.txt"), "kept\n"));
    TStpWorkDirectory work;
    QVERIFY(work.make(base.path()));
    const QString linkPath = work.path() + '/' + link;
    QVERIFY(QDir().mkpath(QFileInfo(linkPath).path()));
    QVERIFY(writeFile(work.path() + "/unpacked.txt", "unpacked\n"));
    QVERIFY(QFile::link(base.filePath(target), linkPath));

    const QString path = work.path();
    work.remove();

    QFile precious(base.filePath("outside/precious.txt"));
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("precious\n"));
    QVERIFY(QFileInfo::exists(base.filePath("outside/inner/kept.txt")));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList("outside"));
}

// Far deeper than there are descriptors to hold one per level.
void tst_WorkDirectoryRemoval::deepTreeUnderALowDescriptorLimit()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    TStpWorkDirectory work;
    QVERIFY(work.make(base.path()));
    QVERIFY(makeChain(work.descriptor(), 700));
    const QString path = work.path();

    {
        const DescriptorLimit limit(256);
        QVERIFY(limit.isSet());
        work.remove();
    }

    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QDir(base.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// A directory moved out of the tree while the removal is in it: going up
// leads elsewhere, and the removal stops there instead of going on in the
// directory it came to, which holds names of the tree's own.
void tst_WorkDirectoryRemoval::directoryMovedDuringTheWalk()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    TStpWorkDirectory work;
    QVERIFY(work.make(base.path()));
    for (const QString name : { "b", "c" }) {
        QVERIFY(QDir().mkpath(work.path() + "/a/" + name));
        QVERIFY(QDir().mkpath(base.filePath("elsewhere/" + name)));
        QVERIFY(writeFile(base.filePath("elsewhere/" + name + "/kept.txt"), "kept\n"));
    }
    movedTo = base.filePath("elsewhere/moved");
    stpSetRemovalLevelHook(moveAway);
    work.remove();
    stpSetRemovalLevelHook(nullptr);

    QVERIFY(movedTo.isEmpty());
    QVERIFY(QFileInfo::exists(base.filePath("elsewhere/b/kept.txt")));
    QVERIFY(QFileInfo::exists(base.filePath("elsewhere/c/kept.txt")));
}

QTEST_GUILESS_MAIN(tst_WorkDirectoryRemoval)
#include "tst_workdirectoryremoval.moc"
