#include "../../foundation/privatesettings.h"
#include "rootonly.h"
#include "rpmfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/mount.h>

// The files and directories rpm reads by the values of its options, the
// macros they define and expand among them, judged as the handler hands
// them to the real rpm.
class tst_RpmCheckedValues : public RpmFixture
{
    Q_OBJECT

private slots:
    void optionValuesPassTheRule_data();
    void optionValuesPassTheRule();
    void definedNamesAsRpmTakesThem_data();
    void definedNamesAsRpmTakesThem();
};

namespace {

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

} // namespace

// Files rpm reads by the values of its options: root's site.macros beside
// the program, or another user's where root has none, and root's macro files
// the rows name.
void tst_RpmCheckedValues::optionValuesPassTheRule_data()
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

void tst_RpmCheckedValues::optionValuesPassTheRule()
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
void tst_RpmCheckedValues::definedNamesAsRpmTakesThem_data()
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

void tst_RpmCheckedValues::definedNamesAsRpmTakesThem()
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

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_RpmCheckedValues, QApplication)
#include "tst_rpmcheckedvalues.moc"
