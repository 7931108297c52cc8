#include "../../foundation/logcapture.h"
#include "stpchildprocess.h"
#include "stpworkdirectory.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// The process id written into the file, once it is there.
pid_t writtenProcess(const QString &path)
{
    const QDeadlineTimer deadline(20000);
    QFile file(path);
    while (!deadline.hasExpired()) {
        if (file.open(QIODevice::ReadOnly) && file.size() > 0)
            return pid_t(file.readAll().trimmed().toInt());
        file.close();
        QThread::msleep(10);
    }
    return 0;
}

// The parent the system names for the process.
pid_t parentOf(pid_t process)
{
    QFile status("/proc/" + QString::number(process) + "/stat");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = status.readAll();
    return pid_t(text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toInt());
}

// Whether it is there, also as a process that ended and was not reaped.
bool runs(pid_t process)
{
    return process > 0 && ::kill(process, 0) == 0;
}

} // namespace

class tst_WorkDirectoryRemoval : public QObject
{
    Q_OBJECT

private slots:
    void linksGoAsLinks_data();
    void linksGoAsLinks();
    void deepTreeUnderALowDescriptorLimit();
    void directoryMovedDuringTheWalk();
    void escapedHelpersEndFirst_data();
    void escapedHelpersEndFirst();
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

void tst_WorkDirectoryRemoval::escapedHelpersEndFirst_data()
{
    QTest::addColumn<QByteArray>("helper");

    // Started in a session of its own from the installer's directory, as
    // an installer's "setsid sh -c 'sleep 6; sh stage2.sh' &" is.
    QTest::newRow("working directory") << QByteArray("exec sleep 30");
    QTest::newRow("program") << QByteArray("cd / && exec \"$work/sleeper\" 30");
    QTest::newRow("open descriptor")
        << QByteArray("cd / && exec sleep 30 3<\"$work/installer.sh\"");
}

// An installer starts a helper outside its process group and ends, and the
// helper comes to us: it is ended before the work directory goes, and the
// log says so. A daemon the installer started from an installed copy, away
// from the work directory, is left running.
void tst_WorkDirectoryRemoval::escapedHelpersEndFirst()
{
    QFETCH(QByteArray, helper);

    QTemporaryDir base;
    QVERIFY(base.isValid());
    TStpWorkDirectory directory;
    QVERIFY(directory.make(base.path()));
    const QString work = directory.path();
    const QString installed = base.filePath("installed-daemon");
    QVERIFY(QFile::copy("/bin/sleep", installed));
    QVERIFY(QFile::copy("/bin/sleep", work + "/sleeper"));
    QVERIFY(QFile::setPermissions(installed, QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(QFile::setPermissions(work + "/sleeper", QFile::ReadOwner | QFile::ExeOwner));
    const QString script = work + "/installer.sh";
    QVERIFY(writeFile(script,
        "#!/bin/sh\n"
        "work=$(pwd)\n"
        "setsid sh -c 'echo $$ > \"$1\"; work=\"$2\"; "
            + helper
            + "' sh \"$1.helper\" \"$work\" &\n"
              "(cd / && exec setsid \"$2\" 30) &\n"
              "echo $! > \"$1.daemon\"\n"
              "while [ ! -s \"$1.helper\" ]; do sleep 0.01; done\n"));
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    const QString record = base.filePath("record");
    QProcess installer;
    QVERIFY(stpStartChildProcess(installer, script, { record, installed }, work));
    QVERIFY(stpWaitForChildProcess(installer, "instexe"));
    const pid_t escaped = writtenProcess(record + ".helper");
    const pid_t daemon = writtenProcess(record + ".daemon");
    const auto endDaemon = qScopeGuard([daemon] {
        if (daemon > 0 && ::kill(daemon, SIGKILL) == 0)
            ::waitpid(daemon, nullptr, 0);
    });
    QVERIFY(runs(escaped));
    QVERIFY(runs(daemon));
    // Its parent, the installer, is gone: it came to us as the subreaper.
    QCOMPARE(parentOf(escaped), ::getpid());
    const LogCapture log;

    directory.remove();

    QVERIFY(!runs(escaped));
    QVERIFY(runs(daemon));
    QVERIFY2(
        log.lines().contains("Processes left running from " + work + " are ended: "
            + QString::number(escaped) + (helper.contains("sleeper") ? " (sleeper)" : " (sleep)")),
        qPrintable(log.text()));
    QVERIFY(!QFileInfo::exists(work));
}

QTEST_GUILESS_MAIN(tst_WorkDirectoryRemoval)
#include "tst_workdirectoryremoval.moc"
