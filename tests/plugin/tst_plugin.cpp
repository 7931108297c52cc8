/*
 * Tests TUlkPlugin alone and with its manager. It checks the parameter path and parents, the value
 * store, and the action list. It checks how a dotted path is split into an action and a rest, and
 * how jump routes to a page. It also checks how the manager treats a second plugin under a taken
 * name and a plugin that is being destroyed. Each test builds a local TUlkPluginManager and
 * creates plugins with it as parent. Actions are ScriptedActions, which add themselves to their
 * plugin and record every path handed to their jump.
 */
#include "../foundation/privatesettings.h"
#include "scriptedplugin.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

class tst_Plugin : public QObject
{
    Q_OBJECT

private slots:
    void identity();
    void values();
    void actions();
    void findActionInPath_data();
    void findActionInPath();
    void jump_data();
    void jump();
    void duplicateNameIsRefused();
    void destroyingLeavesManagerFirst();
};

void tst_Plugin::identity()
{
    TUlkPluginManager manager;
    auto *setup = new TUlkPlugin(&manager, nullptr, "Setup");
    auto *unnamed = new TUlkPlugin(&manager, nullptr, nullptr);

    QCOMPARE(setup->paramName(), QStringLiteral("/qvkvw/Setup"));
    // A null name gives the segment "unnamed" in the parameter path.
    QCOMPARE(unnamed->paramName(), QStringLiteral("/qvkvw/unnamed"));
    QCOMPARE(setup->manager(), &manager);
    QCOMPARE(setup->parent(), &manager);
    QCOMPARE(setup->library(), nullptr);
    QVERIFY(setup->statusMessage().isNull());
    // The plugins are listed in creation order, and the unnamed one is registered as well.
    QCOMPARE(manager.plugins(), (QList<TUlkPlugin *> { setup, unnamed }));
}

void tst_Plugin::values()
{
    TUlkPluginManager manager;
    auto *plugin = new TUlkPlugin(&manager, nullptr, "P");

    QVERIFY(plugin->value(QStringLiteral("product")).isNull());
    // An empty but non-null value is stored and read back as non-null, unlike a key that was never
    // set.
    plugin->setValue(QStringLiteral("product"), QString::fromUtf8(""));
    QVERIFY(plugin->value(QStringLiteral("product")).isEmpty());
    QVERIFY(!plugin->value(QStringLiteral("product")).isNull());
    plugin->setValue(QStringLiteral("product"), QStringLiteral("Kivrel"));
    QCOMPARE(plugin->value(QStringLiteral("product")), QStringLiteral("Kivrel"));
}

void tst_Plugin::actions()
{
    TUlkPluginManager manager;
    auto *plugin = new TUlkPlugin(&manager, nullptr, "P");
    auto *first = new ScriptedAction(plugin, QStringLiteral("Same"));
    auto *second = new ScriptedAction(plugin, QStringLiteral("Same"));

    // The ScriptedAction constructor already added first, so this second add creates no duplicate
    // entry.
    plugin->addAction(first);
    QCOMPARE(plugin->actions(), (QList<TUlkPluginAction *> { first, second }));
    // findAction matches names case-sensitively and returns the first match.
    QCOMPARE(plugin->findAction(QStringLiteral("Same")), first);
    QCOMPARE(plugin->findAction(QStringLiteral("same")), nullptr);

    // removeAction reports whether the action was listed, so a second removal of the same action
    // returns false.
    QVERIFY(plugin->removeAction(first));
    QVERIFY(!plugin->removeAction(first));
    QCOMPARE(plugin->findAction(QStringLiteral("Same")), second);
    // No longer listed, so the plugin does not delete it.
    delete first;
}

void tst_Plugin::findActionInPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("rest");

    // findActionInPath takes the path by reference. On a match it strips the action name and every
    // dot after it, so "Act..One.Two" leaves "One.Two". On failure the path stays unchanged.
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("dots only") << QStringLiteral("..") << false << QStringLiteral("..");
    QTest::newRow("unknown") << QStringLiteral("Nope.Page") << false << QStringLiteral("Nope.Page");
    QTest::newRow("action only") << QStringLiteral("Act") << true << QString();
    QTest::newRow("pages") << QStringLiteral("Act..One.Two") << true << QStringLiteral("One.Two");
}

void tst_Plugin::findActionInPath()
{
    QFETCH(QString, path);
    QFETCH(bool, found);
    QFETCH(QString, rest);

    TUlkPluginManager manager;
    auto *plugin = new TUlkPlugin(&manager, nullptr, "P");
    auto *action = new ScriptedAction(plugin, QStringLiteral("Act"));

    // The path is changed in place, which is why it is compared with rest afterwards.
    QCOMPARE(plugin->findActionInPath(path), found ? action : nullptr);
    QCOMPARE(path, rest);
}

void tst_Plugin::jump_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("jumps");

    // Empty, ".", and an unknown action never reach the action's jump. "Act" passes an empty rest
    // and moves nowhere. An unknown page is passed on but also moves nowhere. Only "Act.Page"
    // makes Page current.
    QTest::newRow("empty") << QString() << false << QStringList();
    QTest::newRow("dot") << QStringLiteral(".") << false << QStringList();
    QTest::newRow("unknown action") << QStringLiteral("Nope.Page") << false << QStringList();
    QTest::newRow("action only") << QStringLiteral("Act") << false << QStringList { QString() };
    QTest::newRow("unknown page") << QStringLiteral("Act.Nope") << false
                                  << QStringList { QStringLiteral("Nope") };
    QTest::newRow("page") << QStringLiteral("Act.Page") << true
                          << QStringList { QStringLiteral("Page") };
}

void tst_Plugin::jump()
{
    QFETCH(QString, path);
    QFETCH(bool, moved);
    QFETCH(QStringList, jumps);

    TUlkPluginManager manager;
    auto *plugin = new TUlkPlugin(&manager, nullptr, "P");
    auto *action = new ScriptedAction(plugin, QStringLiteral("Act"));
    ScriptedPage *page = action->addScriptedPage(QStringLiteral("Page"), nullptr);
    // The action is made current first, so that a successful jump leaves a current page to
    // compare.
    QVERIFY(manager.selectAction(action));

    QCOMPARE(plugin->jump(path), moved);
    QCOMPARE(action->jumps, jumps);
    QCOMPARE(manager.currentPage(), moved ? page : nullptr);
}

void tst_Plugin::duplicateNameIsRefused()
{
    // The QPointer turns null once the refused plugin is deleted, which is checked after the
    // manager's scope has closed.
    QPointer<TUlkPlugin> refused;
    {
        TUlkPluginManager manager;
        auto *first = new TUlkPlugin(&manager, nullptr, "P");
        auto *firstAction = new ScriptedAction(first, QStringLiteral("Act"));
        ScriptedPage *firstPage = firstAction->addScriptedPage(QStringLiteral("Page"), nullptr);
        // Creating a second plugin named P does not throw or fail. The manager keeps only the
        // first one registered and leaves this one as an unlisted child.
        refused = new TUlkPlugin(&manager, nullptr, "P");
        auto *refusedAction = new ScriptedAction(refused, QStringLiteral("Act"));
        refusedAction->addScriptedPage(QStringLiteral("Page"), nullptr);

        QCOMPARE(manager.pluginCount(), 1);
        QCOMPARE(manager.findPlugin(QStringLiteral("P")), first);
        // Registering either plugin again fails: first is already listed and refused's name is
        // taken. Unregistering refused fails because it was never listed.
        QVERIFY(!manager.registerPlugin(first));
        QVERIFY(!manager.registerPlugin(refused));
        QVERIFY(!manager.unregisterPlugin(refused));
        QCOMPARE(refused->parent(), &manager);

        // A jump names the registered plugin, even from a task of the refused one.
        QVERIFY(manager.selectAction(refusedAction));
        // P is resolved through the registered plugin, so the jump lands on first's action and
        // page even though refusedAction is current, and refusedAction's jump is never called.
        QVERIFY(manager.jump(QStringLiteral("P.Act.Page")));
        QCOMPARE(manager.currentAction(), firstAction);
        QCOMPARE(manager.currentPage(), firstPage);
        QVERIFY(refusedAction->jumps.isEmpty());
    }
    // The refused plugin was still the manager's child, so the manager's destruction deleted it.
    QVERIFY(refused.isNull());
}

void tst_Plugin::destroyingLeavesManagerFirst()
{
    TUlkPluginManager manager;
    auto *plugin = new TUlkPlugin(&manager, nullptr, "P");
    auto *other = new TUlkPlugin(&manager, nullptr, "Q");
    auto *action = new ScriptedAction(plugin, QStringLiteral("Act"));
    bool listedWhileDying = true;
    // The lambda runs inside the action's destructor, which deleting the plugin triggers. It
    // records whether P can still be found at that moment.
    action->onDestroy = [&] {
        listedWhileDying = manager.findPlugin(QStringLiteral("P")) != nullptr
            || manager.plugins().contains(plugin);
    };

    delete plugin;
    // The plugin has left the manager's list and name lookup before its actions are destroyed.
    QVERIFY(!listedWhileDying);
    QCOMPARE(manager.plugins(), QList<TUlkPlugin *> { other });
    // The name is free again.
    auto *again = new TUlkPlugin(&manager, nullptr, "P");
    QCOMPARE(manager.findPlugin(QStringLiteral("P")), again);
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_Plugin, QApplication)
#include "tst_plugin.moc"
