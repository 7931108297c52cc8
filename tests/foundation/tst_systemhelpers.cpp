/*
 * Checks the system helpers: architecture and region lookups, argument access, sleeping and the
 * clock, the primary screen geometry, system restart and a cached application path. Most tests
 * compare a helper with a fixed answer or with the matching Qt call. The restart test points the
 * log at a temporary file so it can read what the call wrote. With QGuiApplication included,
 * QTEST_MAIN builds a GUI application, which the screen test needs.
 */
#include "ulklog.h"
#include "ulksystemhelpers.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

class tst_SystemHelpers : public QObject
{
    Q_OBJECT

private slots:
    void architecture();
    void architectureMatchesEveryList_data();
    void architectureMatchesEveryList();
    void regions_data();
    void regions();
    void unknownRegions();
    void systemVolumePath();
    void argv();
    void sleepAndMicroseconds();
    void screenGeometry();
    void systemRestartOnlyLogs();
    void cachedAppPath();
};

void tst_SystemHelpers::architecture()
{
    // Expects code 0 with a null name, which fits the match test accepting every list, even an
    // empty or unknown one.
    QCOMPARE(ulkArchitectureCode(), 0);
    QVERIFY(ulkArchitectureName().isNull());
}

void tst_SystemHelpers::architectureMatchesEveryList_data()
{
    QTest::addColumn<QString>("list");

    QTest::newRow("empty") << "";
    QTest::newRow("one") << "amd64";
    QTest::newRow("several") << "IA32\t ia64\namd64";
    QTest::newRow("unknown") << "sparc";
}

void tst_SystemHelpers::architectureMatchesEveryList()
{
    QFETCH(QString, list);

    QVERIFY(ulkArchitectureMatches(list));
}

void tst_SystemHelpers::regions_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");

    QTest::newRow("americas") << 1 << "americas";
    QTest::newRow("emea") << 2 << "emea";
    QTest::newRow("asia-pacific") << 3 << "asia-pacific";
    QTest::newRow("beta") << -1 << "beta";
}

void tst_SystemHelpers::regions()
{
    QFETCH(int, code);
    QFETCH(QString, name);

    // Codes and names map both ways, and the name lookup is case-sensitive, so an uppercase name
    // gives 0.
    QCOMPARE(ulkRegionName(code), name);
    QCOMPARE(ulkRegionCode(name), code);
    QCOMPARE(ulkRegionCode(name.toUpper()), 0);
}

void tst_SystemHelpers::unknownRegions()
{
    // Out-of-range codes on either side give unknown, and unknown maps back to 0, the same as a
    // null name.
    QCOMPARE(ulkRegionName(0), QStringLiteral("unknown"));
    QCOMPARE(ulkRegionName(4), QStringLiteral("unknown"));
    QCOMPARE(ulkRegionCode(QStringLiteral("unknown")), 0);
    QCOMPARE(ulkRegionCode(QString()), 0);
}

void tst_SystemHelpers::systemVolumePath()
{
    QCOMPARE(ulkSystemVolumePath(), QStringLiteral("/"));
}

void tst_SystemHelpers::argv()
{
    const QStringList arguments = QCoreApplication::arguments();
    QCOMPARE(ulkArgv(0), arguments.at(0));
    // An index at or past the end, or a negative one, gives a null string.
    QVERIFY(ulkArgv(int(arguments.size())).isNull());
    QVERIFY(ulkArgv(-1).isNull());
}

void tst_SystemHelpers::sleepAndMicroseconds()
{
    QVERIFY(ulkSleep(100));
    QVERIFY(ulkSleep(0));
    // Repeated reads must stay within the range for one second's worth of microseconds, 0 to
    // 999999.
    for (int i = 0; i < 3; ++i) {
        const int microseconds = ulkMicroseconds();
        QVERIFY(microseconds >= 0);
        QVERIFY(microseconds <= 999999);
    }
}

void tst_SystemHelpers::screenGeometry()
{
    QVERIFY(QGuiApplication::primaryScreen());
    QCOMPARE(ulkScreenGeometry(), QGuiApplication::primaryScreen()->geometry());
    QVERIFY(!ulkScreenGeometry().isEmpty());
}

void tst_SystemHelpers::systemRestartOnlyLogs()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logName = dir.filePath(QStringLiteral("log.txt"));
    // Sends the restart message into a temporary file so it can be inspected.
    ulkLogInstance()->open(logName);
    const bool answer = ulkSystemRestart(QStringLiteral("bye %2"), 30);
    ulkLogInstance()->open(QString()); // closes and forgets the name

    QVERIFY(!answer);
    QFile log(logName);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // The single message ends with a line feed, so splitting gives that line plus an empty tail.
    // The %2 stays literal inside the quotes, and the call answers false.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith(" : Initiating system restart \"bye %2\" with timeout 30"));
}

void tst_SystemHelpers::cachedAppPath()
{
    // Relies on nothing earlier in the run having set the path, and puts it back to null at the
    // end.
    QVERIFY(ulkCachedAppPath().isNull());
    ulkSetCachedAppPath(QStringLiteral("/opt/app"));
    QCOMPARE(ulkCachedAppPath(), QStringLiteral("/opt/app"));
    ulkSetCachedAppPath(QString());
    QVERIFY(ulkCachedAppPath().isNull());
}

QTEST_MAIN(tst_SystemHelpers)
#include "tst_systemhelpers.moc"
