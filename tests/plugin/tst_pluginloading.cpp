/*
 * Tests TUlkPluginManager end to end: the order of its search paths, and the scan that turns kvw_
 * files found there into a flat name/path list. When run as root it also checks that untrusted
 * files are passed over for a later copy. Further tests cover loading and registering libraries,
 * entry functions that register nothing, a description reached under two keys, and a file or link
 * swapped after the scan. The last ones cover a per-plugin setting that replaces the scanned path
 * and a widget that loads into the manager it is given. LoadingFixture sets the search paths and
 * the load failures to expect, and LogCapture collects the compared lines.
 */
#include "../foundation/logcapture.h"
#include "../foundation/privatesettings.h"
#include "pluginfixture.h"
#include "rootonly.h"
#include "ulkplugin.h"
#include "ulkpluginlibrary.h"
#include "ulkpluginmanager.h"
#include "ulkpluginwidget.h"
#include "ulksettings.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <memory>

using namespace PluginFixture;

namespace {

// Keeps the log's order and adds each line at most once, even when it matches several prefixes,
// because of the break.
QStringList linesStartingWith(const LogCapture &log, const QStringList &prefixes)
{
    QStringList lines;
    for (const QString &line : log.lines()) {
        for (const QString &prefix : prefixes) {
            if (line.startsWith(prefix)) {
                lines.append(line);
                break;
            }
        }
    }
    return lines;
}

} // namespace

class tst_PluginLoading : public QObject
{
    Q_OBJECT

private slots:
    void searchPathsInOrder();
    void scanFindsPluginFiles();
    void untrustedFilesPassedOver_data();
    void untrustedFilesPassedOver();
    void loadedLibraryRegisters();
    void librariesThatRegisterNothing();
    void descriptionReachedTwice();
    void fileChangedAfterTheScan_data();
    void fileChangedAfterTheScan();
    void settingReplacesEntry_data();
    void settingReplacesEntry();
    void widgetLoadsIntoItsOwnManager();
};

void tst_PluginLoading::searchPathsInOrder()
{
    GlobalParameters parameters;
    // Escaped so that /opt/a:b, which holds a colon, survives as a single entry.
    parameters.set(QStringLiteral("PluginPaths"), ulkEscapeStringList({ "/opt/a:b", "rel" }));
    const QString application = TUlkPluginManager::appPath();
    // Expected order: the setting's entries, then ., lib and ../lib, then Qt's library paths, and
    // last the application directory with ../lib and lib under it.
    QStringList expected { "/opt/a:b", "rel", ".", "lib", "../lib" };
    expected += QCoreApplication::libraryPaths();
    expected << application << application + "/../lib" << application + "/lib";

    TUlkPluginManager manager;
    QCOMPARE(manager.buildPluginPaths(), int(expected.size()));
    QCOMPARE(manager.pluginPaths(), expected);
    // Building again gives the same count, so the paths are rebuilt rather than appended to the
    // old ones.
    QCOMPARE(manager.buildPluginPaths(), int(expected.size()));
}

void tst_PluginLoading::scanFindsPluginFiles()
{
    LoadingFixture fixture;
    const QString one = fixture.path("one");
    const QString two = fixture.path("two");
    // Only lower-case kvw_ names count, as lib-prefixed .so files or as .xml files.
    // libKVW_upper.so and kvw_notes.txt are never considered, and libkvw_.so is considered but
    // yields no name.
    for (const char *name :
        { "libkvw_foo.so", "kvw_Bar.xml", "libKVW_upper.so", "kvw_notes.txt", "libkvw_.so" })
        QVERIFY(writeFile(one + "/" + name, "x"));
    // A link and a directory with plugin names are both passed over, since neither appears among
    // the considering lines.
    QVERIFY(QFile::link(one + "/libkvw_foo.so", one + "/libkvw_link.so"));
    QVERIFY(QDir().mkpath(one + "/libkvw_folder.so"));
    // This second foo is considered, but the first one wins. The six entries are therefore three
    // name/path pairs: Bar, foo and zed.
    QVERIFY(writeFile(two + "/libkvw_foo.so", "x"));
    QVERIFY(writeFile(two + "/kvw_zed.xml", "x"));
    fixture.search({ "one", "missing", "two" });
    TUlkPluginManager manager;
    manager.buildPluginPaths();

    const LogCapture log;
    QStringList list;
    // The answer is the list's size, name and path counted separately.
    QCOMPARE(manager.buildPluginList(list), 6);
    QCOMPARE(list,
        QStringList({ "Bar", one + "/kvw_Bar.xml", "foo", one + "/libkvw_foo.so", "zed",
            two + "/kvw_zed.xml" }));
    const QStringList expected {
        "buildPluginList: Looking for plugins in " + one,
        "buildPluginList: directory is not empty",
        "buildPluginList: considering " + one + "/kvw_Bar.xml",
        "buildPluginList: considering " + one + "/libkvw_.so",
        "buildPluginList: considering " + one + "/libkvw_foo.so",
        "buildPluginList: Looking for plugins in " + fixture.path("missing"),
        "buildPluginList: Looking for plugins in " + two,
        "buildPluginList: directory is not empty",
        "buildPluginList: considering " + two + "/kvw_zed.xml",
        "buildPluginList: considering " + two + "/libkvw_foo.so",
        "buildPluginList: Looking for plugins in .",
        "buildPluginList: directory is not empty",
    };
    // Only the prefix is compared, since . and the paths after it come from the environment. The
    // total of five considering lines shows that nothing else matched there.
    QCOMPARE(log.lines().mid(0, expected.size()), expected);
    QCOMPARE(log.lines().filter("considering").size(), 5);

    // A list that is not empty is kept as it is.
    const LogCapture unscanned;
    QStringList given { "x" };
    // The answer is still the list's size, and nothing is logged because no path is scanned.
    QCOMPARE(manager.buildPluginList(given), 1);
    QCOMPARE(given, QStringList { "x" });
    QCOMPARE(unscanned.lines(), QStringList());
}

void tst_PluginLoading::untrustedFilesPassedOver_data()
{
    // The search path holding the first copy: "plugins", or "link", a link to it.
    QTest::addColumn<QString>("searched");
    // What makes it untrusted (see spoil), or nothing.
    QTest::addColumn<QString>("fault");
    // The refusal; {dir} is the first copy's directory, {path} the path searched.
    QTest::addColumn<QString>("refusal");

    QTest::newRow("trusted") << "plugins"
                             << "" << QString();
    QTest::newRow("file of another user")
        << "plugins"
        << "file"
        << "the file {dir}/libkvw_foo.so is owned by uid 65534, not by root";
    QTest::newRow("directory of another user")
        << "plugins"
        << "directory"
        << "its directory {dir} is owned by uid 65534, not by root";
    QTest::newRow("file writable by others")
        << "plugins"
        << "file+o"
        << "the file {dir}/libkvw_foo.so is writable by group or others";
    QTest::newRow("directory writable by group")
        << "plugins"
        << "directory+g"
        << "its directory {dir} is writable by group or others";
    QTest::newRow("second hard link") << "plugins"
                                      << "link"
                                      << "the file {dir}/libkvw_foo.so has 2 links";
    // The sticky bit makes a directory that others can write acceptable.
    QTest::newRow("sticky directory writable by others") << "plugins"
                                                         << "directory+t" << QString();
    QTest::newRow("link to a directory of another user")
        << "link"
        << "directory"
        << "its directory {dir} is owned by uid 65534, not by root";
}

void tst_PluginLoading::untrustedFilesPassedOver()
{
    ULK_REQUIRE_ROOT("only root refuses plugin files");
    QFETCH(QString, searched);
    QFETCH(QString, fault);
    QFETCH(QString, refusal);

    LoadingFixture fixture;
    const QString directory = fixture.path("plugins");
    const QString file = directory + "/libkvw_foo.so";
    QVERIFY(writeFile(file, "x"));
    QVERIFY(writeFile(fixture.path("later/libkvw_foo.so"), "x"));
    // link points at plugins, so the rows that search link reach the same file by another path.
    QVERIFY(QFile::link(directory, fixture.path("link")));
    QVERIFY(spoil(fault, file, directory));
    // later is searched second, so its copy is used only when the first is refused.
    fixture.search({ searched, "later" });
    TUlkPluginManager manager;
    manager.buildPluginPaths();

    const LogCapture log;
    QStringList list;
    manager.buildPluginList(list);
    const QStringList refusals = log.lines().filter("ERROR");
    if (refusal.isNull()) {
        QCOMPARE(list, QStringList({ "foo", fixture.path(searched) + "/libkvw_foo.so" }));
        QCOMPARE(refusals, QStringList());
        return;
    }
    // The next copy of the same name is taken instead.
    QCOMPARE(list, QStringList({ "foo", fixture.path("later/libkvw_foo.so") }));
    QCOMPARE(refusals,
        QStringList { "ERROR Refusing plugin file " + fixture.path(searched)
            + "/libkvw_foo.so: " + refusal.replace("{dir}", directory) });
}

void tst_PluginLoading::loadedLibraryRegisters()
{
    LoadingFixture fixture;
    const QString path = placeLibrary("tasks", fixture.path("plugins"));
    QVERIFY(!path.isEmpty());
    fixture.search({ "plugins" });
    const QStringList toolkitPaths = QCoreApplication::libraryPaths();
    // Read after search() so the expected PluginPaths line uses the same joined form.
    const QString searchPaths = fixture.searchPaths();

    const LogCapture log;
    TUlkPluginManager manager;
    // The plugin name alone is left to the system's loader, which does not know it.
    fixture.expectFailure("tasks");
    // loadPlugins answers 0 here even though Tasks registers.
    QCOMPARE(manager.loadPlugins(), 0);

    const QString key = "::" + path;
    QCOMPARE(manager.libraries().keys(), QStringList { key });
    // Loaded through the descriptor that was checked.
    const QString loaded = manager.libraries().value(key)->fileName();
    // The checked file is loaded through its open descriptor, which resolves back to the placed
    // path.
    QVERIFY(loaded.startsWith("/proc/self/fd/"));
    QCOMPARE(QFileInfo(loaded).canonicalFilePath(), path);
    QVERIFY(manager.findPlugin("Tasks"));
    // Loading leaves Qt's library paths as they were.
    QCOMPARE(QCoreApplication::libraryPaths(), toolkitPaths);
    const QString l10n = TUlkPluginManager::appPath() + "/l10n";
    // Each list entry is tried in turn. The bare name fails first; the path then loads, logs its
    // missing translation, initialises and is registered under :: followed by the path.
    QCOMPARE(linesStartingWith(log,
                 { "PluginPaths", "Plugins", "-----", "kvw_", "registering", "****", "loading" }),
        QStringList({
            "PluginPaths: " + searchPaths,
            "Plugins:     tasks " + path,
            "-------------------------- Library: tasks",
            "loading lib:tasks",
            "-------------------------- Library: " + path,
            "loading lib:" + path,
            "**** Could not load translation:kvw_tasks.de_DE.qm in " + l10n,
            "kvw_tasks initialised without configuration",
            "registering: " + key,
        }));
}

// Their entry functions ran: they stay loaded, out of the library map, and
// what they left with the manager is destroyed by their own code.
void tst_PluginLoading::librariesThatRegisterNothing()
{
    LoadingFixture fixture;
    fixture.search({ "plugins" });
    QStringList paths;
    // Each bare name fails in the loader. The paths listed after the names are what load.
    for (const char *name : { "noentry", "silent", "tasks", "twin" }) {
        paths.append(placeLibrary(name, fixture.path("plugins")));
        QVERIFY(!paths.last().isEmpty());
        fixture.expectFailure(name);
    }

    const LogCapture log;
    auto manager = std::make_unique<TUlkPluginManager>();
    manager->loadPlugins();
    // Only tasks stays in the map, with its single plugin. noentry has no entry function and is
    // unloaded, while silent and twin stay mapped.
    QCOMPARE(manager->libraries().keys(), QStringList { "::" + paths[2] });
    QCOMPARE(manager->pluginCount(), 1);
    QVERIFY(!isLoaded(paths[0]));
    QVERIFY(isLoaded(paths[1]));
    QVERIFY(isLoaded(paths[3]));
    // The answer of the entry function alone decides this line.
    QCOMPARE(log.lines().filter("registering"),
        QStringList({ "registering: ::" + paths[1], "registering: ::" + paths[2],
            "registering: ::" + paths[3] }));

    // Destroying the manager destroys the objects silent and twin left with it, as their own log
    // lines show.
    manager.reset();
    QVERIFY(log.lines().contains("kvw_silent object destroyed"));
    QVERIFY(log.lines().contains("kvw_twin object destroyed"));
}

// Under its plugin name and under its path a description gives two keys, so
// the entry function runs twice; its translations load once.
void tst_PluginLoading::descriptionReachedTwice()
{
    LoadingFixture fixture;
    const QString description = fixture.path("plugins/kvw_described.xml");
    QVERIFY(writeFile(description, "<plugin driver=\"driven\" name=\"Described\"/>"));
    fixture.search({ "plugins" });

    const LogCapture log;
    TUlkPluginManager manager;
    manager.loadPlugins();
    // Only one key: the name and the path both resolve to kvw_described.xml::kvw_driven.
    QCOMPARE(manager.libraries().keys(), QStringList { "kvw_described.xml::kvw_driven" });
    QVERIFY(manager.findPlugin("Described"));
    const QString l10n = TUlkPluginManager::appPath() + "/l10n";
    // Each translation is tried once, but the initialised line appears twice.
    QCOMPARE(linesStartingWith(log, { "kvw_", "registering", "****" }),
        QStringList({
            "**** Could not load translation:kvw_described.de_DE.qm in " + l10n,
            "**** Could not load translation:kvw_driven.de_DE.qm in " + l10n,
            "kvw_driven initialised configured as Described",
            "kvw_driven initialised configured as Described",
        }));
}

void tst_PluginLoading::fileChangedAfterTheScan_data()
{
    // What the swap plugin, loaded first, changes after the scan checked the
    // path of kvw_tasks: the file, replaced by another user's, or the search
    // path, a link turned to another user's directory.
    QTest::addColumn<QString>("changed");
    // The refusal's reason; {dir} is the directory the library then lies in.
    QTest::addColumn<QString>("refusal");

    QTest::newRow("file replaced")
        << "file"
        << "the file {dir}/libkvw_tasks.so is owned by uid 65534, not by root";
    QTest::newRow("directory replaced") << "directory"
                                        << "its directory {dir} is owned by uid 65534, not by root";
}

void tst_PluginLoading::fileChangedAfterTheScan()
{
    ULK_REQUIRE_ROOT("only root refuses plugin files");
    QFETCH(QString, changed);
    QFETCH(QString, refusal);

    LoadingFixture fixture;
    const QString plugins = fixture.path("plugins");
    QVERIFY(!placeLibrary("swap", plugins).isEmpty());
    QVERIFY(!placeLibrary("tasks", plugins).isEmpty());
    QVERIFY(QFile::link(plugins, fixture.path("link")));
    // The other user's code under the name of kvw_tasks.
    const QString spare = fixture.path("spare");
    QVERIFY(QDir().mkpath(spare));
    // The copy is built from kvw_silent, whose log lines would show if it ever ran.
    QVERIFY(QFile::copy(builtLibrary("kvw_silent"), spare + "/libkvw_tasks.so"));
    const bool file = changed == "file";
    // Only the part under test belongs to the other user: the file itself, or the spare directory.
    QVERIFY(giveToOtherUser(file ? spare + "/libkvw_tasks.so" : spare));
    QVERIFY(QFile::link(spare, fixture.path("turned")));
    // In the file case the variables name the other user's copy and the scanned library path. In
    // the directory case they name the link into spare and the searched link.
    qputenv("ULK_TEST_SWAP_FROM",
        QFile::encodeName(file ? spare + "/libkvw_tasks.so" : fixture.path("turned")));
    qputenv("ULK_TEST_SWAP_TO",
        QFile::encodeName(file ? plugins + "/libkvw_tasks.so" : fixture.path("link")));
    // Cleared on leaving however the test ends, so no later test in the process sees them.
    const auto unset = qScopeGuard([] {
        qunsetenv("ULK_TEST_SWAP_FROM");
        qunsetenv("ULK_TEST_SWAP_TO");
    });
    fixture.search({ "link" });
    fixture.expectFailure("swap");
    fixture.expectFailure("tasks");
    const QString path = fixture.path("link/libkvw_tasks.so");
    // A failure is expected for this path as well as for the two bare names.
    fixture.expectFailure(path);

    const LogCapture log;
    TUlkPluginManager manager;
    manager.loadPlugins();
    QVERIFY(log.lines().contains("kvw_swap initialised without configuration"));
    // After loading, the path leads into plugins when the file was replaced in place, or into
    // spare when the link was turned.
    QCOMPARE(QFileInfo(path).canonicalPath(), file ? plugins : spare);
    QCOMPARE(log.lines().filter("kvw_silent"), QStringList());
    QCOMPARE(log.lines().filter("ERROR"),
        QStringList { "ERROR Refusing plugin file " + path + ": "
            + refusal.replace("{dir}", file ? plugins : spare) });
    // The map ends empty, even though swap logged that it initialised.
    QVERIFY(manager.libraries().isEmpty());
}

void tst_PluginLoading::settingReplacesEntry_data()
{
    // Where the setting for "tasks" points: another copy or the listed one.
    QTest::addColumn<QString>("setting");
    // What makes the setting's file untrusted (see spoil).
    QTest::addColumn<QString>("fault");
    // keys are the library map's keys, with {dir} being the fixture directory; initCalls counts
    // the initialised lines of kvw_tasks.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("initCalls");

    // Pointing elsewhere leaves only the elsewhere key, yet kvw_tasks initialises twice.
    QTest::newRow("another copy") << "elsewhere/libkvw_tasks.so"
                                  << "" << QStringList { "::{dir}/elsewhere/libkvw_tasks.so" } << 2;
    // The listed path is then the same library under the same key.
    QTest::newRow("the listed copy")
        << "plugins/libkvw_tasks.so"
        << "" << QStringList { "::{dir}/plugins/libkvw_tasks.so" } << 1;
    // Refused: the entry is loaded as it is, and only the scanned copy loads.
    QTest::newRow("copy of another user")
        << "elsewhere/libkvw_tasks.so"
        << "file" << QStringList { "::{dir}/plugins/libkvw_tasks.so" } << 1;
    QTest::newRow("copy in a directory writable by others")
        << "elsewhere/libkvw_tasks.so"
        << "directory+o" << QStringList { "::{dir}/plugins/libkvw_tasks.so" } << 1;
}

void tst_PluginLoading::settingReplacesEntry()
{
    QFETCH(QString, setting);
    QFETCH(QString, fault);
    QFETCH(QStringList, keys);
    QFETCH(int, initCalls);
    if (!fault.isEmpty())
        ULK_REQUIRE_ROOT("only root refuses plugin files");

    LoadingFixture fixture;
    QVERIFY(!placeLibrary("tasks", fixture.path("plugins")).isEmpty());
    QVERIFY(!placeLibrary("tasks", fixture.path("elsewhere")).isEmpty());
    const QString settingFile = fixture.path(setting);
    // spoil receives the setting's file and its directory; an empty fault leaves both as they are.
    QVERIFY(spoil(fault, settingFile, QFileInfo(settingFile).path()));
    fixture.search({ "plugins" });
    const QString key = QStringLiteral("/qvkvw/plugins/tasks/path");
    ulkWriteSetting(key, settingFile, true);
    // Removes the setting however the test ends, so the next row starts without it.
    const auto forget = qScopeGuard([&key] { ulkOpenSettings()->remove(key); });
    if (!fault.isEmpty())
        fixture.expectFailure("tasks");

    const LogCapture log;
    TUlkPluginManager manager;
    manager.loadPlugins();
    QCOMPARE(manager.libraries().keys(), keys.replaceInStrings("{dir}", fixture.path("")));
    QCOMPARE(log.lines().filter("kvw_tasks initialised").size(), initCalls);
    const QStringList refusals = log.lines().filter("ERROR");
    if (fault.isEmpty()) {
        QVERIFY(log.lines().contains("-------------------------- Library: " + settingFile));
        QCOMPARE(refusals, QStringList());
        return;
    }
    QVERIFY(log.lines().contains("-------------------------- Library: tasks"));
    // Two refusals: first the file itself, then the setting that named it.
    QCOMPARE(refusals.size(), 2);
    QVERIFY(refusals[0].startsWith("ERROR Refusing plugin file " + settingFile + ": "));
    QCOMPARE(refusals[1],
        "ERROR Refusing the setting " + key + ": " + settingFile + " is not a trusted plugin file");
}

void tst_PluginLoading::widgetLoadsIntoItsOwnManager()
{
    LoadingFixture fixture;
    QVERIFY(!placeLibrary("tasks", fixture.path("plugins")).isEmpty());
    fixture.search({ "plugins" });
    fixture.expectFailure("tasks");
    fixture.expectFailure("tasks");

    // Declared before the widget, so both managers outlive it.
    TUlkPluginManager given;
    TUlkPluginManager loaded;
    TUlkPluginWidget widget;
    // A widget given no manager loads plugins into one of its own. That load and the one into
    // loaded below each try the bare name, hence two expected failures.
    QVERIFY(widget.manager()->findPlugin("Tasks"));
    // With false, the given manager stays empty: no plugin and no library.
    widget.setManager(&given, false);
    QCOMPARE(given.pluginCount(), 0);
    QVERIFY(given.libraries().isEmpty());
    // Without the second argument, setting a manager loads the plugins into it, giving exactly one
    // library.
    widget.setManager(&loaded);
    QVERIFY(loaded.findPlugin("Tasks"));
    QCOMPARE(loaded.libraries().size(), 1);
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_PluginLoading, QApplication)
#include "tst_pluginloading.moc"
