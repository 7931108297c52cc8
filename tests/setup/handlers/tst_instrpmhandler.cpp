#include "../../foundation/environmentguard.h"
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "rootonly.h"
#include "rpmfixture.h"
#include "stphandler.h"
#include "ulkquitrequest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <locale.h>
#include <sys/mount.h>
#include <sys/stat.h>

// The handler's own behaviour with the real rpm: what it counts as
// installed, how it shows rpm's errors and progress, where rpm runs, and
// how it fails when the installer does.
class tst_InstRpmHandler : public RpmFixture
{
    Q_OBJECT

private slots:
    void installsPackage();
    void installedAgainCountsAsInstalled();
    void installedAlready_data();
    void installedAlready();
    void unmetDependency_data();
    void unmetDependency();
    void longErrorShortened();
    void missingPackageFile();
    void nameVerifiedFindsNoFilePlantedLater();
    void rpmRunsWhereNobodyElseAddsFiles_data();
    void rpmRunsWhereNobodyElseAddsFiles();
    void privateDirectoryCannotBeMade();
    void rpmVersionIsLogged_data();
    void rpmVersionIsLogged();
    void scriptedInstaller_data();
    void scriptedInstaller();
    void progressFollowsTheMarks();
    void installerNotFoundAnywhere();
    void installerWithDirectoryNotFound();
    void quitWhileInstallerRuns();
    void installerNotLocated();
    void fatalMessageChangesNoStatus();

private:
    // It answers --version as rpm does, with the line given.
    void writeInstaller(const QByteArray &script, const QByteArray &version = "RPM version 4.18.0");
};

namespace {

// In a mount namespace of the caller's own, /tmp and /var/tmp are made
// read-only and the environment's temporary directories point there, so that
// no temporary base takes a new file. False where mounting is not allowed.
bool everyTemporaryBaseReadOnly()
{
    if (!ownMountNamespace())
        return false;
    for (const char *base : { "/tmp", "/var/tmp" }) {
        if (mount(base, base, nullptr, MS_BIND, nullptr) != 0
            || mount(nullptr, base, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return false;
    }
    for (const char *name : { "TMPDIR", "TEMP", "TMP" })
        setenv(name, "/tmp", 1);
    return true;
}

// The locale is there and rpm has its own texts in that language, as
// Debian's rpm-i18n gives them; the set-up script installs both.
bool hasRpmCatalog(const QByteArray &language)
{
    const locale_t available = newlocale(LC_ALL_MASK, language.constData(), nullptr);
    if (!available)
        return false;
    freelocale(available);
    return QFile::exists(QStringLiteral("/usr/share/locale/%1/LC_MESSAGES/rpm.mo")
                             .arg(QString::fromLatin1(language.left(2))));
}

} // namespace

// An installer of our own below the root path, found there before the
// rpm along PATH.
void tst_InstRpmHandler::writeInstaller(const QByteArray &script, const QByteArray &version)
{
    QDir(m_case->path()).mkpath(QStringLiteral("bin"));
    QFile file(m_case->filePath(QStringLiteral("bin/rpm")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "#!/bin/sh\nif [ \"$1\" = --version ]; then echo '" + version + "'; exit 0; fi\n" + script);
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

void tst_InstRpmHandler::installsPackage()
{
    copyPackage(QStringLiteral("tinypkg"));
    // The package is named relative to the description, and the root has a
    // blank in its name that must stay inside one argument.
    LogCapture log;
    describe(QStringLiteral("<installer>rpm</installer><command_line>--force-debian -ivh --root "
                            "{rpmroot} --dbpath {rpmdb} tinypkg-1.0-1.noarch.rpm</command_line>"));

    const Run outcome = run();
    QCOMPARE(outcome.result, TStpManager::RunResult::Installed);
    QCOMPARE(m_manager->handlerAt(0)->status(), STP::eStatusOk);
    QCOMPARE(outcome.warnings, QStringList());
    QVERIFY(QFile::exists(m_case->filePath(QStringLiteral("the root/opt/tinypkg/tinypkg.txt"))));
    QCOMPARE(rpm(QStringLiteral("--force-debian -q tinypkg")), 0);

    QVERIFY(outcome.progress.size() >= 2);
    QCOMPARE(outcome.progress.first(), QVariantList({ 0, 100 }));
    QCOMPARE(outcome.progress.last(), QVariantList({ 40, 40 }));
    for (const QVariantList &update : outcome.progress.mid(1))
        QVERIFY(update.at(0).toInt() <= update.at(1).toInt());
    QVERIFY(log.text().contains(QStringLiteral("instrpm: running >>>rpm---")));
    // The installer line names the unpacked place looked at first; the
    // program that ran is the one along PATH.
    QVERIFY(log.lines().contains(
        QStringLiteral("installer: ") + m_case->filePath(QStringLiteral("rpm"))));
    QVERIFY2(log.lines().contains(QStringLiteral("instrpm: program found along PATH: ")
                 + QStandardPaths::findExecutable(QStringLiteral("rpm"))),
        qPrintable(log.text()));
}

void tst_InstRpmHandler::installedAgainCountsAsInstalled()
{
    copyPackage(QStringLiteral("tinypkg"));
    QCOMPARE(
        rpm(QStringLiteral("--force-debian -i %1/tinypkg-1.0-1.noarch.rpm").arg(m_case->path())),
        0);
    // Without --force-debian, Debian's rpm adds its notice to every run.
    describe(QStringLiteral("<installer>rpm</installer><command_line>-ivh --root {rpmroot} "
                            "--dbpath {rpmdb} tinypkg-1.0-1.noarch.rpm</command_line>"));

    const Run outcome = run();
    QCOMPARE(outcome.result, TStpManager::RunResult::Installed);
    QCOMPARE(outcome.aborted, 0);
    QCOMPARE(m_manager->handlerAt(0)->status(), STP::eStatusOk);
    QVERIFY(outcome.warnings.filter(QStringLiteral("RPM should not be used directly")).size() == 1);
    QCOMPARE(outcome.warnings.filter(QStringLiteral("is already installed")).size(), 1);

    // The same handler run again still finds rpm.
    QVERIFY(m_manager->handlerAt(0)->setup());
}

// rpm exits non-zero when a package is there already, with a count that
// differs between the modes; the packages it was not given leave it failed.
void tst_InstRpmHandler::installedAlready_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<bool>("counts");
    // The user's locale; empty for the test's own.
    QTest::addColumn<QByteArray>("language");

    const QStringList one { "tinypkg" };
    const QStringList two { "tinypkg", "tinyb" };
    for (const QString &mode : { QStringLiteral("-ivh"), QStringLiteral("-Uvh") }) {
        const QByteArray row = mode.toLatin1();
        QTest::newRow(row + ", one installed") << mode << one << one << true << QByteArray();
        QTest::newRow(row + ", two installed") << mode << two << two << true << QByteArray();
        QTest::newRow(row + ", one installed, one not")
            << mode << one << two << false << QByteArray();
    }
    // rpm has a Japanese catalog: its words must still read as rpm's own.
    QTest::newRow("-Uvh, one installed, in Japanese")
        << "-Uvh" << one << one << true << QByteArray("ja_JP.UTF-8");
    QTest::newRow("-Uvh, one installed, one not, in Japanese")
        << "-Uvh" << one << two << false << QByteArray("ja_JP.UTF-8");
}

void tst_InstRpmHandler::installedAlready()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, given);
    QFETCH(bool, counts);
    QFETCH(QByteArray, language);
    EnvironmentGuard locale;
    if (!language.isEmpty()) {
        if (!hasRpmCatalog(language) && qEnvironmentVariableIsSet("CI"))
            QFAIL("needs the locale and rpm's catalog for it under CI");
        if (!hasRpmCatalog(language))
            QSKIP("the locale or rpm's catalog for it is missing");
        locale.set("LANG", language);
        locale.unset("LC_ALL");
        locale.unset("LC_MESSAGES");
    }
    QStringList files;
    for (const QString &package : std::as_const(given)) {
        copyPackage(package);
        files.append(package + QStringLiteral("-1.0-1.noarch.rpm"));
    }
    for (const QString &package : std::as_const(installed))
        QCOMPARE(rpm(QStringLiteral("--force-debian -i %1/%2-1.0-1.noarch.rpm")
                         .arg(m_case->path(), package)),
            0);
    describe(QStringLiteral("<installer>rpm</installer><command_line>--force-debian %1 --root "
                            "{rpmroot} --dbpath {rpmdb} %2</command_line>")
                 .arg(mode, files.join(QLatin1Char(' '))));

    const Run outcome = run();
    QCOMPARE(outcome.result,
        counts ? TStpManager::RunResult::Installed : TStpManager::RunResult::Failed);
    QCOMPARE(outcome.aborted, counts ? 0 : 1);
    QCOMPARE(m_manager->handlerAt(0)->status(), counts ? STP::eStatusOk : STP::eStatusFailed);
    QCOMPARE(
        outcome.warnings.filter(QStringLiteral("is already installed")).size(), installed.size());
    for (const QString &package : std::as_const(given))
        QCOMPARE(
            rpm(QStringLiteral("--force-debian -q ") + package) == 0, installed.contains(package));
}

void tst_InstRpmHandler::unmetDependency_data()
{
    QTest::addColumn<QString>("ui");
    QTest::addColumn<bool>("shown");

    QTest::newRow("full") << "full" << true;
    QTest::newRow("quiet") << "quiet" << false;
}

void tst_InstRpmHandler::unmetDependency()
{
    QFETCH(QString, ui);
    QFETCH(bool, shown);
    copyPackage(QStringLiteral("tinydep"));
    describe(QStringLiteral("<ui>%1</ui><installer>rpm</installer><command_line>--force-debian "
                            "-ivh --root {rpmroot} --dbpath {rpmdb} tinydep-1.0-1.noarch.rpm"
                            "</command_line>")
                 .arg(ui));
    LogCapture log;

    const Run outcome = run();
    QCOMPARE(outcome.result, TStpManager::RunResult::Failed);
    QCOMPARE(outcome.aborted, 1);
    QCOMPARE(m_manager->handlerAt(0)->status(), STP::eStatusFailed);
    QCOMPARE(outcome.warnings.contains(QStringLiteral("error: Failed dependencies:")), shown);
    QCOMPARE(outcome.warnings.filter(QStringLiteral("nonexistent-thing is needed")).size(),
        shown ? 1 : 0);
    QVERIFY(log.text().contains(QStringLiteral("Install Error: error: Failed dependencies:")));
    QVERIFY(rpm(QStringLiteral("--force-debian -q tinydep")) != 0);
}

// rpm's eight lines: the reason keeps the first five and counts the rest,
// while the log still has every line.
void tst_InstRpmHandler::longErrorShortened()
{
    copyPackage(QStringLiteral("tinymany"));
    describe(QStringLiteral("<installer>rpm</installer><command_line>--force-debian -ivh --root "
                            "{rpmroot} --dbpath {rpmdb} tinymany-1.0-1.noarch.rpm</command_line>"));
    LogCapture log;

    QCOMPARE(run().result, TStpManager::RunResult::Failed);
    QCOMPARE(log.lines().filter(QStringLiteral("Install Error: \\tgone-")).size(), 7);
    const QStringList failed
        = log.lines().filter(QStringLiteral("ERROR Component \"Tiny\" failed"));
    QCOMPARE(failed.size(), 1);
    static const QRegularExpression shortened(QStringLiteral(
        ": error: Failed dependencies: \\| (gone-\\d is needed by tinymany-1.0-1.noarch \\| ){4}"
        "and 3 more lines$"));
    QVERIFY2(shortened.match(failed.first()).hasMatch(), qPrintable(failed.first()));
}

// Running as root, a name another user could still put a file at is not
// handed to rpm.
void tst_InstRpmHandler::missingPackageFile()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    describe(QStringLiteral("<installer>rpm</installer><command_line>--force-debian -ivh --root "
                            "{rpmroot} --dbpath {rpmdb} nothere-1.0-1.noarch.rpm</command_line>"));
    LogCapture log;

    const Run outcome = run();
    QCOMPARE(outcome.result, TStpManager::RunResult::Failed);
    QCOMPARE(outcome.aborted, 1);
    const QString reason = QStringLiteral("the package file %1 cannot be opened")
                               .arg(m_case->filePath(QStringLiteral("nothere-1.0-1.noarch.rpm")));
    QCOMPARE(m_manager->handlerAt(0)->failureReason(), reason);
    // The page shows the refusal, the log has it as the component's failure.
    QCOMPARE(outcome.warnings, QStringList { reason });
    QVERIFY(log.lines().contains(QStringLiteral("ERROR Component \"Tiny\" failed: ") + reason));
    QVERIFY(!log.text().contains(QStringLiteral("instrpm: running")));
}

// rpm verifies a name ending in ".rpm" that no installed package has as a
// package file, where it runs. Another user puts one at the root path once
// the check is done, when the installer starts; rpm does not read it there.
void tst_InstRpmHandler::nameVerifiedFindsNoFilePlantedLater()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    shareTheCaseDirectory();
    const QByteArray planted = QFile::encodeName(m_case->filePath(QStringLiteral("x.rpm")));
    const QByteArray output = QFile::encodeName(m_case->filePath(QStringLiteral("rpm.out")));
    writeInstaller("cp '" + QFile::encodeName(m_packages) + "/tinyb-1.0-1.noarch.rpm' '" + planted
        + "'\nchown nobody '" + planted + "'\n" + "rpm \"$@\" > '" + output + "' 2>&1\n");
    // Without a root, since rpm verifies inside one.
    describe(QStringLiteral("<installer>bin/rpm</installer><command_line>--force-debian --dbpath "
                            "{rpmroot}{rpmdb} -V x.rpm</command_line>"));
    LogCapture log;

    run();
    QVERIFY(QFile::exists(m_case->filePath(QStringLiteral("x.rpm"))));
    QFile said(m_case->filePath(QStringLiteral("rpm.out")));
    QVERIFY(said.open(QIODevice::ReadOnly));
    const QByteArray text = said.readAll();
    QVERIFY2(text.contains("open of x.rpm failed") && !text.contains("tinyb"), text.constData());
    QVERIFY(log.text().contains(QStringLiteral("instrpm: rpm runs in the private directory")));
}

// rpm runs in the root path only when nobody but root can add a file to
// it: not when it is sticky and others or its group may write to it.
void tst_InstRpmHandler::rpmRunsWhereNobodyElseAddsFiles_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("inRootPath");

    QTest::newRow("root's own") << 0755u << true;
    for (const uint mode : { 01777u, 01770u, 01775u, 01757u })
        QTest::newRow(qPrintable(QString::number(mode, 8))) << mode << false;
}

void tst_InstRpmHandler::rpmRunsWhereNobodyElseAddsFiles()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(uint, mode);
    QFETCH(bool, inRootPath);
    QCOMPARE(::chmod(QFile::encodeName(m_case->path()).constData(), mode), 0);
    describe(QStringLiteral("<installer>rpm</installer><command_line>--version</command_line>"));
    LogCapture log;

    QCOMPARE(run().result, TStpManager::RunResult::Installed);
    const QString shared = QStringLiteral(", not in %1: others can add files to the directory %2")
                               .arg(m_case->path(), QDir(m_case->path()).canonicalPath());
    const QStringList lines = log.lines().filter(QStringLiteral("instrpm: rpm runs in "));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(inRootPath ? lines.first().endsWith(QStringLiteral("rpm runs in ") + m_case->path())
                        : lines.first().endsWith(shared),
        qPrintable(lines.first()));
}

// With nowhere to make a private directory, rpm does not run in a root
// path others can add files to either. The child runs the component with
// every temporary base read-only and tells the reason it failed with.
void tst_InstRpmHandler::privateDirectoryCannotBeMade()
{
    ULK_REQUIRE_ROOT("a mount namespace of its own needs root");
    shareTheCaseDirectory();
    describe(QStringLiteral("<installer>rpm</installer><command_line>--version</command_line>"));

    const ChildRun outcome = runInChild(everyTemporaryBaseReadOnly);
    if (outcome.code == 10)
        QSKIP("cannot mount in a mount namespace of its own here");
    QCOMPARE(outcome.code, 1);
    QCOMPARE(outcome.reason,
        QStringLiteral("rpm cannot run in %1 (others can add files to the directory %2), and no "
                       "private directory can be made")
            .arg(m_case->path(), QDir(m_case->path()).canonicalPath()));
}

// The log tells which rpm runs, and says so when it is not the release the
// check is measured against; the run goes on either way.
void tst_InstRpmHandler::rpmVersionIsLogged_data()
{
    // What the installer answers to --version; null for the rpm along PATH.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("logged");

    const QString differs = QStringLiteral(
        "instrpm: rpm version %1 differs from 4.18, the release the check of its command lines "
        "is measured against");
    QTest::newRow("the rpm along PATH") << QByteArray() << "instrpm: rpm version ";
    QTest::newRow("the release measured")
        << QByteArray("RPM version 4.18.2") << "instrpm: rpm version 4.18.2";
    QTest::newRow("another release") << QByteArray("RPM version 4.19.1") << differs.arg("4.19.1");
    QTest::newRow("a release that begins alike")
        << QByteArray("RPM version 4.180") << differs.arg("4.180");
    QTest::newRow("no version") << QByteArray("rpm, a tool")
                                << "instrpm: rpm tells no version: it answers rpm, a tool";
}

void tst_InstRpmHandler::rpmVersionIsLogged()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, logged);
    if (!answer.isNull())
        writeInstaller("exit 0\n", answer);
    describe(QStringLiteral("<installer>%1</installer><command_line>--version</command_line>")
                 .arg(answer.isNull() ? "rpm" : "bin/rpm"));
    LogCapture log;

    QCOMPARE(run().result, TStpManager::RunResult::Installed);
    const QStringList lines = log.lines().filter(QStringLiteral("instrpm: rpm "));
    const QStringList told = lines.filter(QRegularExpression("version|tells"));
    QCOMPARE(told.size(), 1);
    QVERIFY2(answer.isNull() ? told.first().startsWith(logged) : told.first() == logged,
        qPrintable(told.first()));
}

void tst_InstRpmHandler::scriptedInstaller_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<TStpManager::RunResult>("result");
    QTest::addColumn<QStringList>("warnings");

    const QByteArray said
        = "printf '\\tpackage tinypkg-1.0-1.noarch is already installed\\n' >&2\n";
    QTest::newRow("already installed cut by a read")
        << QByteArray("printf '\\tpackage tinypkg-1.0-1.noarch is already inst' >&2\nsleep 0.3\n"
                      "printf 'alled\\n' >&2\nexit 1\n")
        << TStpManager::RunResult::Installed
        << QStringList { "\tpackage tinypkg-1.0-1.noarch is already installed" };
    QTest::newRow("already installed and an error")
        << said + "echo 'error: disk full' >&2\nexit 1\n"
        << TStpManager::RunResult::Failed
        << QStringList(
               { "\tpackage tinypkg-1.0-1.noarch is already installed", "error: disk full" });
    QTest::newRow("already installed and a problem of the transaction")
        << said
            + "printf '\\tfile /opt/tinypkg/tinypkg.txt conflicts between attempted "
              "installs of tinypkg-1.0-1.noarch and tinyc-1.0-1.noarch\\n' >&2\nexit 3\n"
        << TStpManager::RunResult::Failed
        << QStringList({ "\tpackage tinypkg-1.0-1.noarch is already installed",
               "\tfile /opt/tinypkg/tinypkg.txt conflicts between attempted installs of "
               "tinypkg-1.0-1.noarch and tinyc-1.0-1.noarch" });
    QTest::newRow("already installed but killed")
        << said + "kill -KILL $$\n"
        << TStpManager::RunResult::Failed
        << QStringList { "\tpackage tinypkg-1.0-1.noarch is already installed" };
    QTest::newRow("killed") << QByteArray("printf 'Verifying...'\nkill -KILL $$\n")
                            << TStpManager::RunResult::Failed << QStringList();
    QTest::newRow("a last line without its end")
        << QByteArray("printf 'no newline' >&2\nexit 0\n") << TStpManager::RunResult::Installed
        << QStringList { "no newline" };
    QTest::newRow("a line beginning with U+FEFF")
        << QByteArray("printf '\\357\\273\\277said\\n' >&2\nexit 0\n")
        << TStpManager::RunResult::Installed << QStringList { QStringLiteral("\uFEFFsaid") };
    QTest::newRow("standard input is empty") << QByteArray("read answer\nexit 0\n")
                                             << TStpManager::RunResult::Installed << QStringList();
}

void tst_InstRpmHandler::scriptedInstaller()
{
    QFETCH(QByteArray, script);
    writeInstaller(script);
    copyPackage(QStringLiteral("tinypkg"));
    describe(QStringLiteral("<installer>bin/rpm</installer>"
                            "<command_line>-i tinypkg-1.0-1.noarch.rpm</command_line>"));
    LogCapture log;

    const Run outcome = run();
    QTEST(outcome.result, "result");
    QTEST(outcome.warnings, "warnings");
    QCOMPARE(outcome.aborted, outcome.result == TStpManager::RunResult::Failed ? 1 : 0);
    QVERIFY(log.text().contains(QStringLiteral("instrpm: running >>>%1---")
                                    .arg(m_case->filePath(QStringLiteral("bin/rpm")))));
    QVERIFY(log.lines().contains(
        QStringLiteral("instrpm: program: ") + m_case->filePath(QStringLiteral("bin/rpm"))));
}

void tst_InstRpmHandler::progressFollowsTheMarks()
{
    const QByteArray bar(40, '#');
    writeInstaller("printf 'Verifying...   " + bar + "\\n'\nprintf 'pkg-1.0-1   '\nsleep 0.3\n"
        + "printf '" + QByteArray(10, '#') + "'\nsleep 0.3\nprintf '" + QByteArray(30, '#')
        + "\\n'\n");
    describe(QStringLiteral("<installer>bin/rpm</installer>"));

    const Run outcome = run();
    QCOMPARE(outcome.result, TStpManager::RunResult::Installed);
    const QList<QVariantList> expected = { { 0, 100 }, { 10, 40 }, { 40, 40 }, { 40, 40 } };
    QCOMPARE(outcome.progress, expected);
}

void tst_InstRpmHandler::installerNotFoundAnywhere()
{
    describe(QStringLiteral("<installer>no-such-installer</installer>"));
    TStpHandler *handler = m_manager->handlerAt(0);
    QCOMPARE(handler->status(), STP::eStatusReady);

    const Run outcome = run();
    QCOMPARE(outcome.result, TStpManager::RunResult::Failed);
    QCOMPARE(outcome.aborted, 1);
    QCOMPARE(handler->status(), STP::eStatusFailed);
    // The system's own words end the reason.
    QCOMPARE(outcome.warnings.size(), 1);
    const QString warning = outcome.warnings.first();
    QVERIFY2(warning.startsWith(QStringLiteral("Could not launch rpm executable (%1). The program "
                                               "no-such-installer cannot be started: ")
                                    .arg(m_case->path())),
        qPrintable(warning));
    QVERIFY2(warning.endsWith(qt_error_string(ENOENT) + QLatin1Char('.')), qPrintable(warning));
}

// The rpm along PATH is not the one the description names.
void tst_InstRpmHandler::installerWithDirectoryNotFound()
{
    describe(
        QStringLiteral("<installer>bin/rpm</installer><command_line>--version</command_line>"));

    const Run outcome = run();
    QCOMPARE(outcome.result, TStpManager::RunResult::Failed);
    QCOMPARE(outcome.aborted, 1);
    QCOMPARE(m_manager->handlerAt(0)->status(), STP::eStatusFailed);
    QCOMPARE(outcome.warnings,
        QStringList { QStringLiteral("Could not launch rpm executable (%1). No program that may "
                                     "be started was found.")
                          .arg(m_case->filePath(QStringLiteral("bin"))) });
}

// An installer ended because the program quits at once has failed, even
// when what it said and its exit code would read as "installed already".
void tst_InstRpmHandler::quitWhileInstallerRuns()
{
    writeInstaller("trap 'kill $!; exit 1' TERM\nsleep 30 &\n"
                   "printf '\\tpackage tinypkg-1.0-1.noarch is already installed\\n' >&2\nwait\n");
    copyPackage(QStringLiteral("tinypkg"));
    describe(QStringLiteral("<installer>bin/rpm</installer>"
                            "<command_line>-i tinypkg-1.0-1.noarch.rpm</command_line>"));
    TStpHandler *handler = m_manager->handlerAt(0);
    connect(m_manager.get(), &TStpManager::exceptionMessage, this,
        [] { ulkRequestQuit(TUlkQuitRequest::Now); });
    LogCapture log;

    QCOMPARE(m_manager->start(), TStpManager::RunResult::Failed);
    QCOMPARE(handler->status(), STP::eStatusFailed);
    QVERIFY(log.text().contains(QStringLiteral(
        "ERROR instrpm: the application quits while the installer runs; it is ended")));
}

void tst_InstRpmHandler::installerNotLocated()
{
    describe(QStringLiteral("<installer>rpm</installer>"),
        QStringLiteral("<root>%1</root>").arg(m_case->filePath(QStringLiteral("empty"))));
    TStpHandler *handler = m_manager->handlerAt(0);
    QSignalSpy messages(handler, &TStpHandler::exceptionMessage);
    QCOMPARE(handler->status(), STP::eStatusUnavailable);
    QCOMPARE(handler->lastMessage(), QStringLiteral("Could not locate rpm executable ()."));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).value<STP::eMessageType>(), STP::eMessageTypeFatal);

    const Run outcome = run();
    QCOMPARE(outcome.result, TStpManager::RunResult::Failed);
    // Nothing was located, so the description's name stands for it.
    QCOMPARE(outcome.warnings,
        QStringList {
            "Could not launch rpm executable (rpm). No program that may be started was found." });
}

void tst_InstRpmHandler::fatalMessageChangesNoStatus()
{
    describe(QStringLiteral("<installer>rpm</installer>"));
    TStpHandler *handler = m_manager->handlerAt(0);
    QCOMPARE(handler->status(), STP::eStatusReady);
    QSignalSpy aborting(handler, &TStpHandler::aborting);
    handler->reportMessage(STP::eMessageTypeFatal, QStringLiteral("stop"));
    QCOMPARE(handler->status(), STP::eStatusReady);
    QCOMPARE(aborting.count(), 0);
    QCOMPARE(handler->objectName(), QStringLiteral("instrpm"));
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_InstRpmHandler, QApplication)
#include "tst_instrpmhandler.moc"
