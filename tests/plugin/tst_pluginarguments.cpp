// Plain arguments are kept for the whole process, so they have a test
// program of their own.

#include "../foundation/logcapture.h"
#include "../foundation/privatesettings.h"
#include "pluginfixture.h"
#include "ulkcommandline.h"
#include "ulkpluginmanager.h"

#include <QApplication>
#include <QTest>

using namespace PluginFixture;

// Checks that plain command-line arguments, held by a TUlkCommandLine for the whole test, replace
// the directory scan. The manager lists them without looking in the search paths and keeps one
// copy of a repeated path. It loads the library they name even from a directory given to another
// user, and it never loads the scanned twin.
class tst_PluginArguments : public QObject
{
    Q_OBJECT

private slots:
    void argumentsReplaceTheScan();
};

// Named by the operator, a library loads from wherever it lies.
void tst_PluginArguments::argumentsReplaceTheScan()
{
    LoadingFixture fixture;
    QVERIFY(!placeLibrary("twin", fixture.path("scanned")).isEmpty());
    fixture.search({ "scanned" });
    const QString chosen = placeLibrary("tasks", fixture.path("chosen"));
    QVERIFY(!chosen.isEmpty());
    // Run as root, the chosen directory belongs to another user, yet no ERROR line may follow.
    if (runningAsRoot())
        QVERIFY(giveToOtherUser(fixture.path("chosen")));
    // The same path twice and a name that no file carries: the list keeps one entry of each.
    const TUlkCommandLine commandLine({ chosen, chosen, "nosuch" });
    TUlkPluginManager manager;
    manager.buildPluginPaths();

    const LogCapture log;
    QStringList list { "given" };
    // The given list is replaced by the arguments, and the answer is its new size.
    QCOMPARE(manager.buildPluginList(list), 2);
    QCOMPARE(list, QStringList({ chosen, "nosuch" }));
    QCOMPARE(log.lines().filter("Looking for plugins"), QStringList());

    // The bare name fails in the loader, and only the chosen path gets a key.
    fixture.expectFailure("nosuch");
    manager.loadPlugins();
    QCOMPARE(manager.libraries().keys(), QStringList { "::" + chosen });
    QVERIFY(manager.findPlugin("Tasks"));
    QCOMPARE(log.lines().filter("initialised"),
        QStringList { "kvw_tasks initialised without configuration" });
    QCOMPARE(log.lines().filter("ERROR"), QStringList());
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_PluginArguments, QApplication)
#include "tst_pluginarguments.moc"
