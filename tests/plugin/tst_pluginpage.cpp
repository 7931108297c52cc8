/*
 * Tests pages inside a scripted wizard. The cases cover parsing the next-pages text into a list
 * and a pending request, side-bar image lookup through plugin values, and title placeholder
 * expansion. They also cover parameter paths, a page with no action, ids given on first use,
 * progress calls forwarded to the manager with optional deferred slot calls, cancel, and hosting
 * in a frame.
 */
#include "../foundation/privatesettings.h"
#include "scriptedplugin.h"
#include "ulkframe.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

class tst_PluginPage : public QObject
{
    Q_OBJECT

private slots:
    void nextPages_data();
    void nextPages();
    void sideBarImageName();
    void title();
    void paths();
    void pageWithoutAction();
    void idsInOrderOfFirstUse();
    void progressReachesManager();
    void deferredSlotRunsLater();
    void defaultCancelShutsDown();
    void buildHostsThePageInItsFrame();
};

// The text column is passed as the page's next-pages argument, or a null pointer when isNull is
// set.
void tst_PluginPage::nextPages_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("one") << QByteArray("StpUnpackPage") << false
                         << QStringList { QStringLiteral("StpUnpackPage") };
    QTest::newRow("null") << QByteArray() << true << QStringList();
    QTest::newRow("empty") << QByteArray("") << false << QStringList();
    // Empty parts between and after semicolons are dropped, while blanks inside a part are kept.
    QTest::newRow("empty parts") << QByteArray("a;;b;") << false
                                 << QStringList { QStringLiteral("a"), QStringLiteral("b") };
    QTest::newRow("blank kept") << QByteArray("a; b") << false
                                << QStringList { QStringLiteral("a"), QStringLiteral(" b") };
}

void tst_PluginPage::nextPages()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, isNull);
    QFETCH(QStringList, expected);

    ScriptedWizard wizard;
    auto *page = new TUlkPluginPage(
        wizard.action, QStringLiteral("Page"), QString(), isNull ? nullptr : text.constData());
    wizard.action->addPage(page);

    QCOMPARE(page->nextPages(), expected);
    QCOMPARE(page->hasNextPages(), !expected.isEmpty());
    // requestPages makes one pending request that holds all the names, with the page as requester
    // and no server yet; with no names it makes none.
    page->requestPages();
    const QList<const SUlkPluginPageRequest *> pending = wizard.action->pendingRequests();
    if (expected.isEmpty()) {
        QVERIFY(pending.isEmpty());
        return;
    }
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending.first()->pages, expected);
    QCOMPARE(pending.first()->requester, page);
    QCOMPARE(pending.first()->servedBy, nullptr);
}

void tst_PluginPage::sideBarImageName()
{
    ScriptedWizard wizard;
    ScriptedPage *page = wizard.action->addScriptedPage(QStringLiteral("Page"), nullptr);
    QVERIFY(page->imageName().isNull());

    // The image name is a key looked up in the plugin's values. An unknown key gives null, while
    // imageName still returns the key.
    wizard.plugin->setValue(QStringLiteral("side"), QStringLiteral("side_picture.png"));
    page->setImageName(QStringLiteral("side"));
    QCOMPARE(page->sideBarImageName(), QStringLiteral("side_picture.png"));

    page->setImageName(QStringLiteral("missing"));
    QVERIFY(page->sideBarImageName().isNull());
    QCOMPARE(page->imageName(), QStringLiteral("missing"));
}

void tst_PluginPage::title()
{
    ScriptedWizard wizard;
    wizard.plugin->setString(QStringLiteral("product"), QStringLiteral("Kivrel  Tools"), false);
    auto *page = new TUlkPluginPage(wizard.action, QStringLiteral("Page"),
        QStringLiteral("  Install  {product}\n {version} now "), nullptr);
    // Runs of whitespace, the newline included, collapse to single spaces and the ends are
    // trimmed. {product} is filled from the plugin, and the unknown {version} stays as written.
    QCOMPARE(page->title(), QStringLiteral("Install Kivrel Tools {version} now"));

    // The page's own values are not asked: names come from the plugin.
    page->setString(QStringLiteral("version"), QStringLiteral("2"), false);
    QCOMPARE(page->title(), QStringLiteral("Install Kivrel Tools {version} now"));
    // A value set on the manager does fill {version}.
    wizard.manager.setString(QStringLiteral("version"), QStringLiteral("3"), false);
    QCOMPARE(page->title(), QStringLiteral("Install Kivrel Tools 3 now"));

    page->setTitle(QString());
    QVERIFY(page->title().isEmpty());
    page->setText(QStringLiteral("text"));
    QCOMPARE(page->text(), QStringLiteral("text"));
}

void tst_PluginPage::paths()
{
    TUlkPluginManager manager;
    auto *plugin = new TUlkPlugin(&manager, nullptr, "Setup");
    auto *action = new ScriptedAction(plugin, QStringLiteral("SetupInstallAction"));
    ScriptedPage *page = action->addScriptedPage(QStringLiteral("StpTmpPathPage"), nullptr);
    ScriptedPage *unnamed = action->addScriptedPage(QString(), nullptr);

    // paramName joins the plugin, action and page names under the root shown; a page without a
    // name is called unnamed.
    QCOMPARE(page->paramName(), QStringLiteral("/qvkvw/Setup/SetupInstallAction/StpTmpPathPage"));
    QCOMPARE(unnamed->paramName(), QStringLiteral("/qvkvw/Setup/SetupInstallAction/unnamed"));
    QCOMPARE(page->manager(), &manager);
    QCOMPARE(page->plugin(), plugin);
    QCOMPARE(page->action(), action);
    QCOMPARE(page->parent(), action);
}

// The home page has no action: nothing it is asked for may reach one.
void tst_PluginPage::pageWithoutAction()
{
    TUlkPluginPage page(nullptr, QString(), QStringLiteral("Welcome"), "Next");
    page.setImageName(QStringLiteral("raw.png"));

    // With no parent, paramName is just unnamed, and the image name is returned as set rather than
    // looked up.
    QCOMPARE(page.paramName(), QStringLiteral("unnamed"));
    QCOMPARE(page.manager(), nullptr);
    QCOMPARE(page.plugin(), nullptr);
    QCOMPARE(page.sideBarImageName(), QStringLiteral("raw.png"));
    QCOMPARE(page.title(), QStringLiteral("Welcome"));
    // Each of these calls must return quietly, since there is no action or manager for it to
    // reach.
    page.requestPages();
    page.dropRequests();
    page.progressBegin();
    page.progressEnd();
    page.progressMessage(QStringLiteral("message"));
    page.cancel();
}

void tst_PluginPage::idsInOrderOfFirstUse()
{
    ScriptedWizard wizard;
    ScriptedPage *first = wizard.action->addScriptedPage(QStringLiteral("First"), nullptr);
    ScriptedPage *second = wizard.action->addScriptedPage(QStringLiteral("Second"), nullptr);

    // Ids are given on the first call to id(), so Second, asked first, gets the smaller one. A
    // repeated call returns the same id, and setId overrides it.
    const int secondId = second->id();
    const int firstId = first->id();
    QVERIFY(secondId > 0);
    QVERIFY(firstId > secondId);
    QCOMPARE(second->id(), secondId);

    first->setId(secondId + 100);
    QCOMPARE(first->id(), secondId + 100);
}

void tst_PluginPage::progressReachesManager()
{
    ScriptedWizard wizard;
    ScriptedPage *page = wizard.action->addScriptedPage(QStringLiteral("Page"), nullptr);
    QSignalSpy begin(&wizard.manager, &TUlkPluginManager::progBegin);
    QSignalSpy end(&wizard.manager, &TUlkPluginManager::progEnd);
    QSignalSpy message(&wizard.manager, &TUlkPluginManager::progMessage);
    QSignalSpy range(&wizard.manager, &TUlkPluginManager::progRange);
    QSignalSpy update(&wizard.manager, &TUlkPluginManager::progUpdate);

    // Each progress call reaches its manager signal with its arguments. Without a slot name
    // nothing is queued, so worked stays 0 after a short wait.
    page->progressBegin();
    page->progressMessage(QStringLiteral("Copying files..."));
    page->progressRange(0, 12);
    page->progressUpdate(7);
    page->progressEnd();

    QCOMPARE(begin.size(), 1);
    QCOMPARE(end.size(), 1);
    QCOMPARE(message.value(0), QVariantList { QStringLiteral("Copying files...") });
    QCOMPARE(range.value(0), (QVariantList { 0, 12 }));
    QCOMPARE(update.value(0), QVariantList { 7 });
    QTest::qWait(20);
    QCOMPARE(page->worked, 0);
}

void tst_PluginPage::deferredSlotRunsLater()
{
    ScriptedWizard wizard;
    ScriptedPage *page = wizard.action->addScriptedPage(QStringLiteral("Page"), nullptr);
    QSignalSpy begin(&wizard.manager, &TUlkPluginManager::progBegin);
    QSignalSpy end(&wizard.manager, &TUlkPluginManager::progEnd);

    // With a slot name, the manager signal is emitted at once, but work() runs only later from the
    // event loop, both at begin and at end.
    page->progressBegin("1work()");
    QCOMPARE(begin.size(), 1);
    QCOMPARE(page->worked, 0);
    QTRY_COMPARE(page->worked, 1);

    page->progressEnd("1work()");
    QCOMPARE(end.size(), 1);
    QCOMPARE(page->worked, 1);
    QTRY_COMPARE(page->worked, 2);
}

void tst_PluginPage::defaultCancelShutsDown()
{
    ScriptedWizard wizard;
    auto *page = new TUlkPluginPage(wizard.action, QStringLiteral("Page"), QString(), nullptr);
    QSignalSpy shutdown(&wizard.manager, &TUlkPluginManager::shutdown);
    // A plain page's cancel emits the manager's shutdown signal once.
    page->cancel();
    QCOMPARE(shutdown.size(), 1);
}

void tst_PluginPage::buildHostsThePageInItsFrame()
{
    ScriptedWizard wizard;
    ScriptedPage *page = wizard.action->addScriptedPage(QStringLiteral("Page"), nullptr);
    auto *frame = new TUlkFrame;
    // build links page and frame both ways; after the frame is deleted, the page's frame() no
    // longer returns it.
    QVERIFY(page->build(frame));
    QCOMPARE(frame->page(), page);
    QCOMPARE(page->frame(), frame);
    delete frame;
    QVERIFY(!page->frame());
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_PluginPage, QApplication)
#include "tst_pluginpage.moc"
