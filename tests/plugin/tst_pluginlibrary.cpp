/*
 * Tests TUlkPluginLibrary on its own. An entry may be a plugin name, a library path or a
 * description path, and kvw_ descriptions in the working directory and the search paths turn it
 * into a description::library name. The tests cover load, init and unload with and without an
 * entry function. When run as root they also check that the library refuses files and directories
 * of another user, ones writable by group or others, and files with a second hard link.
 * DescriptionFixture builds a temporary tree and moves into it. LogCapture records the log lines
 * that the tests compare exactly.
 */
#include "../foundation/currentdirectoryguard.h"
#include "../foundation/logcapture.h"
#include "../foundation/privatesettings.h"
#include "pluginfixture.h"
#include "rootonly.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginlibrary.h"
#include "ulkpluginmanager.h"
#include "ulkxmlelement.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace PluginFixture;

namespace {

// A working directory and two search directories, the first of them missing.
class DescriptionFixture
{
public:
    // Creates work and search but never missing, so every lookup has to pass over a search path
    // that does not exist. The process then runs inside work, which the working-directory rows
    // rely on.
    DescriptionFixture()
    {
        QDir().mkpath(workingDirectory());
        QDir().mkpath(searchDirectory());
        QDir::setCurrent(workingDirectory());
    }

    QString workingDirectory() const
    {
        return m_dir.filePath(QStringLiteral("work"));
    }

    QString searchDirectory() const
    {
        return m_dir.filePath(QStringLiteral("search"));
    }

    QStringList searchPaths() const
    {
        // The order matters: the missing directory comes first, so the logged lookups in
        // loadThroughDescription start there before they reach search.
        return { m_dir.filePath(QStringLiteral("missing")), searchDirectory() };
    }

    QString path(const QString &name) const
    {
        return m_dir.filePath(name);
    }

    // Table entries carry {search} because the temporary path is known only at run time;
    // {search}/libkvw_foo.so becomes <tmp>/search/libkvw_foo.so. The argument is taken by value,
    // so the caller's string is left as it was.
    QString expand(QString text) const
    {
        return text.replace(QStringLiteral("{search}"), searchDirectory());
    }

private:
    QTemporaryDir m_dir;
    // Declared after m_dir, so it is built before the constructor body changes directory and torn
    // down while the temporary tree still exists.
    CurrentDirectoryGuard m_cwd;
};

// Null when no configuration element is kept, which the tables write as QString(). Otherwise it is
// the element's name attribute, such as Bar from <plugin driver="bar" name="Bar">.
QString elementName(const TUlkPluginLibrary &library)
{
    return library.configElement() ? library.configElement()->attribute(QStringLiteral("name"))
                                   : QString();
}

} // namespace

class tst_PluginLibrary : public QObject
{
    Q_OBJECT

private slots:
    void descriptionChoosesLibrary_data();
    void descriptionChoosesLibrary();
    void loadThroughDescription();
    void entryFunctionRegistersPlugins();
    void libraryWithoutEntry_data();
    void libraryWithoutEntry();
    void untrustedDescriptionPassedOver_data();
    void untrustedDescriptionPassedOver();
    void pathDriverRefused_data();
    void pathDriverRefused();
    void checkedLibraryPath_data();
    void checkedLibraryPath();
};

// Each row states what one entry resolves to. The name is descriptionFile::libraryName,
// translations lists the catalogue names tried, and element is the kept element's name. With a
// driver, configured is true only where a file named after the driver lies in the working
// directory; the name, translations and element come from the description either way.
void tst_PluginLibrary::descriptionChoosesLibrary_data()
{
    QTest::addColumn<QString>("entry");
    // Where kvw_foo.xml lies: nowhere, "work" or "search".
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<bool>("driverInWorkingDirectory");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("descriptionFile");
    QTest::addColumn<QString>("libraryName");
    QTest::addColumn<QStringList>("translations");
    QTest::addColumn<QString>("element");

    const QByteArray withDriver = "<plugin driver=\"bar\" name=\"Bar\"><x/></plugin>";
    // No description anywhere: the name still carries the description file the entry would have
    // used, kvw_foo.xml::foo.
    QTest::newRow("plugin name without description")
        << "foo"
        << "" << QByteArray() << false << false << "kvw_foo.xml"
        << "foo" << QStringList { "foo" } << QString();
    // Without a driver the library stays foo, but the element is kept and readConfig answers true.
    QTest::newRow("description without driver")
        << "foo"
        << "search" << QByteArray("<plugin name=\"Foo\"/>") << false << true << "kvw_foo.xml"
        << "foo" << QStringList { "foo" } << "Foo";
    // The description in the working directory is used. Its driver bar becomes kvw_bar, and
    // translations are tried for the description and the driver in that order.
    QTest::newRow("description with driver in the working directory")
        << "foo"
        << "work" << withDriver << false << false << "kvw_foo.xml"
        << "kvw_bar" << QStringList { "kvw_foo", "kvw_bar" } << "Bar";
    QTest::newRow("driver file in the working directory")
        << "foo"
        << "search" << withDriver << true << true << "kvw_foo.xml"
        << "kvw_bar" << QStringList { "kvw_foo", "kvw_bar" } << "Bar";
    // An absolute library path bypasses descriptions: kvw_foo.xml in search is ignored, the
    // description part is empty, and the only translation is the file's base name, libkvw_foo.
    QTest::newRow("library path") << "{search}/libkvw_foo.so"
                                  << "search" << withDriver << false << false << QString()
                                  << "{search}/libkvw_foo.so" << QStringList { "libkvw_foo" }
                                  << QString();
    // A description named by its path is read directly, and that path becomes the description part
    // of the name.
    QTest::newRow("description path")
        << "{search}/kvw_foo.xml"
        << "search" << withDriver << false << false << "{search}/kvw_foo.xml"
        << "kvw_bar" << QStringList { "kvw_foo", "kvw_bar" } << "Bar";
    // Only a lower-case .xml extension marks a description, so kvw_foo.XML is treated as a library
    // path with the translation kvw_foo.
    QTest::newRow("extension in capitals")
        << "{search}/kvw_foo.XML"
        << "search" << withDriver << false << false << QString() << "{search}/kvw_foo.XML"
        << QStringList { "kvw_foo" } << QString();
    // A document element other than plugin, or XML that does not parse as in the next row, leaves
    // the entry as the plain name foo with no element.
    QTest::newRow("another document element")
        << "foo"
        << "search" << QByteArray("<other driver=\"bar\"/>") << false << false << "kvw_foo.xml"
        << "foo" << QStringList { "foo" } << QString();
    QTest::newRow("description cut short")
        << "foo"
        << "search" << QByteArray("<plugin driver=\"bar\" name=\"Bar\">") << false << false
        << "kvw_foo.xml"
        << "foo" << QStringList { "foo" } << QString();
}

void tst_PluginLibrary::descriptionChoosesLibrary()
{
    QFETCH(QString, entry);
    QFETCH(QString, where);
    QFETCH(QByteArray, description);
    QFETCH(bool, driverInWorkingDirectory);
    QFETCH(bool, configured);
    QFETCH(QString, descriptionFile);
    QFETCH(QString, libraryName);
    QFETCH(QStringList, translations);
    QFETCH(QString, element);

    // Kept to the end of the test, because the working directory and the files it made are what
    // readConfig looks at.
    const DescriptionFixture fixture;
    if (!where.isEmpty())
        QVERIFY(writeFile(fixture.path(where + "/kvw_foo.xml"), description));
    if (driverInWorkingDirectory)
        QVERIFY(writeFile(fixture.path("work/kvw_bar"), "not a library"));

    TUlkPluginLibrary library(fixture.expand(entry));
    library.setSearchPaths(fixture.searchPaths());
    QCOMPARE(library.readConfig(), configured);
    // The expected values need the run-time path as well, so they are expanded the same way as the
    // entry.
    descriptionFile = fixture.expand(descriptionFile);
    libraryName = fixture.expand(libraryName);
    QCOMPARE(library.name(), descriptionFile + "::" + libraryName);
    QCOMPARE(library.translations(), translations);
    QCOMPARE(elementName(library), element);
    // readConfig only resolves names: nothing is loaded and no file name is chosen.
    QCOMPARE(library.fileName(), QString());
    QVERIFY(!library.isLoaded());
}

void tst_PluginLibrary::loadThroughDescription()
{
    const DescriptionFixture fixture;
    QVERIFY(writeFile(fixture.path("search/kvw_described.xml"),
        "<plugin driver=\"driven\" name=\"Described\"/>"));
    // The expected log names every search path tried, beginning with the one that does not exist.
    const QString missing = fixture.searchPaths().first();
    const QString search = fixture.searchDirectory();

    const LogCapture log;
    TUlkPluginLibrary library(QStringLiteral("described"));
    library.setSearchPaths(fixture.searchPaths());
    // The driver is found by the system's loader, not in the working directory.
    QVERIFY(library.load());
    QVERIFY(library.isLoaded());
    QCOMPARE(library.name(), QStringLiteral("kvw_described.xml::kvw_driven"));
    // The exact log shows the order: the description is looked for in each search path and found
    // in search. The driver name kvw_driven is then formatted with %1 and handed to the loader as
    // a bare name.
    QCOMPARE(log.lines(),
        QStringList({
            "New Library: described",
            "setting config name kvw_described.xml",
            "  looking for a configuration at: " + missing + "/kvw_described.xml",
            "  looking for a configuration at: " + search + "/kvw_described.xml",
            "  Found a configuration at: " + search + "/kvw_described.xml",
            "Search Path:" + missing + ";" + search,
            "Looking for : kvw_driven",
            " reformating: kvw_driven with %1",
            " to get: kvw_driven",
            "loading lib:kvw_driven",
        }));

    TUlkPluginManager manager;
    // Its answer is false although it registers a plugin.
    QVERIFY(!library.init(&manager));
    QVERIFY(manager.findPlugin(QStringLiteral("Described")));
    // The last log line reports the plugin configured from the description's element.
    QCOMPARE(log.lines().last(), QStringLiteral("kvw_driven initialised configured as Described"));
}

void tst_PluginLibrary::entryFunctionRegistersPlugins()
{
    QTemporaryDir dir;
    const QString path = placeLibrary(QStringLiteral("tasks"), dir.path());
    QVERIFY(!path.isEmpty());

    const LogCapture log;
    TUlkPluginManager manager;
    // Created with new so that deleting it is a step of the test, checked against the loader
    // afterwards.
    auto *library = new TUlkPluginLibrary(path);
    QVERIFY(library->load());
    QCOMPARE(library->fileName(), path);
    // A library named by its path has an empty description part, so its name is :: followed by the
    // path.
    QCOMPARE(library->name(), "::" + path);
    QVERIFY(library->init(&manager));
    QVERIFY(library->entryCalled());
    TUlkPlugin *plugin = manager.findPlugin(QStringLiteral("Tasks"));
    QVERIFY(plugin);
    QVERIFY(plugin->findAction(QStringLiteral("Greet")));
    QCOMPARE(log.lines().last(), QStringLiteral("kvw_tasks initialised without configuration"));

    // The plugin's code must outlive the plugin: no way of unloading is left.
    QVERIFY(!library->unload());
    delete library;
    // The deletion comes after the refused unload, and the library stays mapped in the process.
    QVERIFY(isLoaded(path));
}

void tst_PluginLibrary::libraryWithoutEntry_data()
{
    // unload calls unload itself, delete relies on the destructor with the autoUnload that load
    // switched on, and keep turns autoUnload off first. Only keep leaves the library mapped.
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("staysLoaded");

    QTest::newRow("unloaded") << "unload" << false;
    QTest::newRow("deleted") << "delete" << false;
    QTest::newRow("deleted without auto-unload") << "keep" << true;
}

void tst_PluginLibrary::libraryWithoutEntry()
{
    QFETCH(QString, ending);
    QFETCH(bool, staysLoaded);

    QTemporaryDir dir;
    const QString path = placeLibrary(QStringLiteral("noentry"), dir.path());
    QVERIFY(!path.isEmpty());
    TUlkPluginManager manager;
    auto library = std::make_unique<TUlkPluginLibrary>(path);
    // autoUnload stays off until a successful load switches it on.
    QVERIFY(!library->autoUnload());
    QVERIFY(library->load());
    QVERIFY(library->autoUnload());
    // Without an entry function init answers false and entryCalled stays false, yet the library
    // stays loaded until the row ends it.
    QVERIFY(!library->init(&manager));
    QVERIFY(!library->entryCalled());
    QVERIFY(isLoaded(path));

    if (ending == "unload")
        QVERIFY(library->unload());
    if (ending == "keep")
        library->setAutoUnload(false);
    library.reset();
    QCOMPARE(isLoaded(path), staysLoaded);
}

void tst_PluginLibrary::untrustedDescriptionPassedOver_data()
{
    // Each row spoils one copy and expects readConfig to take the trusted copy in search instead,
    // with exactly one ERROR line. When the entry is the untrusted file's own path, that file is
    // read and nothing is refused.
    QTest::addColumn<QString>("entry");
    // The untrusted copy lies in "work", the working directory, or in
    // "first", the first search path; a trusted one follows in the second.
    QTest::addColumn<QString>("place");
    // What makes it untrusted (see spoil).
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("element");
    // The refusal's log line; {dir} is the untrusted copy's directory.
    QTest::addColumn<QString>("refusal");

    QTest::newRow("file of another user")
        << "foo"
        << "first"
        << "file"
        << "Second"
        << "{dir}/kvw_foo.xml: the file {dir}/kvw_foo.xml is owned by uid 65534, not by root";
    QTest::newRow("directory of another user")
        << "foo"
        << "first"
        << "directory"
        << "Second"
        << "{dir}/kvw_foo.xml: its directory {dir} is owned by uid 65534, not by root";
    QTest::newRow("file writable by group")
        << "foo"
        << "first"
        << "file+g"
        << "Second"
        << "{dir}/kvw_foo.xml: the file {dir}/kvw_foo.xml is writable by group or others";
    QTest::newRow("directory writable by others")
        << "foo"
        << "first"
        << "directory+o"
        << "Second"
        << "{dir}/kvw_foo.xml: its directory {dir} is writable by group or others";
    QTest::newRow("second hard link")
        << "foo"
        << "first"
        << "link"
        << "Second"
        << "{dir}/kvw_foo.xml: the file {dir}/kvw_foo.xml has 2 links";
    // The copy in the working directory is refused under its relative name, kvw_foo.xml, because
    // it is found there without a search path.
    QTest::newRow("working directory of another user")
        << "foo"
        << "work"
        << "directory"
        << "Second"
        << "kvw_foo.xml: its directory {dir} is owned by uid 65534, not by root";
    // With the path as the entry, the spoiled directory is not held against the file, so element
    // is First.
    QTest::newRow("named by the caller") << "{dir}/kvw_foo.xml"
                                         << "first"
                                         << "directory"
                                         << "First" << QString();
}

void tst_PluginLibrary::untrustedDescriptionPassedOver()
{
    ULK_REQUIRE_ROOT("only root refuses plugin files");
    QFETCH(QString, entry);
    QFETCH(QString, place);
    QFETCH(QString, fault);
    QFETCH(QString, element);
    QFETCH(QString, refusal);

    const DescriptionFixture fixture;
    const QString untrusted = fixture.path(place);
    const QString file = untrusted + "/kvw_foo.xml";
    QVERIFY(writeFile(file, "<plugin name=\"First\"/>"));
    QVERIFY(writeFile(fixture.searchDirectory() + "/kvw_foo.xml", "<plugin name=\"Second\"/>"));
    // spoil makes the first copy untrusted in the way fault names, for example by giving the file
    // or its directory to another user or by adding a hard link.
    QVERIFY(spoil(fault, file, untrusted));

    const LogCapture log;
    TUlkPluginLibrary library(entry.replace("{dir}", untrusted));
    // The first search path is the place directory only in the first rows. In the work row it does
    // not exist, and the copy is reached through the working directory.
    library.setSearchPaths({ fixture.path("first"), fixture.searchDirectory() });
    // readConfig answers true in every row, because a usable description is found either way.
    QVERIFY(library.readConfig());
    QCOMPARE(elementName(library), element);
    const QStringList refusals = log.lines().filter(QStringLiteral("ERROR"));
    if (refusal.isNull())
        QCOMPARE(refusals, QStringList());
    else
        QCOMPARE(refusals,
            QStringList { "ERROR Refusing plugin file " + refusal.replace("{dir}", untrusted) });
}

void tst_PluginLibrary::pathDriverRefused_data()
{
    // A driver that holds a slash, or two dots anywhere as in evil..so, is taken for a path.
    QTest::addColumn<QString>("driver");

    QTest::newRow("parent directory") << "../../tmp/evil";
    QTest::newRow("subdirectory") << "sub/evil";
    QTest::newRow("dots inside") << "evil..so";
}

void tst_PluginLibrary::pathDriverRefused()
{
    ULK_REQUIRE_ROOT("only root refuses drivers");
    QFETCH(QString, driver);

    const DescriptionFixture fixture;
    const QString file = fixture.searchDirectory() + "/kvw_foo.xml";
    QVERIFY(writeFile(file, "<plugin driver=\"" + driver.toUtf8() + "\" name=\"Foo\"/>"));

    const LogCapture log;
    TUlkPluginLibrary library(QStringLiteral("foo"));
    library.setSearchPaths(fixture.searchPaths());
    // The refusal drops the whole description: readConfig answers false, the name falls back to
    // foo under the description file, and no element is kept.
    QVERIFY(!library.readConfig());
    QCOMPARE(library.name(), QStringLiteral("kvw_foo.xml::foo"));
    QCOMPARE(library.translations(), QStringList { "foo" });
    QVERIFY(!library.configElement());
    QCOMPARE(log.lines().filter(QStringLiteral("ERROR")),
        QStringList { "ERROR Refusing plugin description " + file + ": its driver " + driver
            + " is a path, not a library name" });
}

// The ancestor rows spoil outer, the directory above plugins. An ancestor writable by others is
// refused unless its sticky bit is set. When trust is not required, a file with two links still
// loads.
void tst_PluginLibrary::checkedLibraryPath_data()
{
    // What makes the library at outer/plugins untrusted (see spoil).
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("trustRequired");
    // The refusal's reason; {dir} is the library's directory, {outer} the
    // one above it. Null: the library loads.
    QTest::addColumn<QString>("refusal");

    QTest::newRow("trusted") << "" << true << QString();
    QTest::newRow("file of another user")
        << "file" << true << "the file {dir}/libkvw_tasks.so is owned by uid 65534, not by root";
    QTest::newRow("second hard link")
        << "link" << true << "the file {dir}/libkvw_tasks.so has 2 links";
    QTest::newRow("directory writable by group")
        << "directory+g" << true << "its directory {dir} is writable by group or others";
    QTest::newRow("ancestor writable by others")
        << "ancestor+o" << true << "the directory {outer} is writable by group or others";
    QTest::newRow("ancestor of another user")
        << "ancestor" << true << "the directory {outer} is owned by uid 65534, not by root";
    QTest::newRow("sticky ancestor") << "ancestor+t" << true << QString();
    QTest::newRow("named by the caller") << "link" << false << QString();
}

// A path that must be trusted is loaded through the descriptor that passed
// the checks.
void tst_PluginLibrary::checkedLibraryPath()
{
    ULK_REQUIRE_ROOT("only root refuses plugin files");
    QFETCH(QString, fault);
    QFETCH(bool, trustRequired);
    QFETCH(QString, refusal);

    const DescriptionFixture fixture;
    const QString outer = fixture.path(QStringLiteral("outer"));
    const QString directory = outer + "/plugins";
    const QString path = placeLibrary(QStringLiteral("tasks"), directory);
    QVERIFY(!path.isEmpty());
    QVERIFY(spoil(fault, path, directory));

    const LogCapture log;
    TUlkPluginLibrary library(path);
    // When trust is not required, as in the last row, the checks are skipped and the path is
    // handed over as it is.
    library.setTrustRequired(trustRequired);
    QCOMPARE(library.load(), refusal.isNull());
    // isLoaded asks the process itself, so a refused library is shown never to have reached the
    // loader.
    QCOMPARE(isLoaded(path), refusal.isNull());
    const QStringList refusals = log.lines().filter(QStringLiteral("ERROR"));
    if (!refusal.isNull()) {
        QCOMPARE(refusals,
            QStringList { "ERROR Refusing plugin file " + path + ": "
                + refusal.replace("{dir}", directory).replace("{outer}", outer) });
        return;
    }
    QCOMPARE(refusals, QStringList());
    QCOMPARE(library.name(), "::" + path);
    if (trustRequired) {
        // Trusted loading goes through an open descriptor under /proc/self/fd, which still
        // resolves to the checked path. Without the requirement the plain path is used.
        QVERIFY(library.fileName().startsWith(QStringLiteral("/proc/self/fd/")));
        QCOMPARE(QFileInfo(library.fileName()).canonicalFilePath(), path);
    } else {
        QCOMPARE(library.fileName(), path);
    }
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_PluginLibrary, QApplication)
#include "tst_pluginlibrary.moc"
