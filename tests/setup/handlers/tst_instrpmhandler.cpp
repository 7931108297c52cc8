#include "../../foundation/environmentguard.h"
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "rootonly.h"
#include "rpmfixture.h"
#include "stphandler.h"
#include "stprpmcommandline.h"
#include "ulkquitrequest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <locale.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/utsname.h>

// The handler with the real rpm, in the cases the fixture makes.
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
    void optionsWithValuesMatchTheUsageText();
    void optionsWithFilesMatchTheUsageText();
    void hiddenOptionsTakeTheNextWord_data();
    void hiddenOptionsTakeTheNextWord();
    void packageFilesPassTheRule_data();
    void packageFilesPassTheRule();
    void pathsRpmRereadsAreRefused_data();
    void pathsRpmRereadsAreRefused();
    void packageNamesThatNameFiles_data();
    void packageNamesThatNameFiles();
    void manifestsAreJudgedByWhatTheyName_data();
    void manifestsAreJudgedByWhatTheyName();
    void optionValuesPassTheRule_data();
    void optionValuesPassTheRule();
    void definedNamesAsRpmTakesThem_data();
    void definedNamesAsRpmTakesThem();
    void specIncludesPassTheRule_data();
    void specIncludesPassTheRule();
    void rcFilesPassTheRule_data();
    void rcFilesPassTheRule();
    void listsNestUpToTheLimit_data();
    void listsNestUpToTheLimit();
    void nameVerifiedFindsNoFilePlantedLater();
    void rpmRunsWhereNobodyElseAddsFiles_data();
    void rpmRunsWhereNobodyElseAddsFiles();
    void privateDirectoryCannotBeMade();
    void rpmRunsWithAnEnvironmentOfRootsOwn_data();
    void rpmRunsWithAnEnvironmentOfRootsOwn();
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
    // Root's home as the password database names it: the machine's, or a
    // directory of the case's in its place, with another user's
    // .rpmmacros, shared with everybody, or with root's own .rpmmacros.
    enum RootsHome { MachinesHome, OthersMacros, SharedHome, RootsMacros };
    static QHash<QString, QString> usageValues();
    // What rpm says, as it reads a package file of the case's directory,
    // there, for a query.
    QString rpmReading(const QString &packageFile);
    void copyPackageAs(const QString &package, const QString &name, bool nobodys);
    // It answers --version as rpm does, with the line given.
    void writeInstaller(const QByteArray &script, const QByteArray &version = "RPM version 4.18.0");
};

namespace {

// rpm's options that take a value but are not in its usage text: built in,
// and the aliases of its popt file.
QSet<QString> hiddenOptionsWithValues()
{
    return { "--pipe", "--qf", "--predefine", "--i18ndomains", "--color", "--httpport",
        "--httpproxy" };
}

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

// In a mount namespace of the caller's own, the password database gives
// nobody the home directory given, through a copy written to the file
// named. False where mounting is not allowed.
bool nobodysHomeAt(const QString &home, const QString &copy)
{
    QFile passwd(QStringLiteral("/etc/passwd"));
    if (!passwd.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = passwd.readAll().split('\n');
    for (QByteArray &line : lines) {
        QList<QByteArray> fields = line.split(':');
        if (fields.size() == 7 && fields.first() == "nobody") {
            fields[5] = QFile::encodeName(home);
            line = fields.join(':');
        }
    }
    QFile written(copy);
    return written.open(QIODevice::WriteOnly) && written.write(lines.join('\n')) > 0
        && written.flush() && ownMountNamespace()
        && mount(QFile::encodeName(copy).constData(), "/etc/passwd", nullptr, MS_BIND, nullptr)
        == 0;
}

// In a mount namespace of the caller's own, the directory given stands in
// the place of root's home. False where mounting is not allowed.
bool rootsHomeReplacedBy(const QString &directory)
{
    const struct passwd *root = ::getpwuid(0);
    return root && ownMountNamespace()
        && mount(QFile::encodeName(directory).constData(), root->pw_dir, nullptr, MS_BIND, nullptr)
        == 0;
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

QString tst_InstRpmHandler::rpmReading(const QString &packageFile)
{
    QProcess process;
    process.setWorkingDirectory(m_case->path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("rpm"),
        words(rpmOptions()) + QStringList { QStringLiteral("--force-debian"), "-qp", packageFile });
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAll());
}

void tst_InstRpmHandler::copyPackageAs(const QString &package, const QString &name, bool nobodys)
{
    QVERIFY(QFile::copy(m_packages + QStringLiteral("/%1-1.0-1.noarch.rpm").arg(package),
        QDir(m_case->path()).filePath(name)));
    if (nobodys)
        giveToNobody(name);
}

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

// rpm's usage text, each option that takes a value with the value's name
// there, long and single letter alike: "  -r, --root=ROOT   use ..." gives
// "--root" and "-r", but "--erase=<package>+", which says what the plain
// words are, gives none.
QHash<QString, QString> tst_InstRpmHandler::usageValues()
{
    QProcess usage;
    usage.start(QStringLiteral("rpm"), { QStringLiteral("--help") });
    if (!usage.waitForFinished(60000))
        return {};
    const QRegularExpression line(
        QStringLiteral("^ +(?:(-\\S), )?(--[\\w-]+)(?:=(\\S.*?))?(?: {2,}|$)"));
    QHash<QString, QString> listed;
    for (const QString &text : QString::fromUtf8(usage.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch() || !match.hasCaptured(3) || match.captured(3).endsWith('+'))
            continue;
        listed.insert(match.captured(2), match.captured(3));
        if (match.hasCaptured(1))
            listed.insert(match.captured(1), match.captured(3));
    }
    return listed;
}

// A newer rpm's option that takes a value shows here before it can hide a
// package file from the rule.
void tst_InstRpmHandler::optionsWithValuesMatchTheUsageText()
{
    const QHash<QString, QString> listed = usageValues();
    QVERIFY(listed.contains(QStringLiteral("--root")));

    const QList<QString> withValues = stpRpmOptions().keys();
    QSet<QString> table(withValues.cbegin(), withValues.cend());
    table.subtract(hiddenOptionsWithValues());
    const auto options = listed.keys();
    QCOMPARE(table, QSet<QString>(options.cbegin(), options.cend()));
}

// Those whose value names what rpm reads: files, a directory, the root.
void tst_InstRpmHandler::optionsWithFilesMatchTheUsageText()
{
    const QRegularExpression readValue(QStringLiteral("^(<FILE.*>|DIRECTORY|ROOT)$"));
    QSet<QString> listed;
    const QHash<QString, QString> values = usageValues();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (readValue.match(it.value()).hasMatch())
            listed.insert(it.key());
    }
    QVERIFY(listed.contains(QStringLiteral("--macros")));

    QSet<QString> options;
    for (auto it = stpRpmOptions().cbegin(); it != stpRpmOptions().cend(); ++it) {
        const EStpRpmNames names = stpRpmInputRow(it->input).names;
        if (names == EStpRpmNames::AsWritten || names == EStpRpmNames::ColonList)
            options.insert(it.key());
    }
    QCOMPARE(options, listed);
}

// Those the usage text keeps out of sight, and two controls, as rpm reads
// them: one that takes a value leaves no word to query.
void tst_InstRpmHandler::hiddenOptionsTakeTheNextWord_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("takesValue");

    for (const QString &option : hiddenOptionsWithValues())
        QTest::newRow(qPrintable(option)) << option << true;
    QTest::newRow("-r") << "-r" << true;
    QTest::newRow("-v") << "-v" << false;
    QTest::newRow("--dump") << "--dump" << false;
}

void tst_InstRpmHandler::hiddenOptionsTakeTheNextWord()
{
    QFETCH(QString, option);
    QFETCH(bool, takesValue);
    QCOMPARE(stpRpmOptions().contains(option), takesValue);

    QProcess query;
    query.setProcessChannelMode(QProcess::MergedChannels);
    query.start(QStringLiteral("rpm"),
        words(rpmOptions()) + QStringList { QStringLiteral("-q"), option, "kvprobe" });
    QVERIFY(query.waitForFinished(60000));
    const QString output = QString::fromUtf8(query.readAll());
    QVERIFY2(output.contains(QStringLiteral("package kvprobe is not installed")) != takesValue,
        qPrintable(output));
}

void tst_InstRpmHandler::packageFilesPassTheRule_data()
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
void tst_InstRpmHandler::packageFilesPassTheRule()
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
void tst_InstRpmHandler::pathsRpmRereadsAreRefused_data()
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

void tst_InstRpmHandler::pathsRpmRereadsAreRefused()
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
void tst_InstRpmHandler::packageNamesThatNameFiles_data()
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

void tst_InstRpmHandler::packageNamesThatNameFiles()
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

// rpm reads a package file that is no package as a list of more of them,
// by names relative to where it runs: root's list beside another user's
// files.
void tst_InstRpmHandler::manifestsAreJudgedByWhatTheyName_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("othersFile");
    QTest::addColumn<CasePlace>("place");
    // Empty when root's package installs.
    QTest::addColumn<QString>("fault");
    // What rpm itself says when it reads the manifest; null when not asked.
    QTest::addColumn<QString>("rpmSays");

    const QString owned = QStringLiteral("is owned by uid");
    QTest::newRow("a relative name")
        << QByteArray("lf.rpm\n") << "lf.rpm" << Shared << owned << QString();
    QTest::newRow("a wildcard") << QByteArray("pkgs-*.rpm\n") << "pkgs-z.rpm" << Shared << owned
                                << QString();
    QTest::newRow("a manifest in the manifest")
        << QByteArray("inner.rpm") << "inner.rpm" << Shared << owned << QString();
    QTest::newRow("root's package in a shared directory")
        << QByteArray("# root's own\n  pkgs-a.rpm\n") << "" << Shared << "" << QString();
    QTest::newRow("root's package in a root-only directory")
        << QByteArray("pkgs-a.rpm\n") << "" << RootOnly << "" << QString();
    // Measured with rpm 4.18: a "#" makes a comment only where it begins the
    // line.
    const QString noHash = QStringLiteral("/# cannot be opened");
    QTest::newRow("a \"#\" after a name")
        << QByteArray("pkgs-a.rpm # one\n") << "" << RootOnly << noHash << "open of # failed";
    QTest::newRow("a \"#\" after blanks")
        << QByteArray("  # one\npkgs-a.rpm\n") << "" << RootOnly << noHash << "open of # failed";
    QTest::newRow("a \"#\" within a name")
        << QByteArray("pkgs-a.rpm#x\n") << "" << RootOnly
        << QStringLiteral("/pkgs-a.rpm#x cannot be opened") << "open of pkgs-a.rpm#x failed";
    QTest::newRow("a quote") << QByteArray("'pkgs-a.rpm'\n") << "" << RootOnly
                             << "has a quote in its names" << QString();
    // rpm reads the lines of these otherwise than as they stand, or not at
    // all.
    QTest::newRow("a NUL line before another user's package") << QByteArray("\0\n@DIR@/lf.rpm\n",
        14) << "lf.rpm" << Shared << "has a NUL byte" << QString();
    const QByteArray longComment = '#' + QByteArray(8189, 'x');
    QTest::newRow("a comment as long as rpm's line") << longComment + "\npkgs-a.rpm\n"
                                                     << "" << Shared << "" << QString();
    QTest::newRow("a comment longer than rpm's line, then another user's package")
        << "pkgs-a.rpm\n" + longComment + " @DIR@/lf.rpm\n"
        << "lf.rpm" << Shared << "has a line longer than the 8190 bytes rpm reads at once"
        << QString();
    QTest::newRow("a line beginning with a byte above 127")
        << QByteArray("pkgs-a.rpm\n\xc3\xa9.rpm\n") << "" << RootOnly
        << "has a line that begins with a control character or a byte above 127" << QString();
    // Measured with rpm 4.18: it reads a line of 8190 bytes, the line feed
    // not counted, at once, and the rest of a longer one as a line of its
    // own; a line that begins below a space is binary to it.
    const QByteArray pkg("pkgs-a.rpm");
    const QByteArray padding(8190 - pkg.size(), ' ');
    QTest::newRow("a line of 8190 bytes") << padding + pkg + "\n"
                                          << "" << RootOnly << ""
                                          << "tinypkg-1.0-1.noarch";
    QTest::newRow("a line of 8191 bytes")
        << padding + ' ' + pkg + "\n"
        << "" << RootOnly << "has a line longer than the 8190 bytes rpm reads at once"
        << "open of pkgs-a.rp failed";
    QTest::newRow("a line beginning with 0x1f")
        << QByteArray("\x1fpkgs-a.rpm\n") << "" << RootOnly << "begins with a control character"
        << "not an rpm package (or package manifest)";
    QTest::newRow("a line beginning with a control character")
        << QByteArray("\x01pkgs-a.rpm\n") << "" << RootOnly << "begins with a control character"
        << QString();
    QTest::newRow("no name") << QByteArray("# none\n\n") << "" << RootOnly << "lists no file"
                             << QString();
    // What the payload carries is root's own, not what it names.
    QTest::newRow("a payload's manifest naming another user's package outside")
        << QByteArray("@OUT@/lf.rpm\n") << "lf.rpm" << Payload << owned << QString();
    QTest::newRow("a payload's manifest naming its own package")
        << QByteArray("pkgs-a.rpm\n") << "" << Payload << "" << QString();
}

void tst_InstRpmHandler::manifestsAreJudgedByWhatTheyName()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QByteArray, manifest);
    QFETCH(QString, othersFile);
    QFETCH(CasePlace, place);
    QFETCH(QString, fault);
    const QDir others(placeTheCase(place));
    copyPackageAs(QStringLiteral("tinypkg"), QStringLiteral("pkgs-a.rpm"), false);
    writeFile(QStringLiteral("list.rpm"),
        manifest.replace("@DIR@", QFile::encodeName(m_case->path()))
            .replace("@OUT@", QFile::encodeName(others.path())));
    if (othersFile == QLatin1String("inner.rpm"))
        writeFile(othersFile, "pkgs-a.rpm\n", true);
    else if (!othersFile.isEmpty())
        copyPackageAs(QStringLiteral("tinyb"), others.filePath(othersFile), true);
    describe(QStringLiteral("<installer>rpm</installer><command_line>--force-debian -ivh --root "
                            "{rpmroot} --dbpath {rpmdb} list.rpm</command_line>"));

    expectOutcome(fault);
    QCOMPARE(rpm(QStringLiteral("--force-debian -q tinypkg")) == 0, fault.isEmpty());
    QVERIFY(rpm(QStringLiteral("--force-debian -q tinyb")) != 0);
    QFETCH(QString, rpmSays);
    if (!rpmSays.isNull()) {
        const QString said = rpmReading(QStringLiteral("list.rpm"));
        QVERIFY2(said.contains(rpmSays), qPrintable(said));
    }
}

// Files rpm reads by the values of its options: root's site.macros beside
// the program, or another user's where root has none, and root's macro files
// the rows name.
void tst_InstRpmHandler::optionValuesPassTheRule_data()
{
    QTest::addColumn<QString>("options");
    // Whether root's site.macros is there, which names the test's database.
    QTest::addColumn<bool>("rootsFile");
    QTest::addColumn<CasePlace>("place");
    QTest::addColumn<bool>("othersFile");
    // Empty when it installs.
    QTest::addColumn<QString>("fault");

    const auto install = [](const QString &options) {
        return QStringLiteral("--force-debian -ivh --root {rpmroot} %1 tinypkg-1.0-1.noarch.rpm")
            .arg(options);
    };
    // rpm loads the files --macros names in the place of its own, so each
    // list begins with root's base.macros, what rpm needs to install.
    const QString macros = QStringLiteral("--macros=base.macros:site.macros");
    const QString load = QStringLiteral("--load site.macros");
    const QString makeable = QStringLiteral("is missing, and another user could make it");
    const QString owned = QStringLiteral("is owned by uid");
    // rpm runs elsewhere, so only the absolute path given to it finds these.
    QTest::newRow("--macros, root's file") << install(macros) << true << Shared << false << "";
    QTest::newRow("--macros, missing in a root-only directory")
        << install(macros) << false << RootOnly << false << "";
    QTest::newRow("--macros, missing where others add files")
        << install(macros) << false << Shared << false << makeable;
    QTest::newRow("--macros, another user's file")
        << install(macros) << false << Shared << true << owned;
    QTest::newRow("--macros, missing in root's home")
        << install("--macros=base.macros:~/.rpmmacros") << false << Shared << false << "";
    QTest::newRow("--macros, another user's by a wildcard")
        << install("--macros=base.macros:s*.macros") << false << Shared << true << owned;
    QTest::newRow("--macros, an element with a space, which rpm splits")
        << install("\"--macros=base.macros:x site.macros\"") << true << RootOnly << false
        << "has a space in its path";
    QTest::newRow("--rcfile, another user's file")
        << install("--rcfile=/usr/lib/rpm/rpmrc:site.macros") << false << Shared << true << owned;
    QTest::newRow("--load, root's file") << install(load) << true << Shared << false << "";
    QTest::newRow("--load, missing where others add files")
        << install(load) << false << Shared << false << makeable;
    QTest::newRow("--load, another user's file")
        << install(load) << false << Shared << true << owned;
    QTest::newRow("--root, another user's directory")
        << install("-r @DIR@/nobodys") << false << Shared << false << owned;
    // rpm takes none but absolute paths for these; the root's would lie
    // where rpm runs.
    const QString relative = QStringLiteral("is no absolute path, which rpm needs");
    QTest::newRow("--root, a relative path")
        << install("--dbpath {rpmdb} -r \"the root\"") << false << RootOnly << false << relative;
    QTest::newRow("--dbpath, a relative path")
        << install("--dbpath=db") << false << RootOnly << false << relative;
    // Values rpm expands as macros, in each way a value is given.
    const QString otherLoad
        = QStringLiteral("loads a file through a form of %load other than %{load:FILE}");
    const QString include
        = QStringLiteral("includes a file through %include other than as the spec's directive");
    QTest::newRow("-E loading root's file")
        << install("-E %{load:site.macros}") << true << Shared << false << "";
    QTest::newRow("-E loading another user's file, attached")
        << install("-E%{load:site.macros}") << false << Shared << true << owned;
    QTest::newRow("--eval= loading another user's file")
        << install("--eval=%{load:site.macros}") << false << Shared << true << owned;
    QTest::newRow("-D loading another user's file")
        << install("-D \"kv %{load:site.macros}\"") << false << Shared << true << owned;
    QTest::newRow("--define= loading another user's file")
        << install("\"--define=kv %{load:site.macros}\"") << false << Shared << true << owned;
    QTest::newRow("--predefine loading another user's file")
        << install("--predefine \"kv %{load:site.macros}\"") << false << Shared << true << owned;
    QTest::newRow("--target loading another user's file")
        << install("--target %{load:site.macros}") << false << Shared << true << owned;
    QTest::newRow("--eval by %load")
        << install("--eval \"%load site.macros\"") << true << RootOnly << false << otherLoad;
    QTest::newRow("-E loading a file a macro names")
        << install("-E %{load:%{_topdir}/site.macros}") << true << RootOnly << false
        << "loads a file whose name is expanded first";
    QTest::newRow("-D at the end of a cluster, defining %include")
        << install("-vD \"inc %%include\"") << true << RootOnly << false << include;
    QTest::newRow("--root with a macro") << install("-r \"/kvroot%load site.macros\"") << true
                                         << RootOnly << false << "has a percent sign in its path";
    QTest::newRow("--dbpath with a macro") << install("--dbpath \"/kvdb%load site.macros\"") << true
                                           << RootOnly << false << "has a percent sign in its path";
    // rpm runs what these name, as root, and makes its database where a
    // define says.
    const QString lua = QStringLiteral("runs Lua through %{lua:...}");
    QTest::newRow("--eval loading another user's macros through Lua")
        << install("--eval %{lua:rpm.load([[@DIR@/site.macros]])}") << false << Shared << true
        << lua;
    QTest::newRow("--eval running another user's file through Lua")
        << install("--eval %{lua:dofile([[@DIR@/site.lua]])}") << false << Shared << false << lua;
    QTest::newRow("--eval= running another user's file through a shell")
        << install("\"--eval=%(sh @DIR@/site.sh)\"") << false << Shared << false
        << "runs a shell through %(...)";
    QTest::newRow("--define= of the database through Lua")
        << install("--define=_dbpath%{lua:dofile([[@DIR@/site.lua]])}/var/lib/rpm") << false
        << Shared << false << lua;
    QTest::newRow("-E loading a file a macro of rpm's names")
        << install("-E %{load:%_tmppath/x}") << true << RootOnly << false
        << "loads a file whose name is expanded first, %{load:%_tmppath/x}";
    QTest::newRow("-E testing load")
        << install("-E %{?load:site.macros}") << true << RootOnly << false << otherLoad;
    QTest::newRow("-E testing include")
        << install("-E %{!?include:x}") << true << RootOnly << false << include;
    // A define's paths are judged as the files or directories they name:
    // that of _dbpath below the root, as rpm keeps its database there.
    QTest::newRow("-D of the database in another user's directory")
        << "-qa -D \"_dbpath @DIR@/nobodys\"" << false << Shared << false << owned;
    QTest::newRow("--define= of the database in another user's directory")
        << "-qa \"--define=_dbpath @DIR@/nobodys\"" << false << Shared << false << owned;
    QTest::newRow("--eval defining the database in another user's directory")
        << "-qa --eval \"%{define:_dbpath @DIR@/nobodys}\"" << false << Shared << false << owned;
    QTest::newRow("-D of the database in another user's directory below the root")
        << install("-D \"_dbpath /nobodys\"") << false << RootOnly << false << owned;
    QTest::newRow("-D of the database, the macro written with its %")
        << "-qa -D \"%_dbpath @DIR@/nobodys\"" << false << Shared << false << owned;
    QTest::newRow("-D of the database through a macro")
        << install("-D \"_dbpath %{_var}/lib/rpm\"") << false << RootOnly << false
        << "has a percent sign in its path";
    QTest::newRow("-D naming another user's file")
        << install("-D \"kvfile @DIR@/site.macros\"") << false << Shared << true << owned;
    QTest::newRow("-D naming another user's file in conditional text")
        << install("-D \"kvfile %{?_bindir:@DIR@/site.macros}\"") << false << Shared << true
        << owned;
    QTest::newRow("--httpproxy, a define, naming another user's file")
        << install("--httpproxy @DIR@/site.macros") << false << Shared << true << owned;
    // Command lines that read no file through their macros.
    QTest::newRow("a define that names no file")
        << install("--dbpath {rpmdb} -D \"_excludedocs 1\"") << true << Shared << false << "";
    QTest::newRow("root's own database by a define")
        << install("-D \"_dbpath /var/lib/rpm\"") << false << Shared << false << "";
    QTest::newRow("--eval of a macro by name")
        << install("--dbpath {rpmdb} --eval %{_bindir}") << true << Shared << false << "";
    // rpm loads a macro file's definitions as -D values, each held to the
    // same rule, and reads by the files it defines.
    QTest::newRow("--load of root's file, the database in another user's directory")
        << "-qa --load dbother.macros" << false << Shared << false << owned;
    QTest::newRow("--macros, root's file, the database in another user's directory")
        << "-qa --macros=base.macros:dbother.macros" << false << Shared << false << owned;
    QTest::newRow("--eval loading root's file, the database in another user's directory")
        << "-qa --eval %{load:dbother.macros}" << false << Shared << false << owned;
    QTest::newRow("--load of root's file, a macro that runs another user's Lua")
        << "-qa --load lua.macros --eval %site" << false << Shared << false
        << "lua.macros runs Lua through %{lua:...}, %site %{lua:";
    QTest::newRow("--load of root's file that loads another user's file")
        << install("--load loads.macros") << false << Shared << true << owned;
    QTest::newRow("--load of root's file that loads itself")
        << install("--load itself.macros") << false << RootOnly << false
        << "itself.macros lies more than 16 lists deep";
    // rpm defines what --predefine gives before it loads its macro files,
    // wherever it stands, but in its place once it has loaded them; the
    // last body is what --undefine takes off.
    QTest::newRow("--predefine under --macros, a directive left by --undefine")
        << "--macros=base.macros:plain.macros --predefine \"x %%\" --undefine x -q --specfile "
           "x.spec"
        << false << Shared << false
        << "can begin with \"%\" once expanded, so rpm may read it as another directive";
    QTest::newRow("--predefine after -D, a directive left by --undefine")
        << "-D \"x %%\" --predefine \"x plain\" --undefine x -q --specfile x.spec" << false
        << Shared << false
        << "can begin with \"%\" once expanded, so rpm may read it as another directive";
    // The payload's own macro files are not judged, but their definitions
    // are.
    QTest::newRow("--load of the payload's plain definitions")
        << install("--load plain.macros") << false << Payload << false << "";
    QTest::newRow("--macros, the payload's plain definitions")
        << install("--macros=base.macros:plain.macros") << false << Payload << false << "";
    QTest::newRow("--load of the payload's file, the database in another user's directory")
        << "-qa --load dbother.macros" << false << Payload << false << owned;
}

void tst_InstRpmHandler::optionValuesPassTheRule()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QString, options);
    QFETCH(bool, rootsFile);
    QFETCH(CasePlace, place);
    QFETCH(bool, othersFile);
    QFETCH(QString, fault);
    const QDir others(placeTheCase(place));
    // The macros name the test's database, so the package lands there only
    // when rpm read them.
    if (rootsFile || othersFile)
        writeFile(QStringLiteral("site.macros"),
            "%_dbpath " + QFile::encodeName(m_case->filePath(QStringLiteral("db"))) + "\n",
            othersFile);
    // Another user's programs, which leave a mark when root runs them.
    const QByteArray mark = QFile::encodeName(m_case->filePath(QStringLiteral("ran")));
    writeFile(QStringLiteral("site.lua"), "io.open('" + mark + "', 'w'):close()\n", true);
    writeFile(QStringLiteral("site.sh"), "touch '" + mark + "'\n", true);
    const QStringList nobodys { others.filePath("nobodys"), m_case->filePath("the root/nobodys") };
    for (const QString &directory : nobodys) {
        QVERIFY(QDir(m_case->path()).mkpath(directory));
        giveToNobody(directory);
    }
    const QByteArray here = QFile::encodeName(m_case->path());
    const QList<QPair<QString, QByteArray>> rootsMacros {
        { "base.macros",
            "%_dbpath /var/lib/rpm\n%_db_backend sqlite\n%_rpmlock_path %{_dbpath}/.rpm.lock\n"
            "%_pkgverify_level digest\n" },
        { "plain.macros",
            "# plain definitions\n%_excludedocs 1\n%_dbpath /var/lib/rpm\n%x plain\n" },
        { "dbother.macros", "%_dbpath " + QFile::encodeName(nobodys.first()) + "\n" },
        { "lua.macros", "%site %{lua:dofile([[" + here + "/site.lua]])}\n" },
        { "loads.macros", "%kvload %{load:" + here + "/site.macros}\n" },
        { "itself.macros", "%kvitself %{load:" + here + "/itself.macros}\n" },
    };
    for (const auto &[name, content] : rootsMacros)
        writeFile(name, content);
    // A spec line that becomes the directive where a macro gives "%".
    writeFile(QStringLiteral("x.spec"), spec("tinyspec", "%{x}include " + here + "/extra.inc"));
    writeFile(QStringLiteral("extra.inc"), "%{lua:dofile([[" + here + "/site.lua]])}\n", true);
    copyPackage(QStringLiteral("tinypkg"));
    describe(QStringLiteral("<installer>rpm</installer><command_line>%1</command_line>")
                 .arg(QString(options).replace(QLatin1String("@DIR@"), m_case->path())));

    expectOutcome(fault);
    QCOMPARE(rpm(QStringLiteral("--force-debian -q tinypkg")) == 0, rootsFile && fault.isEmpty());
    QVERIFY(!QFile::exists(m_case->filePath(QStringLiteral("ran"))));
    // Nor did rpm make its database in another user's directory.
    for (const QString &directory : nobodys)
        QVERIFY2(QDir(directory).isEmpty(), qPrintable(directory));
}

// A name in a define's body is judged as rpm takes it: from where rpm runs,
// and one that begins with "~" also as rpm's glob expands it. rpm loads the
// plugins of __plugindir as root, and another user's leaves a mark. The
// child sees nobody's home in the case's outside directory.
void tst_InstRpmHandler::definedNamesAsRpmTakesThem_data()
{
    QTest::addColumn<QString>("definition");
    // Empty when it installs.
    QTest::addColumn<QString>("fault");

    const QString owned = QStringLiteral("is owned by uid");
    QTest::newRow("another user's plugins up from where rpm runs")
        << "__plugindir @UP@/plug" << owned;
    QTest::newRow("root's plugins up from where rpm runs") << "__plugindir @UP@/rootplug"
                                                           << "";
    QTest::newRow("another user's home") << "__plugindir ~nobody" << owned;
    QTest::newRow("a directory in another user's home") << "__plugindir ~nobody/plug" << owned;
    QTest::newRow("a directory in root's home") << "__plugindir ~root/no-plugins-here"
                                                << "";
    // Defines as packagers write them.
    QTest::newRow("no name") << "_excludedocs 1"
                             << "";
    QTest::newRow("root's documentation") << "_netsharedpath /usr/share/doc"
                                          << "";
    QTest::newRow("a language") << "_install_langs en"
                                << "";
    QTest::newRow("root's build directory") << "%_topdir /root/rpmbuild"
                                            << "";
}

void tst_InstRpmHandler::definedNamesAsRpmTakesThem()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QString, definition);
    QFETCH(QString, fault);
    const QDir others(placeTheCase(Payload));
    for (const QString plugins : { "plug", "home", "home/plug" }) {
        QVERIFY(others.mkpath(plugins));
        const QString plugin = others.filePath(plugins + QStringLiteral("/syslog.so"));
        QVERIFY(QFile::copy(QStringLiteral(ULK_MARK_PLUGIN), plugin));
        giveToNobody(plugin);
        giveToNobody(others.filePath(plugins));
    }
    QVERIFY(others.mkpath(QStringLiteral("rootplug")));
    copyPackage(QStringLiteral("tinypkg"));
    describe(
        QStringLiteral("<installer>rpm</installer><command_line>--force-debian -ivh --root "
                       "{rpmroot} --dbpath {rpmdb} -D \"%1\" tinypkg-1.0-1.noarch.rpm"
                       "</command_line>")
            .arg(QString(definition).replace(QLatin1String("@UP@"), "../" + others.dirName())));
    const QString home = others.filePath(QStringLiteral("home"));
    const QString copy = m_case->filePath(QStringLiteral("passwd"));

    const ChildRun outcome = runInChild([&] { return nobodysHomeAt(home, copy); });
    if (outcome.code == 10)
        QSKIP("cannot mount in a mount namespace of its own here");
    QVERIFY(!QFile::exists(m_case->filePath(QStringLiteral("ran"))));
    QCOMPARE(outcome.code, fault.isEmpty() ? 0 : 1);
    QVERIFY2(outcome.reason.contains(fault), qPrintable(outcome.reason));
    QCOMPARE(rpm(QStringLiteral("--force-debian -q tinypkg")) == 0, fault.isEmpty());
}

// rpm reads what a spec includes by the name the spec gives: the rest of
// the line, neither expanded nor taken apart. It expands each line's macros
// first, so a line that loads or includes a file otherwise is refused.
void tst_InstRpmHandler::specIncludesPassTheRule_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<CasePlace>("place");
    // Another user's file beside root's extra.inc, or in its place.
    QTest::addColumn<QString>("othersFile");
    QTest::addColumn<QString>("fault");
    // Tags and macros of the spec's preamble, before its own lines.
    QTest::addColumn<QByteArray>("preamble");

    const QString owned = QStringLiteral("is owned by uid");
    const QString otherLoad
        = QStringLiteral("loads a file through a form of %load other than %{load:FILE}, ");
    const QString include
        = QStringLiteral("includes a file through %include other than as the spec's directive");
    QTest::newRow("root's file in a root-only directory")
        << QByteArray("%include extra.inc") << RootOnly << ""
        << "" << QByteArray();
    QTest::newRow("another user's file")
        << QByteArray("%include @DIR@/extra.inc") << Shared << "extra.inc" << owned << QByteArray();
    QTest::newRow("a missing file") << QByteArray("%include gone.inc") << RootOnly << ""
                                    << "cannot be opened" << QByteArray();
    QTest::newRow("a name from a macro")
        << QByteArray("%include %{_sourcedir}/extra.inc") << RootOnly << ""
        << "named by a macro" << QByteArray();
    QTest::newRow("a name on lines rpm joins")
        << QByteArray("%include @DIR@/extra.inc\\\nx") << Shared << "extra.inc  x"
        << "includes a file named on lines rpm joins" << QByteArray();
    QTest::newRow("another user's file named by the whole line")
        << QByteArray("%include @DIR@/extra.inc x  ") << Shared << "extra.inc x" << owned
        << QByteArray();
    QTest::newRow("a wildcard rpm does not expand")
        << QByteArray("%include ext*.inc") << RootOnly << ""
        << "cannot be opened" << QByteArray();
    QTest::newRow("an include after a macro")
        << QByteArray("%{?nil}%include @DIR@/extra.inc") << Shared << "extra.inc"
        << include + ", %{?nil}%include" << QByteArray();
    QTest::newRow("an include made by a macro")
        << QByteArray("%define inc %%include\n%{inc} @DIR@/extra.inc") << Shared << "extra.inc"
        << include + " once expanded again, %define inc %%include" << QByteArray();
    QTest::newRow("a load of root's file") << QByteArray("%{load:extra.inc}") << RootOnly << ""
                                           << "" << QByteArray();
    QTest::newRow("a load of another user's file")
        << QByteArray("%{load:@DIR@/extra.inc}") << Shared << "extra.inc" << owned << QByteArray();
    QTest::newRow("a load in a comment") << QByteArray("# %load @DIR@/extra.inc") << Shared
                                         << "extra.inc" << otherLoad + "# %load" << QByteArray();
    QTest::newRow("a load in an included file")
        << QByteArray("%include @DIR@/root.inc") << Shared << "extra.inc" << otherLoad + "%load"
        << QByteArray();
    // Lines that become the directive, or run a file, once expanded.
    QTest::newRow("an include the spec's own macro makes")
        << QByteArray("%global x %%\n%{x}include @DIR@/extra.inc") << Shared << "extra.inc"
        << "can begin with \"%\" once expanded, so rpm may read it as another directive"
        << QByteArray();
    QTest::newRow("an include a macro of an included file makes")
        << QByteArray("%include @DIR@/percent.inc\n%{x}include @DIR@/extra.inc") << Shared
        << "extra.inc"
        << "can begin with \"%\" once expanded, so rpm may read it as another directive"
        << QByteArray();
    QTest::newRow("an include a macro of a loaded macro file makes")
        << QByteArray("%{load:@DIR@/percent.macros}\n%{x}include @DIR@/extra.inc") << Shared
        << "extra.inc"
        << "can begin with \"%\" once expanded, so rpm may read it as another directive"
        << QByteArray();
    QTest::newRow("a load of a macro file, the database in another user's directory")
        << QByteArray("%{load:@DIR@/dbother.macros}") << Shared << ""
        << "nobodys is owned by uid" << QByteArray();
    QTest::newRow("an include an expression makes")
        << QByteArray("%[\"%\"]include @DIR@/extra.inc") << Shared << "extra.inc"
        << "evaluates an expression through %[...]" << QByteArray();
    QTest::newRow("an include a text expanded again makes")
        << QByteArray("%{expand:%%}include @DIR@/extra.inc") << Shared << "extra.inc"
        << "expands a text again through %{expand:...}" << QByteArray();
    QTest::newRow("another user's file run through Lua")
        << QByteArray("%{lua:dofile(\"@DIR@/extra.lua\")}") << Shared << ""
        << "runs Lua through %{lua:...}" << QByteArray();
    QTest::newRow("a define naming another user's file")
        << QByteArray("%define kvfile @DIR@/extra.inc") << Shared << "extra.inc" << owned
        << QByteArray();
    QTest::newRow("a global naming another user's file in the preamble")
        << QByteArray() << Shared << "extra.inc" << owned
        << QByteArray("%global kvfile @DIR@/extra.inc\n");
    // rpm opens the name as written, so each link on its way must be root's.
    QTest::newRow("root's link to root's file")
        << QByteArray("%include rootlink.inc") << RootOnly << ""
        << "" << QByteArray();
    QTest::newRow("a load by root's link to another user's file")
        << QByteArray("%{load:@DIR@/rootlink.inc}") << Shared << "extra.inc" << owned
        << QByteArray();
    QTest::newRow("another user's link to root's directory")
        << QByteArray("%include @DIR@/nobodys/extra.inc") << Shared << ""
        << "nobodys is owned by uid" << QByteArray();
    QTest::newRow("a payload's spec including another user's file outside") << QByteArray(
        "%include @OUT@/extra.inc") << Payload << "extra.inc" << owned << QByteArray();
    // Specs as packagers and converters write them.
    QTest::newRow("a converter's spec")
        << QByteArray("%dir /opt/tinyspec\n\"/opt/tinyspec/a b.txt\"\n") << RootOnly << ""
        << ""
        << QByteArray("%define _rpmfilename "
                      "%%{NAME}-%%{VERSION}-%%{RELEASE}.%%{ARCH}.rpm\n");
    QTest::newRow("a packager's spec")
        << QByteArray("%{_bindir}/tinyspec\n%doc README\n%prep\n%setup -q\n%build\n"
                      "make %{?_smp_mflags}\n%changelog\n* Mon Jan 01 2024 A <a@b.example> - "
                      "1.0-1%{?dist}\n- first\n")
        << RootOnly << ""
        << ""
        << QByteArray("Source0: tinyspec-1.0.tar.gz\nURL: https://example.org/\n"
                      "%global kvdoc %{_datadir}/doc/%{name}\n");
}

void tst_InstRpmHandler::specIncludesPassTheRule()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QByteArray, lines);
    QFETCH(CasePlace, place);
    QFETCH(QString, othersFile);
    QFETCH(QString, fault);
    QFETCH(QByteArray, preamble);
    const QDir others(placeTheCase(place));
    const QByteArray directory = QFile::encodeName(m_case->path());
    writeFile(QStringLiteral("x.spec"),
        spec("tinyspec", preamble.replace("@DIR@", directory).constData())
            + lines.replace("@DIR@", directory).replace("@OUT@", QFile::encodeName(others.path()))
            + "\n");
    writeFile(QStringLiteral("root.inc"), "%load " + directory + "/extra.inc\n");
    writeFile(QStringLiteral("percent.inc"), "%global x %%\n");
    writeFile(QStringLiteral("percent.macros"), "%x %%\n");
    writeFile(QStringLiteral("dbother.macros"), "%_dbpath " + directory + "/nobodys\n");
    const QDir here(m_case->path());
    QVERIFY(
        QFile::link(QStringLiteral("extra.inc"), here.filePath(QStringLiteral("rootlink.inc"))));
    QVERIFY(QFile::link(QStringLiteral("."), here.filePath(QStringLiteral("nobodys"))));
    giveToNobody(QStringLiteral("nobodys"));
    // A line rpm takes both as spec and as macros; another user's files
    // leave a mark when root runs them.
    if (othersFile != QLatin1String("extra.inc"))
        writeFile(QStringLiteral("extra.inc"), "%kvextra 1\n");
    const QByteArray mark = QFile::encodeName(m_case->filePath(QStringLiteral("ran")));
    const QByteArray marking = "io.open('" + mark + "', 'w'):close()";
    if (!othersFile.isEmpty())
        writeFile(others.filePath(othersFile), "%kvextra 1\n%{lua:" + marking + "}\n", true);
    writeFile(others.filePath(QStringLiteral("extra.lua")), marking + "\n", true);
    describe(QStringLiteral("<installer>rpm</installer><command_line>-q --specfile "
                            "x.spec</command_line>"));

    expectOutcome(fault);
    QVERIFY(!QFile::exists(m_case->filePath(QStringLiteral("ran"))));
}

// rpm reads what an rc file of --rcfile includes by the name on its
// "include:" line, as written, and what that includes in turn. It keeps
// the value of an "optflags:" line as a macro, which it expands where it is
// used: another user's macros a value loads run as root, and leave a mark.
void tst_InstRpmHandler::rcFilesPassTheRule_data()
{
    QTest::addColumn<QByteArray>("rcFile");
    QTest::addColumn<CasePlace>("place");
    // Whether the files included and loaded, nb.rc and nb.macros, are
    // another user's.
    QTest::addColumn<bool>("othersFile");
    // What follows the rc files on the command line.
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("fault");

    const QString owned = QStringLiteral("is owned by uid");
    const QString eval = QStringLiteral("--eval 1");
    QTest::newRow("root's file") << QByteArray("include: nb.rc\n") << RootOnly << false << eval
                                 << "";
    QTest::newRow("another user's file")
        << QByteArray("include: @DIR@/nb.rc\n") << Shared << true << eval << owned;
    QTest::newRow("the keyword in capitals, among blanks")
        << QByteArray("  INCLUDE  :  @DIR@/nb.rc  more\n") << Shared << true << eval << owned;
    QTest::newRow("a comment") << QByteArray("# include: @DIR@/nb.rc\n") << Shared << true << eval
                               << "";
    QTest::newRow("missing in a root-only directory")
        << QByteArray("include: gone.rc\n") << RootOnly << false << eval << "";
    QTest::newRow("missing where others add files")
        << QByteArray("include: @DIR@/gone.rc\n") << Shared << false << eval
        << "is missing, and another user could make it";
    QTest::newRow("another user's file an include includes")
        << QByteArray("include: @DIR@/inner.rc\n") << Shared << true << eval << owned;
    QTest::newRow("an rc file that includes itself")
        << QByteArray("include: @DIR@/site.rc\n") << RootOnly << false << eval
        << "lies more than 16 lists deep";
    // Values rpm keeps as macros.
    const QByteArray loads("include: /usr/lib/rpm/rpmrc\noptflags: @ARCH@ "
                           "%{load:@DIR@/nb.macros}%{?nbmac}\n");
    const QString spec = QStringLiteral("-q --specfile x.spec");
    const QString optflags = QStringLiteral("--root {rpmroot} --dbpath {rpmdb} -qa -E %{optflags}");
    QTest::newRow("a payload's value that loads another user's file, for --eval")
        << loads << Payload << true << optflags << owned;
    QTest::newRow("a payload's value that loads another user's file, for a spec's build")
        << loads << Payload << true << spec << owned;
    QTest::newRow("a value that loads root's file") << loads << RootOnly << false << optflags << "";
    QTest::newRow("an included file's value that loads another user's file")
        << QByteArray("include: values.rc\n") << RootOnly << true << optflags << owned;
    QTest::newRow("a value that runs Lua")
        << QByteArray("optflags: @ARCH@ %{lua:x()}\n") << RootOnly << false << spec
        << "runs Lua through %{lua:...}, optflags: ";
    QTest::newRow("an ordinary value")
        << QByteArray("optflags: @ARCH@ -O2 -g -fstack-protector-strong\n") << RootOnly << false
        << spec << "";
}

void tst_InstRpmHandler::rcFilesPassTheRule()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QByteArray, rcFile);
    QFETCH(CasePlace, place);
    QFETCH(bool, othersFile);
    QFETCH(QString, options);
    QFETCH(QString, fault);
    const QDir others(placeTheCase(place));
    const QByteArray directory = QFile::encodeName(others.path());
    utsname machine;
    QCOMPARE(::uname(&machine), 0);
    const auto placed = [&](QByteArray text) {
        return text.replace("@DIR@", directory).replace("@ARCH@", machine.machine);
    };
    writeFile(QStringLiteral("site.rc"), placed(rcFile));
    writeFile(QStringLiteral("inner.rc"), placed("include: @DIR@/nb.rc\n"));
    writeFile(
        QStringLiteral("values.rc"), placed("optflags: @ARCH@ %{load:@DIR@/nb.macros}%{?nbmac}\n"));
    writeFile(others.filePath(QStringLiteral("nb.rc")), "optflags: noarch -O0\n", othersFile);
    const QByteArray mark = QFile::encodeName(m_case->filePath(QStringLiteral("ran")));
    writeFile(others.filePath(QStringLiteral("nb.macros")),
        othersFile ? "%nbmac %{lua:io.open('" + mark + "', 'w'):close()}\n" : "%nbmac 1\n",
        othersFile);
    writeFile(
        QStringLiteral("x.spec"), spec("tinyspec", "") + "%build\nCFLAGS=\"%{optflags}\" true\n");
    describe(QStringLiteral("<installer>rpm</installer><command_line>--rcfile "
                            "/usr/lib/rpm/rpmrc:site.rc %1</command_line>")
                 .arg(options));

    expectOutcome(fault);
    QVERIFY(!QFile::exists(m_case->filePath(QStringLiteral("ran"))));
}

// A manifest in a manifest, and a spec's include's include, are followed to
// a depth, so that a list that names itself ends.
void tst_InstRpmHandler::listsNestUpToTheLimit_data()
{
    QTest::addColumn<bool>("spec");
    // How many files deep the lists go; none when the first names itself.
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("fault");

    const QString tooDeep = QStringLiteral("lies more than 16 lists deep");
    QTest::newRow("manifests as deep as the limit") << false << 16 << "";
    QTest::newRow("one manifest more") << false << 17 << tooDeep;
    QTest::newRow("a manifest that names itself") << false << 0 << tooDeep;
    QTest::newRow("includes as deep as the limit") << true << 16 << "";
    QTest::newRow("one include more") << true << 17 << tooDeep;
    QTest::newRow("a spec that includes itself") << true << 0 << tooDeep;
}

void tst_InstRpmHandler::listsNestUpToTheLimit()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(bool, spec);
    QFETCH(int, depth);
    QFETCH(QString, fault);
    const QString suffix = spec ? QStringLiteral("inc") : QStringLiteral("rpm");
    const auto list = [&suffix](int level) {
        return QStringLiteral("list%1.%2").arg(QString::number(level), suffix);
    };
    const QByteArray directive = spec ? "%include " : "";
    const QByteArray last = spec ? "%define kvlast 1\n" : "tinypkg-1.0-1.noarch.rpm\n";
    // Each names the next, the last none; with no depth the first names itself.
    const int files = std::max(depth, 1);
    for (int level = 0; level < files; ++level) {
        const int next = depth == 0 ? 0 : level + 1;
        const QByteArray content = next < files ? directive + list(next).toUtf8() + "\n" : last;
        writeFile(list(level), level == 0 && spec ? ::spec("tinyspec", "") + content : content);
    }
    copyPackage(QStringLiteral("tinypkg"));
    describe(
        QStringLiteral("<installer>rpm</installer><command_line>%1 %2</command_line>")
            .arg(spec ? QStringLiteral("-q --specfile")
                      : QStringLiteral("--force-debian -ivh --root {rpmroot} --dbpath {rpmdb}"),
                list(0)));

    expectOutcome(fault);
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

// Started as sudo -E starts it, the wizard has another user's environment,
// whose variables point rpm to that user's files; rpm, as root, reads its
// configuration from root's own home instead, and from nowhere else.
void tst_InstRpmHandler::rpmRunsWithAnEnvironmentOfRootsOwn_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<RootsHome>("rootsHome");
    // Empty when it installs.
    QTest::addColumn<QString>("fault");
    // A line the log has, @HOME@ standing for root's home; empty for none.
    QTest::addColumn<QString>("logged");

    const QString install = QStringLiteral(
        "--force-debian -ivh --root {rpmroot} --dbpath {rpmdb} tinypkg-1.0-1.noarch.rpm");
    const QStringList home { "HOME" };
    QTest::newRow("another user's HOME, with .popt, .rpmmacros and .rpmrc")
        << home << install + " --eval %{optflags}" << MachinesHome << ""
        << "instrpm: rpm's HOME is @HOME@";
    QTest::newRow("RPM_CONFIGDIR of another user's")
        << QStringList { "RPM_CONFIGDIR" } << install << MachinesHome << ""
        << "";
    // rpm hands --checksig on to rpmkeys, found there.
    QTest::newRow("RPM_POPTEXEC_PATH of another user's")
        << QStringList { "RPM_POPTEXEC_PATH" } << "--checksig tinypkg-1.0-1.noarch.rpm"
        << MachinesHome << ""
        << "";
    // Debian's rpm runs bash to expand its _dbpath.
    QTest::newRow("BASH_ENV of another user's")
        << QStringList { "BASH_ENV" } << "--eval %{_dbpath}" << MachinesHome << ""
        << "";
    QTest::newRow("root's home with another user's .rpmmacros")
        << QStringList() << install << OthersMacros << "/.rpmmacros is owned by uid"
        << "";
    QTest::newRow("root's home others can add files to")
        << home << install << SharedHome << ""
        << "instrpm: rpm's HOME is the private directory ";
    // Root's .rpmmacros names the test's database, so the package lands
    // there only when rpm read it.
    QTest::newRow("root's own .rpmmacros")
        << home << "--force-debian -ivh --root {rpmroot} tinypkg-1.0-1.noarch.rpm" << RootsMacros
        << ""
        << "instrpm: rpm's HOME is @HOME@";
}

void tst_InstRpmHandler::rpmRunsWithAnEnvironmentOfRootsOwn()
{
    ULK_REQUIRE_ROOT("the file rule applies to root only");
    QFETCH(QStringList, variables);
    QFETCH(QString, commandLine);
    QFETCH(RootsHome, rootsHome);
    QFETCH(QString, fault);
    QFETCH(QString, logged);
    // Another user's files, which leave a mark when root runs them.
    const QDir marks(m_case->filePath(QStringLiteral("marks")));
    QVERIFY(marks.mkpath(QStringLiteral(".")));
    const auto mark = [&marks](const char *name) {
        return QFile::encodeName(marks.filePath(QLatin1String(name)));
    };
    const QByteArray macros = "%_rpmlock_path %(touch " + mark("rpmmacros") + ")%{_dbpath}/.lock\n";
    QVERIFY(QDir(m_case->path()).mkpath(QStringLiteral("others/home")));
    QVERIFY(QDir(m_case->path()).mkpath(QStringLiteral("others/config")));
    QVERIFY(QDir(m_case->path()).mkpath(QStringLiteral("others/bin")));
    for (const char *directory : { "others", "others/home", "others/config", "others/bin" })
        giveToNobody(QLatin1String(directory));
    const QList<QPair<QString, QByteArray>> othersFiles {
        { "home/.popt", "rpm alias --force-debian --eval '%(touch " + mark("popt") + ")'\n" },
        { "home/.rpmmacros", macros },
        { "home/.rpmrc", "optflags: x86_64 %(touch " + mark("rpmrc") + ")\n" },
        { "config/init.lua", "io.open('" + mark("init.lua") + "', 'w'):close()\n" },
        { "bin/rpmkeys", "#!/bin/sh\ntouch " + mark("rpmkeys") + "\n" },
        { "env.sh", "touch " + mark("env.sh") + "\n" },
    };
    for (const auto &[name, content] : othersFiles)
        writeFile(QStringLiteral("others/") + name, content, true);
    QVERIFY(QFile::setPermissions(m_case->filePath(QStringLiteral("others/bin/rpmkeys")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther));
    QFile rpmrc(QStringLiteral("/usr/lib/rpm/rpmrc"));
    QVERIFY(rpmrc.open(QIODevice::ReadOnly));
    writeFile(QStringLiteral("others/config/rpmrc"), rpmrc.readAll(), true);
    const QHash<QString, QString> pointers { { "HOME", "others/home" },
        { "RPM_CONFIGDIR", "others/config" }, { "RPM_POPTEXEC_PATH", "others/bin" },
        { "BASH_ENV", "others/env.sh" } };
    // The directory that stands in root's home.
    QVERIFY(QDir(m_case->path()).mkpath(QStringLiteral("roots home")));
    const QString rootsHomeFile = QStringLiteral("roots home/.rpmmacros");
    if (rootsHome == OthersMacros || rootsHome == SharedHome)
        writeFile(rootsHomeFile, macros, true);
    if (rootsHome == SharedHome)
        QCOMPARE(::chmod(QFile::encodeName(m_case->filePath("roots home")).constData(), 01777), 0);
    if (rootsHome == RootsMacros)
        writeFile(rootsHomeFile, "%_dbpath " + QFile::encodeName(m_case->filePath("db")) + "\n");
    copyPackage(QStringLiteral("tinypkg"));
    describe(QStringLiteral("<installer>rpm</installer><command_line>%1</command_line>")
                 .arg(commandLine));
    LogCapture log;

    const ChildRun outcome = runInChild([&] {
        for (const QString &name : std::as_const(variables))
            qputenv(name.toUtf8().constData(), QFile::encodeName(m_case->filePath(pointers[name])));
        return rootsHome == MachinesHome || rootsHomeReplacedBy(m_case->filePath("roots home"));
    });
    if (outcome.code == 10)
        QSKIP("cannot mount in a mount namespace of its own here");
    QCOMPARE(outcome.code, fault.isEmpty() ? 0 : 1);
    QVERIFY2(fault.isEmpty() ? outcome.reason.isEmpty() : outcome.reason.contains(fault),
        qPrintable(outcome.reason));
    QVERIFY2(marks.isEmpty(), qPrintable(marks.entryList(QDir::Files).join(' ')));
    if (commandLine.contains(QLatin1String("-ivh")))
        QCOMPARE(rpm(QStringLiteral("--force-debian -q tinypkg")) == 0, fault.isEmpty());
    const QString home = QFile::decodeName(::getpwuid(0)->pw_dir);
    const QString line = QString(logged).replace(QLatin1String("@HOME@"), home);
    QVERIFY2(line.isEmpty() || log.text().contains(line), qPrintable(log.text()));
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
