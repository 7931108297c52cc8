#include "../../foundation/leftmount.h"
#include "../../foundation/logcapture.h"
#include "../../foundation/scopedmount.h"
#include "rootonly.h"
#include "stpchildprocess.h"
#include "stpworkdirectory.h"
#include "ulkdescriptorhelpers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The other account, which may add to what it can write.
constexpr uid_t Nobody = 65534;

// The work directory's emptying undone, as a process of the run's that runs
// as root could: it opens the directory up again and puts the other
// account's entries in it.
void plantIn(const QString &work)
{
    ::chmod(QFile::encodeName(work).constData(), 0777);
    for (const QString name : { "planted", "dir/file" }) {
        const QString path = work + '/' + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile(path).open(QIODevice::WriteOnly);
    }
    for (const QString name : { "planted", "dir/file", "dir" })
        ::lchown(QFile::encodeName(work + '/' + name).constData(), Nobody, Nobody);
}

// The other account, holding the directory the removal has just emptied
// open, adds an entry to it again, each time.
void addThroughAHeldDescriptor(int directoryFd)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(127);
        ::_exit(::openat(directoryFd, "evil", O_CREAT | O_WRONLY | O_CLOEXEC, 0644) >= 0 ? 0 : 1);
    }
    ::waitpid(child, nullptr, 0);
}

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

// Once the process has ended and waits to be reaped.
bool endsUnreaped(pid_t process)
{
    const QDeadlineTimer deadline(20000);
    QFile status("/proc/" + QString::number(process) + "/stat");
    while (!deadline.hasExpired() && status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.readAll();
        status.close();
        if (text.mid(text.lastIndexOf(')') + 2, 1) == "Z")
            return true;
        QThread::msleep(10);
    }
    return false;
}

// Made for it alone: empty, this process's, no one else's rights.
bool isKeptPrivate(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700
        && QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A work directory below a temporary base of the test's own.
struct HeldWork
{
    QTemporaryDir base;
    TStpWorkDirectory directory;
    bool made = base.isValid() && directory.make(base.path());
    QString work = directory.path();
    // Where the test's installer writes what it started.
    QString record = base.filePath("record");
};

// The script run as the installer from the work directory, with the
// arguments given; false when it did not run to its end.
bool runInstaller(const QString &work, const QByteArray &text, const QStringList &arguments)
{
    const QString script = work + "/installer.sh";
    if (!writeFile(script, text)
        || !QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner))
        return false;
    QProcess installer;
    return stpStartChildProcess(installer, script, arguments, work)
        && stpWaitForChildProcess(installer, "instexe");
}

// The command run as the other account, nobody; its exit code.
int runAsNobody(const QString &command, const QStringList &arguments)
{
    QProcess process;
    process.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(127);
    });
    process.start("/bin/sh", QStringList { "-c", command, "sh" } + arguments);
    return process.waitForFinished(20000) ? process.exitCode() : -1;
}

} // namespace

class tst_WorkDirectoryRemoval : public QObject
{
    Q_OBJECT

private slots:
    void escapedHelpersEndFirst_data();
    void escapedHelpersEndFirst();
    void stubbornHelpersEnd_data();
    void stubbornHelpersEnd();
    void endedHelperIsReaped();
    void closedBeforeTheWait();
    void nameStaysWhileAHelperUsesIt();
    void emptiedWhileClosedToOthers_data();
    void emptiedWhileClosedToOthers();
    void emptiedButNotClosed_data();
    void emptiedButNotClosed();
    void leftMountIsNotEntered_data();
    void leftMountIsNotEntered();
    void keptWhereNoWayTellsTheMount();
};

void tst_WorkDirectoryRemoval::escapedHelpersEndFirst_data()
{
    QTest::addColumn<QByteArray>("helper");
    QTest::addColumn<QString>("name");

    // Started in a session of its own from the installer's directory, as
    // an installer's "setsid sh -c 'sleep 6; sh stage2.sh' &" is.
    QTest::newRow("working directory") << QByteArray("exec sleep 30") << "sleep";
    QTest::newRow("program") << QByteArray("cd / && exec \"$work/sleeper\" 30") << "sleeper";
    QTest::newRow("open descriptor")
        << QByteArray("cd / && exec sleep 30 3<\"$work/installer.sh\"") << "sleep";
    QTest::newRow("memory mapping only")
        << QByteArray("exec \"" ULK_MAPPING_HOLDER "\" \"$work/installer.sh\"") << "mappingholder";
}

// An installer starts a helper outside its process group and ends, and the
// helper comes to us: it is ended before the work directory goes, and the
// log says so. A daemon the installer started from an installed copy, away
// from the work directory, is left running, and while it runs the
// directory's name stays taken: it is kept, empty and private.
void tst_WorkDirectoryRemoval::escapedHelpersEndFirst()
{
    QFETCH(QByteArray, helper);
    QFETCH(QString, name);

    HeldWork held;
    QVERIFY(held.made);
    const QString installed = held.base.filePath("installed-daemon");
    QVERIFY(QFile::copy("/bin/sleep", installed));
    QVERIFY(QFile::copy("/bin/sleep", held.work + "/sleeper"));
    QVERIFY(QFile::setPermissions(installed, QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(QFile::setPermissions(held.work + "/sleeper", QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(runInstaller(held.work,
        "#!/bin/sh\n"
        "work=$(pwd)\n"
        "setsid sh -c 'echo $$ > \"$1\"; work=\"$2\"; "
            + helper
            + "' sh \"$1.helper\" \"$work\" &\n"
              "setsid sh -c 'cd / && echo $$ > \"$1\" && exec \"$0\" 30' \"$2\" \"$1.daemon\" &\n"
              "while [ ! -s \"$1.helper\" ] || [ ! -s \"$1.daemon\" ]; do sleep 0.01; done\n",
        { held.record, installed }));
    const pid_t escaped = writtenProcess(held.record + ".helper");
    const pid_t daemon = writtenProcess(held.record + ".daemon");
    const auto endDaemon = qScopeGuard([daemon] {
        if (daemon > 0 && ::kill(daemon, SIGKILL) == 0)
            ::waitpid(daemon, nullptr, 0);
    });
    QVERIFY(runs(escaped));
    QVERIFY(runs(daemon));
    // Its parent, the installer, is gone: it came to us as the subreaper.
    QCOMPARE(parentOf(escaped), ::getpid());
    const LogCapture log;

    held.directory.remove();

    QVERIFY(!runs(escaped));
    QVERIFY(runs(daemon));
    QVERIFY2(log.lines().contains("Processes left running from " + held.work
                 + " are ended: " + QString::number(escaped) + " (" + name + ")"),
        qPrintable(log.text()));
    QVERIFY(isKeptPrivate(held.work));
    QVERIFY2(log.lines().contains("Processes started during the run still run: "
                 + QString::number(daemon) + " (installed-daemo). The work directory " + held.work
                 + " is kept, empty, so that its name stays root's; remove it once they have "
                   "ended"),
        qPrintable(log.text()));
}

void tst_WorkDirectoryRemoval::stubbornHelpersEnd_data()
{
    QTest::addColumn<QByteArray>("helper");
    QTest::addColumn<bool>("startsAnother");

    QTest::newRow("ignores the request to terminate")
        << QByteArray("trap '' TERM; exec sleep 30") << false;
    // The new one is not among those the first round ends.
    QTest::newRow("starts a new holder when asked to terminate") << QByteArray(
        "trap 'sleep 30 & echo $! > \"$1.second\"; exit 0' TERM; "
        "while :; do sleep 0.05; done") << true;
}

// However the helper that uses the directory meets the request to
// terminate, nothing started from it runs once the directory has gone.
void tst_WorkDirectoryRemoval::stubbornHelpersEnd()
{
    QFETCH(QByteArray, helper);
    QFETCH(bool, startsAnother);

    HeldWork held;
    QVERIFY(held.made);
    QVERIFY(runInstaller(held.work,
        "#!/bin/sh\n"
        "setsid sh -c 'echo $$ > \"$1\"; eval \"$2\"' sh \"$1\" \"$2\" >/dev/null 2>&1 &\n"
        "while [ ! -s \"$1\" ]; do sleep 0.01; done\n",
        { held.record, QString::fromUtf8(helper) }));
    const pid_t escaped = writtenProcess(held.record);
    QVERIFY(runs(escaped));
    const LogCapture log;

    held.directory.remove();

    QVERIFY(!runs(escaped));
    if (startsAnother) {
        const pid_t second = writtenProcess(held.record + ".second");
        QVERIFY(second > 0);
        QVERIFY(!runs(second));
    }
    QVERIFY2(log.text().contains("Processes left running from " + held.work + " are ended: "),
        qPrintable(log.text()));
    QVERIFY2(!log.text().contains("could not be ended"), qPrintable(log.text()));
    QVERIFY(!QFileInfo::exists(held.work));
}

// A helper that came to us and has ended, before the removal, is reaped:
// it neither lingers nor keeps the directory.
void tst_WorkDirectoryRemoval::endedHelperIsReaped()
{
    HeldWork held;
    QVERIFY(held.made);
    QVERIFY(runInstaller(held.work,
        "#!/bin/sh\n"
        "setsid sh -c 'echo $$ > \"$1\"; cd /; "
        "while kill -0 \"$2\" 2>/dev/null; do sleep 0.01; done' sh \"$1\" $$ &\n"
        "while [ ! -s \"$1\" ]; do sleep 0.01; done\n",
        { held.record }));
    const pid_t ended = writtenProcess(held.record);
    QVERIFY(endsUnreaped(ended));

    held.directory.remove();

    QVERIFY(!runs(ended));
    QVERIFY(!QFileInfo::exists(held.work));
}

// The installer opened the directory up to the other account and left a
// helper in it that takes its time to end: by the time the helper is asked
// to terminate, the directory is root's again and closed to others, so
// nobody adds to it while the end waits.
void tst_WorkDirectoryRemoval::closedBeforeTheWait()
{
    ULK_REQUIRE_ROOT("the installer gives the directory to the other account");
    HeldWork held;
    QVERIFY(held.made);
    QVERIFY(runInstaller(held.work,
        "#!/bin/sh\n"
        "chmod 0777 . && chown 65534:65534 .\n"
        "setsid sh -c 'exec 3>\"$1.seen\"; trap \"stat -c %u:%a . >&3; exit 0\" TERM; "
        "echo $$ > \"$1\"; while :; do sleep 0.05; done' sh \"$1\" </dev/null >/dev/null 2>&1 &\n"
        "while [ ! -s \"$1\" ]; do sleep 0.01; done\n",
        { held.record }));
    const pid_t helper = writtenProcess(held.record);
    QVERIFY(runs(helper));

    held.directory.remove();

    QVERIFY(!runs(helper));
    QFile seen(held.record + ".seen");
    QVERIFY(seen.open(QIODevice::ReadOnly));
    QCOMPARE(seen.readAll(), QByteArray::number(::geteuid()) + ":700\n");
}

// The helper of the report: it leaves the directory at once and later runs
// a file by its path there. In a shared temporary directory, the other
// account would make a directory of that name and put its own file there,
// to be run as root. The name stays root's, so nobody can, even after the
// installer opened the directory up to others.
void tst_WorkDirectoryRemoval::nameStaysWhileAHelperUsesIt()
{
    ULK_REQUIRE_ROOT("the other account's attempt needs root to start it");
    QTemporaryDir base;
    QVERIFY(base.isValid());
    QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 01777) == 0);
    TStpWorkDirectory directory;
    QVERIFY(directory.make(base.path()));
    const QString work = directory.path();
    const QString record = base.filePath("record");
    const QString go = base.filePath("go");
    const QString ran = base.filePath("stage2-ran");
    const auto release = qScopeGuard([&go] { writeFile(go, ""); });
    QVERIFY(runInstaller(work,
        "#!/bin/sh\n"
        "chmod 0777 . && chown 65534 .\n"
        "d=\"$(pwd)\"\n"
        "setsid sh -c 'echo $$ > \"$1\"; cd /; i=0; "
        "while [ ! -e \"$2\" ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i + 1)); done; "
        "sh \"$3/stage2.sh\"' sh \"$1\" \"$2\" \"$d\" </dev/null >/dev/null 2>&1 &\n"
        "while [ ! -s \"$1\" ]; do sleep 0.01; done\n",
        { record, go }));
    const pid_t helper = writtenProcess(record);
    QVERIFY(runs(helper));
    const LogCapture log;

    directory.remove();

    QVERIFY(isKeptPrivate(work));
    // Its passing children may be named after it.
    const QRegularExpression kept(
        "^Processes started during the run still run: " + QString::number(helper)
        + " \\(sh\\).*\\. The work directory " + QRegularExpression::escape(work)
        + " is kept, empty, so that its name stays root's; remove it once they have ended$");
    QVERIFY2(log.lines().indexOf(kept) >= 0, qPrintable(log.text()));
    QVERIFY(
        runAsNobody("mkdir -p \"$1\" && echo \"echo ran > '$2'\" > \"$1/stage2.sh\"", { work, ran })
        != 0);
    QVERIFY(writeFile(go, ""));
    QCOMPARE(::waitpid(helper, nullptr, 0), helper);
    QVERIFY(!QFileInfo::exists(ran));
}

void tst_WorkDirectoryRemoval::emptiedWhileClosedToOthers_data()
{
    QTest::addColumn<QString>("adding");
    QTest::addColumn<bool>("daemon");
    QTest::addColumn<bool>("mountPoint");
    QTest::addColumn<QString>("left");

    QTest::newRow("planted after the emptying") << "once" << false << false << QString();
    QTest::newRow("planted after the emptying, kept for a daemon")
        << "once" << true << false << QString();
    QTest::newRow("added through a descriptor held on an open directory")
        << "descriptor" << false << false << QString();
    QTest::newRow("planted each time") << "each time" << false << false << "dir, planted";
    QTest::newRow("planted each time, with a mount point that cannot go")
        << "each time" << false << true << "dir, mnt, planted";
    QTest::newRow("a mount point that cannot go, kept for a daemon")
        << "once" << true << true << "mnt";
    // Empty after the first pass, but open: only another pass closes it.
    QTest::newRow("mode opened after the emptying, kept for a daemon")
        << "mode" << true << false << QString();
}

// The other account's entries come into the directory after the emptying,
// with its mode opened up again, or through a descriptor it holds on a
// directory inside that is open to it; or only its mode is opened again.
// Whatever comes, the directory is private and empty once the removal is
// done, and goes when nothing runs; what cannot be removed is named, and
// even then the directory is left private.
void tst_WorkDirectoryRemoval::emptiedWhileClosedToOthers()
{
    QFETCH(QString, adding);
    QFETCH(bool, daemon);
    QFETCH(bool, mountPoint);
    QFETCH(QString, left);

    ULK_REQUIRE_ROOT("the other account's entries need root to make them");
    HeldWork held;
    QVERIFY(held.made);
    const QByteArray open = QFile::encodeName(held.work + "/x");
    QVERIFY(::mkdir(open.constData(), 0777) == 0 && ::chmod(open.constData(), 0777) == 0);
    QVERIFY(writeFile(held.work + "/x/evil", "echo ran\n"));
    QVERIFY(::chown(open.constData(), Nobody, Nobody) == 0);
    std::optional<TmpfsMount> mount;
    if (mountPoint) {
        QVERIFY(QDir().mkdir(held.work + "/mnt"));
        mount.emplace(held.work + "/mnt", "1m");
        ULK_REQUIRE_MOUNT(*mount);
    }
    QProcess running;
    if (daemon) {
        running.setWorkingDirectory("/");
        running.start("sleep", { "30" });
        QVERIFY(running.waitForStarted());
    }
    bool planted = false;
    const auto undoTheEmptying = [&](int directoryFd) {
        if (adding == QLatin1String("descriptor"))
            return addThroughAHeldDescriptor(directoryFd);
        if (adding != QLatin1String("each time") && std::exchange(planted, true))
            return;
        if (adding == QLatin1String("mode"))
            ::chmod(QFile::encodeName(held.work).constData(), 0777);
        else
            plantIn(held.work);
    };
    const LogCapture log;

    held.directory.remove({}, undoTheEmptying);

    running.kill();
    running.waitForFinished();
    const QStringList errors = log.lines().filter(QRegularExpression("^ERROR "));
    if (left.isEmpty() && !daemon) {
        QVERIFY2(!QFileInfo::exists(held.work), qPrintable(log.text()));
        QVERIFY2(errors.isEmpty(), qPrintable(log.text()));
        return;
    }
    struct stat status;
    QVERIFY(::lstat(QFile::encodeName(held.work).constData(), &status) == 0);
    QCOMPARE(status.st_uid, ::geteuid());
    QCOMPARE(status.st_mode & 07777, mode_t(0700));
    const QStringList entries
        = QDir(held.work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(entries.join(", "), left);
    if (daemon)
        QVERIFY2(log.text().contains("The work directory " + held.work + " is kept, "
                     + (left.isEmpty() ? "empty," : "private,")),
            qPrintable(log.text()));
    // Said once, not again as a directory that cannot be removed.
    if (!left.isEmpty()) {
        QVERIFY2(errors.contains("ERROR Cannot empty the work directory " + held.work
                     + ": it still holds " + left),
            qPrintable(log.text()));
        QVERIFY2(errors.filter("Cannot remove").isEmpty(), qPrintable(log.text()));
    }
    if (mountPoint)
        QVERIFY2(errors.contains("ERROR A mount is left at " + held.work
                     + "/mnt in the work directory; nothing of it is removed or changed"),
            qPrintable(log.text()));
}

void tst_WorkDirectoryRemoval::emptiedButNotClosed_data()
{
    QTest::addColumn<QString>("below");

    QTest::newRow("the work directory") << QString();
    QTest::newRow("a directory in it") << "a";
}

// The installer opened a directory up and made it immutable: nothing is
// left in it, but it cannot be closed to others again. The log says what
// failed; of the work directory itself nothing of what it still holds, of
// one in it that it is kept.
void tst_WorkDirectoryRemoval::emptiedButNotClosed()
{
    QFETCH(QString, below);

    ULK_REQUIRE_ROOT("only root makes a directory immutable");
    HeldWork held;
    QVERIFY(held.made);
    const QString path = ulkJoinedPath(held.work, below);
    QVERIFY(QDir(held.work).mkpath(path));
    const QByteArray opened = QFile::encodeName(path);
    QVERIFY(::chmod(opened.constData(), 0755) == 0);
    const int fd = ::open(opened.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    QVERIFY(fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0);
    const auto restore = qScopeGuard([fd, flags] {
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
    });
    const int immutable = flags | FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &immutable) != 0)
        QSKIP("the file system keeps no immutable flag");
    const LogCapture log;

    held.directory.remove();

    const QStringList errors = log.lines().filter(QRegularExpression("^ERROR "));
    if (below.isEmpty()) {
        QVERIFY2(!errors.filter("ERROR Cannot make the work directory " + held.work + " private: ")
                      .isEmpty(),
            qPrintable(log.text()));
        QVERIFY2(errors.filter("Cannot empty").isEmpty(), qPrintable(log.text()));
        return;
    }
    QVERIFY2(errors.contains("ERROR Cannot make " + path
                 + " in the work directory private: " + ulkSystemError(EPERM) + "; it is kept"),
        qPrintable(log.text()));
    QVERIFY2(errors.contains("ERROR Cannot empty the work directory " + held.work
                 + ": it still holds " + below),
        qPrintable(log.text()));
    QVERIFY2(errors.filter("Cannot remove").isEmpty(), qPrintable(log.text()));
    QVERIFY(QFileInfo(path).isDir());
}

void tst_WorkDirectoryRemoval::leftMountIsNotEntered_data()
{
    addLeftMountRows();
}

// An installer binds another account's directory into the work directory,
// as a chroot-style installer does into its staging tree, and ends before
// it unmounts it. Nothing of what is mounted is removed or changed, the
// mount is named, and the work directory stays, private, for whoever
// unmounts it; the rest of it goes.
void tst_WorkDirectoryRemoval::leftMountIsNotEntered()
{
    QFETCH(QString, kind);
    QFETCH(QString, mountPoint);

    ULK_REQUIRE_ROOT("a mount needs root");
    HeldWork held;
    QVERIFY(held.made);
    const QString target = held.work + '/' + mountPoint;
    QVERIFY(writeFile(held.work + "/unpacked.txt", "unpacked\n"));
    const LeftMount mount(kind, held.base.filePath("victim"), target);
    ULK_REQUIRE_LEFT_MOUNT(mount);
    const QStringList before = treeState(target);
    const LogCapture log;

    held.directory.remove();

    QCOMPARE(treeState(target), before);
    struct stat status;
    QVERIFY(::lstat(QFile::encodeName(held.work).constData(), &status) == 0);
    QCOMPARE(status.st_uid, ::geteuid());
    QCOMPARE(status.st_mode & 07777, mode_t(0700));
    QCOMPARE(QDir(held.work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList(mountPoint.section('/', 0, 0)));
    const QStringList errors = log.lines().filter(QRegularExpression("^ERROR "));
    QVERIFY2(errors.contains("ERROR A mount is left at " + target
                 + " in the work directory; nothing of it is removed or changed"),
        qPrintable(log.text()));
    QVERIFY2(log.lines().contains("The work directory " + held.work
                 + " is kept, private, since a mount is left in it; unmount it, then remove "
                   "the directory"),
        qPrintable(log.text()));
    QVERIFY2(errors.filter("Cannot remove").isEmpty(), qPrintable(log.text()));
}

// What no way of asking the mount tells may be a mount left at the top:
// the unpacked files stay, private, and the log says why, once.
void tst_WorkDirectoryRemoval::keptWhereNoWayTellsTheMount()
{
    HeldWork held;
    QVERIFY(held.made);
    QVERIFY(QDir().mkpath(held.work + "/sub"));
    QVERIFY(writeFile(held.work + "/unpacked.txt", "unpacked\n"));
    QVERIFY(writeFile(held.work + "/sub/unpacked.txt", "unpacked\n"));
    const LogCapture log;

    held.directory.remove({}, {}, {});

    QVERIFY(QFileInfo::exists(held.work + "/sub/unpacked.txt"));
    struct stat status;
    QVERIFY(::lstat(QFile::encodeName(held.work).constData(), &status) == 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0700));
    QCOMPARE(log.lines().filter(QRegularExpression("^ERROR ")),
        QStringList({ "ERROR The system does not tell which mount " + held.work
                + " is on, so it cannot be told from a mount left in the work directory; it is "
                  "kept as it is",
            "ERROR Cannot empty the work directory " + held.work
                + ": it still holds sub, unpacked.txt" }));
}

QTEST_GUILESS_MAIN(tst_WorkDirectoryRemoval)
#include "tst_workdirectoryremoval.moc"
