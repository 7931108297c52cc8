#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "rootonly.h"
#include "rpmfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>

// What the real rpm reads by itself from the environment it runs with, the
// files of another user's that it would run as root among them.
class tst_RpmEnvironmentRun : public RpmFixture
{
    Q_OBJECT

private slots:
    void rpmRunsWithAnEnvironmentOfRootsOwn_data();
    void rpmRunsWithAnEnvironmentOfRootsOwn();

private:
    // Root's home as the password database names it: the machine's, or a
    // directory of the case's in its place, with another user's
    // .rpmmacros, shared with everybody, or with root's own .rpmmacros.
    enum RootsHome { MachinesHome, OthersMacros, SharedHome, RootsMacros };
};

namespace {

// In a mount namespace of the caller's own, the directory given stands in
// the place of root's home. False where mounting is not allowed.
bool rootsHomeReplacedBy(const QString &directory)
{
    const struct passwd *root = ::getpwuid(0);
    return root && ownMountNamespace()
        && mount(QFile::encodeName(directory).constData(), root->pw_dir, nullptr, MS_BIND, nullptr)
        == 0;
}

} // namespace

// Started as sudo -E starts it, the wizard has another user's environment,
// whose variables point rpm to that user's files; rpm, as root, reads its
// configuration from root's own home instead, and from nowhere else.
void tst_RpmEnvironmentRun::rpmRunsWithAnEnvironmentOfRootsOwn_data()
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

void tst_RpmEnvironmentRun::rpmRunsWithAnEnvironmentOfRootsOwn()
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

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_RpmEnvironmentRun, QApplication)
#include "tst_rpmenvironmentrun.moc"
