#include "../../foundation/environmentguard.h"
#include "../../foundation/logcapture.h"
#include "../sharedbases.h"
#include "rootonly.h"
#include "stptmplocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A directory of the test's own; of the environment's candidates only
// TMPDIR names one, its "tmp", until a test names others.
class Candidates
{
public:
    Candidates()
    {
        QDir().mkpath(path("tmp"));
        m_environment.set("TMPDIR", QFile::encodeName(path("tmp")));
        m_environment.unset("TEMP");
        m_environment.unset("TMP");
    }

    QString path() const
    {
        return m_dir.path();
    }

    QString path(const QString &name) const
    {
        return m_dir.filePath(name);
    }

    // A name given as "/..." stands for itself, any other for the directory
    // of that name here.
    QString absolute(const QString &name) const
    {
        return name.startsWith(QLatin1Char('/')) ? name : path(name);
    }

    // An empty name unsets the variable.
    void name(const QByteArray &variable, const QString &directory)
    {
        if (directory.isEmpty())
            m_environment.unset(variable);
        else
            m_environment.set(variable, QFile::encodeName(absolute(directory)));
    }

private:
    QTemporaryDir m_dir;
    EnvironmentGuard m_environment;
};

// In a mount namespace of the child's own, so that /tmp and /var/tmp can be
// mounted noexec without the machine seeing it: the exit code says what the
// search answered.
int searchWithEveryCandidateNoexec()
{
    if (unshare(CLONE_NEWNS) != 0
        || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return 10;
    for (const char *base : { "/tmp", "/var/tmp" }) {
        if (mount("tmpfs", base, "tmpfs", MS_NOEXEC, "size=1m") != 0)
            return 10;
    }
    setenv("TMPDIR", "/tmp", 1);
    setenv("TEMP", "/var/tmp", 1);
    unsetenv("TMP");
    if (!stpFindTmpLocation(0, true).isEmpty())
        return 1;
    return stpFindTmpLocation(0, false) == QLatin1String("/tmp") ? 0 : 2;
}

} // namespace

class tst_TmpLocation : public QObject
{
    Q_OBJECT

private slots:
    void probeLeavesEverythingAsItWas();
    void passesOverSharedBases_data();
    void passesOverSharedBases();
    void takesTheBaseWithItsLinksResolved();
    void nothingFoundWhenEveryCandidateIsNoexec();
    void eachCandidateProbedOnce_data();
    void eachCandidateProbedOnce();
};

void tst_TmpLocation::probeLeavesEverythingAsItWas()
{
    const Candidates candidates;
    QFile mine(candidates.path("tmp/tmp.txt"));
    QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("mine") == 4);
    mine.close();

    QCOMPARE(stpFindTmpLocation(1, true), candidates.path("tmp"));

    QCOMPARE(QDir(candidates.path("tmp")).entryList(QDir::Files), QStringList("tmp.txt"));
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), QByteArray("mine"));
}

void tst_TmpLocation::passesOverSharedBases_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("reason");

    QTest::newRow("open to all") << "open"
                                 << "the directory {dir}/open is writable by group or others";
    QTest::newRow("another user's")
        << "nobodys"
        << "the directory {dir}/nobodys is owned by uid 65534, not by root";
    // The link could be re-pointed at a directory of theirs as soon as the
    // work directory is made.
    QTest::newRow("through another user's link")
        << "sticky/theirs"
        << "the link {dir}/sticky/theirs is owned by uid 65534, not by root";
}

// Another user could rename the work directory away there, or change where
// its path leads.
void tst_TmpLocation::passesOverSharedBases()
{
    QFETCH(QString, first);
    QFETCH(QString, reason);

    ULK_REQUIRE_ROOT("the bases belong to root and to another user");
    Candidates candidates;
    QVERIFY(makeBases(candidates.path()));
    // Made before TMPDIR names a directory root would not write its log in.
    const LogCapture log;
    candidates.name("TMPDIR", first);
    candidates.name("TMP", "sticky");

    QCOMPARE(stpFindTmpLocation(0, false), candidates.path("sticky"));

    QVERIFY2(log.lines().contains("tmppath findLocation " + candidates.path(first)
                 + " can be changed by other users: " + reason.replace("{dir}", candidates.path())),
        qPrintable(log.text()));
}

// What is stored is where root's link led when it was looked at, so nothing
// done to the link later moves the run.
void tst_TmpLocation::takesTheBaseWithItsLinksResolved()
{
    ULK_REQUIRE_ROOT("the bases belong to root and to another user");
    Candidates candidates;
    QVERIFY(makeBases(candidates.path()));
    candidates.name("TMPDIR", "sticky/ours");

    QCOMPARE(stpFindTmpLocation(0, false), candidates.path("real"));
}

// Then the page shows as when none is good; what only reads still finds
// a base.
void tst_TmpLocation::nothingFoundWhenEveryCandidateIsNoexec()
{
    ULK_REQUIRE_ROOT("a mount namespace of its own needs root");
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0)
        _exit(searchWithEveryCandidateNoexec());
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10)
        QSKIP("cannot mount in a mount namespace of its own here");
    QCOMPARE(WEXITSTATUS(status), 0);
}

void tst_TmpLocation::eachCandidateProbedOnce_data()
{
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("tmp");
    QTest::addColumn<QStringList>("probed");

    QTest::newRow("TMPDIR and TMP name one directory")
        << QString() << "tmp" << QStringList { "tmp", "/tmp", "/var/tmp" };
    QTest::newRow("TMPDIR and TEMP name one directory, TMP another")
        << "tmp"
        << "other" << QStringList { "tmp", "other", "/tmp", "/var/tmp" };
    QTest::newRow("TEMP names /tmp, a candidate of its own")
        << "/tmp" << QString() << QStringList { "tmp", "/tmp", "/var/tmp" };
}

// A directory that several candidates name is looked at once: where none
// has the room, each says so once, in the order they come.
void tst_TmpLocation::eachCandidateProbedOnce()
{
    QFETCH(QString, temp);
    QFETCH(QString, tmp);
    QFETCH(QStringList, probed);

    Candidates candidates;
    QVERIFY(QDir().mkpath(candidates.path("other")));
    const LogCapture log;
    candidates.name("TEMP", temp);
    candidates.name("TMP", tmp);

    QCOMPARE(stpFindTmpLocation(INT_MAX, false), QString());

    QStringList expected;
    for (const QString &name : std::as_const(probed))
        expected << QStringLiteral("tmppath findLocation %1 does not have enough space %2")
                        .arg(candidates.absolute(name), QString::number(INT_MAX));
    QCOMPARE(log.lines().filter(" does not have enough space "), expected);
}

QTEST_GUILESS_MAIN(tst_TmpLocation)
#include "tst_tmplocation.moc"
