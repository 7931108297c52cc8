#include "../../foundation/environmentguard.h"
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "rootonly.h"
#include "setupfixture.h"
#include "stpinstrpmhandler.h"
#include "stpmanager.h"
#include "stprpmpackagefiles.h"
#include "ulkquitrequest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Installs real packages, built here by rpmbuild, with the real rpm into a
// root and a database of each test's own; HOME points into the test's
// directory, so neither the machine's database nor the user's files are
// touched.
class tst_InstRpmHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void installsPackage();
    void installedAgainCountsAsInstalled();
    void onePackageInstalledAlreadyFails();
    void unmetDependency_data();
    void unmetDependency();
    void longErrorShortened();
    void missingPackageFile();
    void packageFileWords_data();
    void packageFileWords();
    void packageFilesPassTheRule_data();
    void packageFilesPassTheRule();
    void scriptedInstaller_data();
    void scriptedInstaller();
    void progressFollowsTheMarks();
    void installerNotFoundAnywhere();
    void installerWithDirectoryNotFound();
    void quitWhileInstallerRuns();
    void installerNotLocated();
    void fatalMessageChangesNoStatus();

private:
    struct Run
    {
        TStpManager::RunResult result;
        QStringList warnings;
        QList<QVariantList> progress;
        int aborted;
    };

    // A description with one rpm component, run by a fresh manager.
    void describe(const QString &children, const QString &topLevel = QString());
    Run run();
    QString rpmOptions() const;
    int rpm(const QString &arguments);
    void copyPackage(const QString &name);
    void writeInstaller(const QByteArray &script);

    QTemporaryDir m_dir;
    EnvironmentGuard m_environment;
    QString m_packages;
    std::unique_ptr<QTemporaryDir> m_case;
    std::unique_ptr<TStpManager> m_manager;
};

namespace {

QByteArray spec(const char *name, const char *extra)
{
    return QByteArray("Name: ") + name
        + "\nVersion: 1.0\nRelease: 1\nSummary: test\nLicense: none\nBuildArch: noarch\n"
          "AutoReqProv: no\nPrefix: /opt/"
        + name + "\n" + extra + "\n%description\ntest\n%install\nmkdir -p %{buildroot}/opt/" + name
        + "\necho " + name + " > %{buildroot}/opt/" + name + "/" + name + ".txt\n%files\n/opt/"
        + name + "/" + name + ".txt\n";
}

// The test's own rpm command lines quote their paths.
QStringList words(const QString &text)
{
    return QProcess::splitCommand(text);
}

} // namespace

void tst_InstRpmHandler::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("rpmbuild")).isEmpty(),
        "rpmbuild is needed: scripts/setup.sh installs it");
    m_environment.set("HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    const QDir top(m_dir.filePath(QStringLiteral("top")));
    top.mkpath(QStringLiteral("SPECS"));
    const QList<QPair<const char *, const char *>> packages
        = { { "tinypkg", "" }, { "tinyb", "" }, { "tinydep", "Requires: nonexistent-thing" },
              { "tinymany",
                  "Requires: gone-1\nRequires: gone-2\nRequires: gone-3\nRequires: gone-4\n"
                  "Requires: gone-5\nRequires: gone-6\nRequires: gone-7" } };
    QStringList arguments { QStringLiteral("--define"), QStringLiteral("_topdir ") + top.path(),
        QStringLiteral("--define"),
        QStringLiteral("_dbpath ") + m_dir.filePath(QStringLiteral("builddb")),
        QStringLiteral("--quiet"), QStringLiteral("-bb") };
    for (const auto &package : packages) {
        QFile file(top.filePath(QStringLiteral("SPECS/%1.spec").arg(QLatin1String(package.first))));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(spec(package.first, package.second));
        arguments.append(file.fileName());
    }
    QProcess build;
    build.start(QStringLiteral("rpmbuild"), arguments);
    QVERIFY(build.waitForFinished(60000));
    QVERIFY2(build.exitStatus() == QProcess::NormalExit && build.exitCode() == 0,
        build.readAllStandardError().constData());
    m_packages = top.filePath(QStringLiteral("RPMS/noarch"));
    QVERIFY(QFile::exists(m_packages + QStringLiteral("/tinydep-1.0-1.noarch.rpm")));
    stpRegisterRpmHandler();
}

void tst_InstRpmHandler::init()
{
    m_case = std::make_unique<QTemporaryDir>();
    QVERIFY(m_case->isValid());
    QVERIFY(QDir(m_case->path()).mkpath(QStringLiteral("the root")));
    QCOMPARE(rpm(QStringLiteral("--initdb")), 0);
}

void tst_InstRpmHandler::cleanup()
{
    m_manager.reset();
    ulkResetQuitRequest();
}

// rpm keeps the database below the root; the path lies in the test's
// directory either way. Only the rpm tool itself takes --force-debian, the
// database tool behind --initdb does not.
QString tst_InstRpmHandler::rpmOptions() const
{
    return QStringLiteral("--root \"%1\" --dbpath \"%2\"")
        .arg(m_case->filePath(QStringLiteral("the root")), m_case->filePath(QStringLiteral("db")));
}

int tst_InstRpmHandler::rpm(const QString &arguments)
{
    QProcess process;
    process.start(QStringLiteral("rpm"), words(rpmOptions() + QLatin1Char(' ') + arguments));
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void tst_InstRpmHandler::copyPackage(const QString &name)
{
    const QString file = name + QStringLiteral("-1.0-1.noarch.rpm");
    QVERIFY(QFile::copy(m_packages + QLatin1Char('/') + file, m_case->filePath(file)));
}

// An installer of our own below the root path, found there before the
// rpm along PATH.
void tst_InstRpmHandler::writeInstaller(const QByteArray &script)
{
    QDir(m_case->path()).mkpath(QStringLiteral("bin"));
    QFile file(m_case->filePath(QStringLiteral("bin/rpm")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + script);
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

void tst_InstRpmHandler::describe(const QString &children, const QString &topLevel)
{
    QFile file(m_case->filePath(QStringLiteral("setup.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        QStringLiteral("<setup><product>Tiny</product>%1<component><handler>instrpm</handler>"
                       "<display_name>Tiny</display_name><rpmroot>%2</rpmroot>"
                       "<rpmdb>%3</rpmdb>%4</component></setup>")
            .arg(topLevel, m_case->filePath(QStringLiteral("the root")),
                m_case->filePath(QStringLiteral("db")), children)
            .toUtf8());
    file.close();
    m_manager = std::make_unique<TStpManager>(m_case->path());
    m_manager->setConfigPath(file.fileName());
    QCOMPARE(m_manager->handlerCount(), 1);
}

tst_InstRpmHandler::Run tst_InstRpmHandler::run()
{
    TStpHandler *handler = m_manager->handlerAt(0);
    QSignalSpy progress(m_manager.get(), &TStpManager::progressUpdate);
    QSignalSpy aborted(handler, &TStpHandler::aborted);
    QStringList warnings;
    const QObject listener;
    connect(m_manager.get(), &TStpManager::exceptionMessage, &listener,
        [&warnings](
            STP::eMessageType, TStpHandler *from) { warnings.append(from->lastMessage()); });
    const TStpManager::RunResult result = m_manager->start();
    QList<QVariantList> updates(progress.cbegin(), progress.cend());
    // The first update is the manager's own, before anything runs.
    updates.removeFirst();
    return { result, warnings, updates, int(aborted.count()) };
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

void tst_InstRpmHandler::onePackageInstalledAlreadyFails()
{
    copyPackage(QStringLiteral("tinypkg"));
    copyPackage(QStringLiteral("tinyb"));
    QCOMPARE(
        rpm(QStringLiteral("--force-debian -i %1/tinypkg-1.0-1.noarch.rpm").arg(m_case->path())),
        0);
    describe(QStringLiteral(
        "<installer>rpm</installer><command_line>--force-debian -ivh --root {rpmroot} --dbpath "
        "{rpmdb} tinypkg-1.0-1.noarch.rpm tinyb-1.0-1.noarch.rpm</command_line>"));

    const Run outcome = run();
    QCOMPARE(outcome.result, TStpManager::RunResult::Failed);
    QCOMPARE(outcome.aborted, 1);
    QCOMPARE(m_manager->handlerAt(0)->status(), STP::eStatusFailed);
    QCOMPARE(outcome.warnings.filter(QStringLiteral("is already installed")).size(), 1);
    QVERIFY(rpm(QStringLiteral("--force-debian -q tinyb")) != 0);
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
    QCOMPARE(outcome.warnings, QStringList());
    QCOMPARE(m_manager->handlerAt(0)->failureReason(),
        QStringLiteral("the package file %1 cannot be opened")
            .arg(m_case->filePath(QStringLiteral("nothere-1.0-1.noarch.rpm"))));
    QVERIFY(!log.text().contains(QStringLiteral("instrpm: running")));
}

void tst_InstRpmHandler::packageFileWords_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("install") << "--force-debian -ivh --root R --dbpath D a.rpm b*.rpm"
                             << QStringList { "a.rpm", "b*.rpm" };
    QTest::newRow("values given both ways")
        << "-U --root=R -r S --define \"x y\" a.rpm" << QStringList { "a.rpm" };
    QTest::newRow("after the options' end") << "-i -- -a.rpm" << QStringList { "-a.rpm" };
    QTest::newRow("erase") << "-e tinypkg" << QStringList();
    QTest::newRow("query") << "--query tinypkg" << QStringList();
    QTest::newRow("query of a package file") << "-qp a.rpm" << QStringList { "a.rpm" };
}

void tst_InstRpmHandler::packageFileWords()
{
    QFETCH(QString, commandLine);
    const QStringList arguments = words(commandLine);

    QStringList files;
    for (const qsizetype index : stpRpmPackageFileWords(arguments))
        files.append(arguments.at(index));
    QTEST(files, "files");
}

void tst_InstRpmHandler::packageFilesPassTheRule_data()
{
    QTest::addColumn<QString>("packages");
    QTest::addColumn<QString>("othersPackage");
    // Empty when it installs.
    QTest::addColumn<QString>("fault");

    QTest::newRow("root's package") << "tinypkg-1.0-1.noarch.rpm"
                                    << ""
                                    << "";
    QTest::newRow("another user's package") << "tinypkg-1.0-1.noarch.rpm"
                                            << "tinypkg"
                                            << "is owned by uid";
    QTest::newRow("root's packages by a wildcard") << "tiny*.rpm"
                                                   << ""
                                                   << "";
    QTest::newRow("another user's package by a wildcard") << "tiny*.rpm"
                                                          << "tinyb"
                                                          << "is owned by uid";
    QTest::newRow("a wildcard that matches nothing") << "none*.rpm"
                                                     << ""
                                                     << "match no file";
}

// Without a payload, rpm runs where the description lies: here a directory
// every user may add files to, as a shared sticky one is.
void tst_InstRpmHandler::packageFilesPassTheRule()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QString, packages);
    QFETCH(QString, othersPackage);
    QFETCH(QString, fault);
    QCOMPARE(::chmod(QFile::encodeName(m_case->path()).constData(), 01777), 0);
    copyPackage(QStringLiteral("tinypkg"));
    copyPackage(QStringLiteral("tinyb"));
    if (!othersPackage.isEmpty()) {
        const struct passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        const QString file = m_case->filePath(othersPackage + QStringLiteral("-1.0-1.noarch.rpm"));
        QCOMPARE(::chown(QFile::encodeName(file).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    describe(QStringLiteral("<installer>rpm</installer><command_line>--force-debian -ivh --root "
                            "{rpmroot} --dbpath {rpmdb} %1</command_line>")
                 .arg(packages));
    LogCapture log;

    const Run outcome = run();
    const QString reason = m_manager->handlerAt(0)->failureReason();
    QCOMPARE(outcome.result,
        fault.isEmpty() ? TStpManager::RunResult::Installed : TStpManager::RunResult::Failed);
    QVERIFY2(fault.isEmpty() ? reason.isNull() : reason.contains(fault), qPrintable(reason));
    QCOMPARE(log.text().contains(QStringLiteral("instrpm: running")), fault.isEmpty());
    QCOMPARE(rpm(QStringLiteral("--force-debian -q tinypkg")) == 0, fault.isEmpty());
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
    QCOMPARE(outcome.warnings,
        QStringList {
            "Could not launch rpm executable (). No program that may be started was found." });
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
