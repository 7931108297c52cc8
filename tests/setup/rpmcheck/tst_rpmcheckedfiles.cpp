#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "rootonly.h"
#include "rpmfixture.h"
#include "stphandler.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// The words of a command line that rpm reads as files, packages and names
// alike, judged as the handler hands them to the real rpm.
class tst_RpmCheckedFiles : public RpmFixture
{
    Q_OBJECT

private slots:
    void packageFilesPassTheRule_data();
    void packageFilesPassTheRule();
    void pathsRpmRereadsAreRefused_data();
    void pathsRpmRereadsAreRefused();
    void packageNamesThatNameFiles_data();
    void packageNamesThatNameFiles();
};

void tst_RpmCheckedFiles::packageFilesPassTheRule_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("packages");
    QTest::addColumn<QString>("othersPackage");
    // Empty when it installs.
    QTest::addColumn<QString>("fault");

    const QString plain = QStringLiteral("--root {rpmroot} --dbpath {rpmdb}");
    // The root's path has an "e" in it, which is not an erase here.
    const QString attachedRoot = QStringLiteral("-r{rpmroot} --dbpath {rpmdb}");
    const QString valueInCluster = plain + QStringLiteral(" -Ebar");
    const QString owned = QStringLiteral("is owned by uid");
    QTest::newRow("root's package") << plain << "tinypkg-1.0-1.noarch.rpm"
                                    << ""
                                    << "";
    QTest::newRow("another user's package") << plain << "tinypkg-1.0-1.noarch.rpm"
                                            << "tinypkg" << owned;
    QTest::newRow("root's packages by a wildcard") << plain << "tiny*.rpm"
                                                   << ""
                                                   << "";
    QTest::newRow("another user's package by a wildcard") << plain << "tiny*.rpm"
                                                          << "tinyb" << owned;
    QTest::newRow("a wildcard that matches nothing") << plain << "none*.rpm"
                                                     << ""
                                                     << "match no file";
    QTest::newRow("root's package, the root attached") << attachedRoot << "tinypkg-1.0-1.noarch.rpm"
                                                       << ""
                                                       << "";
    QTest::newRow("root's package, the root after =") << "-r={rpmroot} --dbpath {rpmdb}"
                                                      << "tinypkg-1.0-1.noarch.rpm"
                                                      << ""
                                                      << "";
    QTest::newRow("another user's package, the root attached")
        << attachedRoot << "tinypkg-1.0-1.noarch.rpm"
        << "tinypkg" << owned;
    QTest::newRow("root's package after a value letter in a cluster")
        << valueInCluster << "tinypkg-1.0-1.noarch.rpm"
        << ""
        << "";
    QTest::newRow("another user's package after a value letter in a cluster")
        << valueInCluster << "tinypkg-1.0-1.noarch.rpm"
        << "tinypkg" << owned;
}

// Without a payload, rpm runs where the description lies: here a directory
// every user may add files to, as a shared sticky one is.
void tst_RpmCheckedFiles::packageFilesPassTheRule()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QString, options);
    QFETCH(QString, packages);
    QFETCH(QString, othersPackage);
    QFETCH(QString, fault);
    shareTheCaseDirectory();
    copyPackage(QStringLiteral("tinypkg"));
    copyPackage(QStringLiteral("tinyb"));
    if (!othersPackage.isEmpty())
        giveToNobody(othersPackage + QStringLiteral("-1.0-1.noarch.rpm"));
    describe(QStringLiteral("<installer>rpm</installer><command_line>--force-debian -ivh %1 "
                            "%2</command_line>")
                 .arg(options, packages));
    LogCapture log;

    expectOutcome(fault);
    QCOMPARE(log.text().contains(QStringLiteral("instrpm: running")), fault.isEmpty());
    QCOMPARE(rpm(QStringLiteral("--force-debian -q tinypkg")) == 0, fault.isEmpty());
}

// rpm takes quotes and backslashes out of a file word and expands its
// wildcards before it reads it, so root's file so named would lead rpm to
// the twin beside it, another user's.
void tst_RpmCheckedFiles::pathsRpmRereadsAreRefused_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("twin");
    QTest::addColumn<QString>("fault");

    QTest::newRow("a quote") << "l'f'.rpm"
                             << "l'f'.rpm"
                             << "lf.rpm"
                             << "has a quote";
    QTest::newRow("a backslash") << "x\\y.rpm"
                                 << "x\\y.rpm"
                                 << "xy.rpm"
                                 << "has a backslash";
    // rpm would keep the tab; the name is refused all the same.
    QTest::newRow("a tab") << "a\tb.rpm"
                           << "a\tb.rpm"
                           << ""
                           << "has a control character";
    QTest::newRow("a link to a path with [") << "link/tinypkg.rpm"
                                             << "pk[1]/tinypkg.rpm"
                                             << "pk1/tinypkg.rpm"
                                             << "has a wildcard";
    QTest::newRow("a link to a path with *") << "link/tinypkg.rpm"
                                             << "pk*/tinypkg.rpm"
                                             << "pkx/tinypkg.rpm"
                                             << "has a wildcard";
}

void tst_RpmCheckedFiles::pathsRpmRereadsAreRefused()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QString, word);
    QFETCH(QString, file);
    QFETCH(QString, twin);
    QFETCH(QString, fault);
    shareTheCaseDirectory();
    const QDir here(m_case->path());
    QVERIFY(here.mkpath(QFileInfo(here.filePath(file)).path()));
    QVERIFY(
        QFile::copy(m_packages + QStringLiteral("/tinypkg-1.0-1.noarch.rpm"), here.filePath(file)));
    if (!twin.isEmpty()) {
        QVERIFY(here.mkpath(QFileInfo(here.filePath(twin)).path()));
        QVERIFY(QFile::copy(
            m_packages + QStringLiteral("/tinyb-1.0-1.noarch.rpm"), here.filePath(twin)));
        giveToNobody(twin);
    }
    // Root's link to the directory the file lies in.
    if (word != file)
        QVERIFY(QFile::link(
            QFileInfo(here.filePath(file)).path(), QFileInfo(here.filePath(word)).path()));
    // The command line's own quoting keeps a tab inside the word.
    describe(QStringLiteral("<installer>rpm</installer><command_line>--force-debian -ivh --root "
                            "{rpmroot} --dbpath {rpmdb} \"%1\"</command_line>")
                 .arg(word.toHtmlEscaped()));
    LogCapture log;

    const Run outcome = run();
    const QString reason = m_manager->handlerAt(0)->failureReason();
    QCOMPARE(outcome.result, TStpManager::RunResult::Failed);
    QVERIFY2(reason.contains(fault), qPrintable(reason));
    QVERIFY(!log.text().contains(QStringLiteral("instrpm: running")));
    QVERIFY(rpm(QStringLiteral("--force-debian -q tinyb")) != 0);
}

// Erasing and querying name packages, yet a word that names a file too is
// judged as one: rpm is told what to do by words of root's only. A query or
// verify by file opens no file by the path: rpm looks it up in the
// database.
void tst_RpmCheckedFiles::packageNamesThatNameFiles_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("othersFile");
    // Empty when it installs.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("runs");

    const QString owned = QStringLiteral("is owned by uid");
    const QString rpmFails = QStringLiteral("the installer exited with status 1");
    QTest::newRow("erase by name") << "-e tinypkg"
                                   << ""
                                   << "" << true;
    QTest::newRow("erase by a name another user's file has") << "-e tinypkg"
                                                             << "tinypkg" << owned << false;
    QTest::newRow("query of the owner of another user's file by path")
        << "-q -f ./notes"
        << "notes" << rpmFails << true;
    QTest::newRow("query of the owner of a path only in the root") << "-qf /opt/tinypkg/tinypkg.txt"
                                                                   << ""
                                                                   << "" << true;
    QTest::newRow("verify of the owner of a path only in the root")
        << "-V --file /opt/tinypkg/tinypkg.txt"
        << ""
        << "" << true;
    QTest::newRow("query of a name that is another user's file") << "-q x.rpm"
                                                                 << "x.rpm" << owned << false;
    QTest::newRow("a key that is another user's file") << "-q --import K"
                                                       << "K" << owned << false;
    // rpm reads these as files when no package has the name, and another
    // user could still make them.
    QTest::newRow("query of a name with a directory, no file yet") << "-q new/x.rpm"
                                                                   << ""
                                                                   << "cannot be opened" << false;
    QTest::newRow("verify of a name with a directory, no file yet") << "-V new/x.rpm"
                                                                    << ""
                                                                    << "cannot be opened" << false;
}

void tst_RpmCheckedFiles::packageNamesThatNameFiles()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QString, command);
    QFETCH(QString, othersFile);
    QFETCH(QString, fault);
    QFETCH(bool, runs);
    shareTheCaseDirectory();
    copyPackage(QStringLiteral("tinypkg"));
    QCOMPARE(rpm(QStringLiteral("--force-debian -i \"%1\"")
                     .arg(m_case->filePath(QStringLiteral("tinypkg-1.0-1.noarch.rpm")))),
        0);
    if (!othersFile.isEmpty()) {
        QFile file(m_case->filePath(othersFile));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        giveToNobody(othersFile);
    }
    describe(QStringLiteral("<installer>rpm</installer><command_line>--force-debian --root "
                            "{rpmroot} --dbpath {rpmdb} %1</command_line>")
                 .arg(command));
    LogCapture log;

    expectOutcome(fault);
    QCOMPARE(log.text().contains(QStringLiteral("instrpm: running")), runs);
    const bool erased = runs && command.startsWith(QLatin1String("-e "));
    QCOMPARE(rpm(QStringLiteral("--force-debian -q tinypkg")) == 0, !erased);
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_RpmCheckedFiles, QApplication)
#include "tst_rpmcheckedfiles.moc"
