/*
 * Tests how a TUlkPluginAction finds, sets and jumps between its pages, how it keeps the page
 * requests that drive the search, and its queries and category records. Pages are ScriptedPages
 * built from "name|next pages|answer" specs. Each one accepts, refuses, or refuses and hands its
 * own next pages on, and every prepare call is appended to the action's trace. A test enters the
 * wizard's action, optionally on a named page, then calls findNextPage or jump. It compares the
 * trace, the pending and served requests as "pages>servedBy" texts, and lines from LogCapture.
 * Both the order of prepare calls and the order of requests are checked exactly.
 */
#include "../foundation/logcapture.h"
#include "../foundation/privatesettings.h"
#include "scriptedplugin.h"
#include "ulkcategory.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// Pages from "name|next pages|answer" texts, the answer yes, no or hand.
void addPages(ScriptedAction *action, const QStringList &specs)
{
    // An answer text not in the map gives value()'s default, the enum's first member Accept.
    static const QMap<QString, ScriptedPage::Answer> answers {
        { QStringLiteral("yes"), ScriptedPage::Accept },
        { QStringLiteral("no"), ScriptedPage::Refuse },
        { QStringLiteral("hand"), ScriptedPage::HandOn },
    };
    for (const QString &spec : specs) {
        // Every spec needs three fields, because at(1) and at(2) are read unchecked. An empty
        // middle field passes an empty string as the next pages.
        const QStringList fields = spec.split(QLatin1Char('|'));
        action->addScriptedPage(
            fields.at(0), fields.at(1).toUtf8().constData(), answers.value(fields.at(2)));
    }
}

// The wizard with its action current and on the named page, if any.
void enter(ScriptedWizard &wizard, const QString &current)
{
    // QVERIFY in a void helper returns only from the helper on failure, so the calling test
    // carries on.
    QVERIFY(wizard.manager.selectAction(wizard.action));
    // An empty name leaves no page set, so the search starts from the action's first page.
    if (!current.isEmpty())
        wizard.action->setPage(wizard.action->findPage(current));
}

QString nameOf(const TUlkPluginPage *page)
{
    return page ? page->objectName() : QString();
}

} // namespace

class tst_PluginAction : public QObject
{
    Q_OBJECT

private slots:
    void findNextPage_data();
    void findNextPage();
    void handedOnRequestWaitsForNextSearch();
    void reopenRequests();
    void dropRequests();
    void setPageOfAnotherAction();
    void jumpToMissingPage();
    void jumpLeavesRequestForPath();
    void pages();
    void relaxAndInitialize();
    void queries();
    void category();
    void categoriesGoWithLastAction();
};

void tst_PluginAction::findNextPage_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QStringList>("trace");
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QStringList>("served");
    QTest::addColumn<QStringList>("logged");

    const QString none;
    const QString noPage = QStringLiteral("Could not find a new page");

    // With no pages nothing is prepared, and the failure message is logged.
    QTest::newRow("no pages") << QStringList() << none << none << QStringList() << QStringList()
                              << QStringList() << QStringList { noPage };
    // Without a current page only the first page is asked. F accepts, so its next page G is never
    // prepared and no request is made.
    QTest::newRow("first page") << QStringList { "F|G|yes", "G||yes" } << none << "F"
                                << QStringList { "F" } << QStringList() << QStringList()
                                << QStringList { "Action next page: F" };
    // F refuses but hands on G;H. That request is served in the same search: G refuses and is
    // logged, and H accepts, giving "G;H>H".
    QTest::newRow("first page hands on")
        << QStringList { "F|G;H|hand", "G||no", "H||yes" } << none << "H"
        << QStringList { "F", "G", "H" } << QStringList() << QStringList { "G;H>H" }
        << QStringList { "Page G will not show", "Action next page: H" };
    // A plain refusal by the first page ends the search. G is never tried, since only a handed-on
    // list would name it.
    QTest::newRow("first page refuses")
        << QStringList { "F|G|no", "G||yes" } << none << none << QStringList { "F" }
        << QStringList() << QStringList() << QStringList { noPage };
    // From C the list A;B is tried in order. A refuses and hands on X. B accepts before X is
    // reached, so C's request is served by B while "X>" stays pending.
    QTest::newRow("refuser hands on")
        << QStringList { "C|A;B|yes", "A|X|hand", "B||yes", "X||yes" } << "C"
        << "B" << QStringList { "A", "B" } << QStringList { "X>" } << QStringList { "A;B>B" }
        << QStringList { "Page A will not show", "Action next page: B" };
    // C names no next pages, so the search ends without asking A, even though A would accept.
    QTest::newRow("empty next list")
        << QStringList { "C||yes", "A||yes" } << "C" << none << QStringList() << QStringList()
        << QStringList() << QStringList { noPage };
    // A hands on B, and B accepts. C's request A and A's request B are both recorded as served by
    // B, while B is prepared only once.
    QTest::newRow("two requests served")
        << QStringList { "C|A|yes", "A|B|hand", "B||yes" } << "C"
        << "B" << QStringList { "A", "B" } << QStringList() << QStringList { "A>B", "B>B" }
        << QStringList { "Action next page: B" };
    // A and B hand each other on. Each is prepared once, so the search ends instead of looping,
    // with both refusals logged and nothing left pending or served.
    QTest::newRow("cycle of refusals")
        << QStringList { "C|A|yes", "A|B|hand", "B|A|hand" } << "C" << none
        << QStringList { "A", "B" } << QStringList() << QStringList()
        << QStringList { "Page A will not show", "Page B will not show", noPage };
    // Three parts are read as plugin, action and page, and two parts as action and page. Unknown
    // plugin Q and unknown action Nope are each logged as errors and skipped, and B in the same
    // list is served.
    QTest::newRow("missing plugin or action")
        << QStringList { "C|Q.A.X;Nope.X;B|yes", "B||yes" } << "C"
        << "B" << QStringList { "B" } << QStringList() << QStringList { "Q.A.X;Nope.X;B>B" }
        << QStringList { "ERROR Could not find plugin Q.A.X in findPage",
               "ERROR Could not find action Nope.X in findPage", "Action next page: B" };
    // "A.B" names this action's page B and "P.A.D" names page D through this plugin and action. B
    // refuses, so D serves the request.
    QTest::newRow("dotted paths") << QStringList { "C|A.B;P.A.D|yes", "B||no", "D||yes" } << "C"
                                  << "D" << QStringList { "B", "D" } << QStringList()
                                  << QStringList { "A.B;P.A.D>D" }
                                  << QStringList { "Action next page: D" };
    // A bare name that matches no page is skipped, and B in the same list is served.
    QTest::newRow("unknown name") << QStringList { "C|Nope;B|yes", "B||yes" } << "C"
                                  << "B" << QStringList { "B" } << QStringList()
                                  << QStringList { "Nope;B>B" } << QStringList();
}

void tst_PluginAction::findNextPage()
{
    QFETCH(QStringList, pages);
    QFETCH(QString, current);
    QFETCH(QString, found);
    QFETCH(QStringList, trace);
    QFETCH(QStringList, pending);
    QFETCH(QStringList, served);
    QFETCH(QStringList, logged);

    ScriptedWizard wizard;
    addPages(wizard.action, pages);
    enter(wizard, current);
    // Capture starts here, so the log lines from setup are not part of the check.
    const LogCapture log;

    QCOMPARE(nameOf(wizard.action->findNextPage()), found);
    QCOMPARE(wizard.action->trace, trace);
    QCOMPARE(requestTexts(wizard.action->pendingRequests()), pending);
    QCOMPARE(requestTexts(wizard.action->servedRequests()), served);
    // Each expected line only has to appear somewhere in the log; extra lines and their order are
    // not checked.
    for (const QString &line : std::as_const(logged))
        QVERIFY2(log.lines().contains(line), qPrintable(line));
    // Whatever way the search ended, it must leave no override cursor set.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// The request a refusing page left is tried after the new current page's own
// next pages.
void tst_PluginAction::handedOnRequestWaitsForNextSearch()
{
    ScriptedWizard wizard;
    addPages(wizard.action, { "C|A;B|yes", "A|X|hand", "B|Y|yes", "X||yes", "Y||no" });
    enter(wizard, QStringLiteral("C"));

    TUlkPluginPage *next = wizard.action->findNextPage();
    QCOMPARE(nameOf(next), QStringLiteral("B"));
    wizard.action->setPage(next);
    // From B the search first tries B's own next page Y, which refuses, and then the X that A left
    // pending. Y's request is recorded as served by X as well, giving the trace A, B, Y, X.
    QCOMPARE(nameOf(wizard.action->findNextPage()), QStringLiteral("X"));
    QCOMPARE(wizard.action->trace, (QStringList { "A", "B", "Y", "X" }));
    QCOMPARE(
        requestTexts(wizard.action->servedRequests()), (QStringList { "Y>X", "X>X", "A;B>B" }));
    QVERIFY(wizard.action->pendingRequests().isEmpty());
}

void tst_PluginAction::reopenRequests()
{
    ScriptedWizard wizard;
    addPages(wizard.action, { "C|A|yes", "A|B|hand", "B||yes", "D||yes" });
    enter(wizard, QStringLiteral("C"));
    TUlkPluginPage *found = wizard.action->findNextPage();
    // The added request has no requester and stays pending beside the two requests served by B.
    wizard.action->addRequest({ QStringLiteral("D") }, nullptr);

    // Reopening by D, which served nothing, still returns true and leaves both served requests in
    // place.
    QVERIFY(wizard.action->reopenRequests(wizard.action->findPage(QStringLiteral("D"))));
    QCOMPARE(wizard.action->servedRequests().size(), 2);

    // Reopening by B moves both of B's served requests back to pending, in reverse serving order
    // and ahead of the D request.
    QVERIFY(wizard.action->reopenRequests(found));
    QCOMPARE(requestTexts(wizard.action->pendingRequests()), (QStringList { "B>", "A>", "D>" }));
    QVERIFY(wizard.action->servedRequests().isEmpty());
    // Nothing is served by B any longer, so a second reopen returns false.
    QVERIFY(!wizard.action->reopenRequests(found));
}

void tst_PluginAction::dropRequests()
{
    ScriptedWizard wizard;
    addPages(wizard.action, { "C|A|yes", "A|B|yes" });
    TUlkPluginPage *c = wizard.action->findPage(QStringLiteral("C"));
    TUlkPluginPage *a = wizard.action->findPage(QStringLiteral("A"));
    // requestPages adds a request for the page's own next pages with the page as requester. C
    // requests twice, A once, and one request has no requester.
    c->requestPages();
    a->requestPages();
    wizard.action->addRequest({ QStringLiteral("B") }, nullptr);
    c->requestPages();

    // Both of C's requests go, which leaves A's request for B and the requester-less one. The
    // expected index places A's request second.
    c->dropRequests();
    QCOMPARE(requestTexts(wizard.action->pendingRequests()), (QStringList { "B>", "B>" }));
    QCOMPARE(wizard.action->pendingRequests().at(1)->requester, a);
}

void tst_PluginAction::setPageOfAnotherAction()
{
    ScriptedWizard wizard;
    addPages(wizard.action, { "C||yes" });
    auto *other = new ScriptedAction(wizard.plugin, QStringLiteral("Other"));
    ScriptedPage *foreign = other->addScriptedPage(QStringLiteral("Foreign"), nullptr);
    enter(wizard, QStringLiteral("C"));
    QSignalSpy changed(&wizard.manager, &TUlkPluginManager::changed);

    // A page of another action is accepted with true but changes nothing and sends no changed
    // signal.
    QVERIFY(wizard.action->setPage(foreign));
    QCOMPARE(nameOf(wizard.action->currentPage()), QStringLiteral("C"));
    QCOMPARE(changed.size(), 0);

    // Clearing with nullptr empties the current page and sends changed once.
    QVERIFY(wizard.action->setPage(nullptr));
    QCOMPARE(wizard.action->currentPage(), nullptr);
    QCOMPARE(changed.size(), 1);
}

void tst_PluginAction::jumpToMissingPage()
{
    ScriptedWizard wizard;
    addPages(wizard.action, { "C|A|yes", "A||yes" });
    enter(wizard, QStringLiteral("C"));
    wizard.action->addRequest({ QStringLiteral("A") }, nullptr);

    // Neither an unknown first part nor a path of dots moves the page or touches the pending A
    // request.
    QVERIFY(!wizard.action->jump(QStringLiteral("Missing.A")));
    QVERIFY(!wizard.action->jump(QStringLiteral("..")));
    QCOMPARE(requestTexts(wizard.action->pendingRequests()), QStringList { "A>" });
    QCOMPARE(nameOf(wizard.action->currentPage()), QStringLiteral("C"));
}

void tst_PluginAction::jumpLeavesRequestForPath()
{
    ScriptedWizard wizard;
    addPages(wizard.action, { "C|A|yes", "A||yes", "B||no", "D||yes" });
    enter(wizard, QStringLiteral("C"));
    int offers = 0;
    connect(&wizard.manager, &TUlkPluginManager::changing, this,
        [&](TUlkPluginPage *, TUlkPluginPage *&, bool forward, bool &) {
            QVERIFY(forward);
            ++offers;
        });

    // Jumping to "B.D" makes B current even though B would refuse: the trace stays empty, so no
    // page is prepared. changing is offered twice, both forward. The path is left pending as "B;D"
    // with C, the page current before the jump, as requester.
    QVERIFY(wizard.action->jump(QStringLiteral("B.D")));
    QCOMPARE(nameOf(wizard.action->currentPage()), QStringLiteral("B"));
    QVERIFY(wizard.action->trace.isEmpty());
    QCOMPARE(offers, 2);
    QCOMPARE(requestTexts(wizard.action->pendingRequests()), QStringList { "B;D>" });
    QCOMPARE(nameOf(wizard.action->pendingRequests().first()->requester), QStringLiteral("C"));
}

void tst_PluginAction::pages()
{
    ScriptedWizard wizard;
    ScriptedAction *action = wizard.action;
    action->addScriptedPage(QStringLiteral("Same"), nullptr);
    auto *inserted = new ScriptedPage(action, QStringLiteral("Inserted"), nullptr, &action->trace);
    // Inserting at index 0 makes Inserted the first page, ahead of the Same added before it.
    QVERIFY(action->addPage(inserted, 0));
    ScriptedPage *later = action->addScriptedPage(QStringLiteral("Same"), nullptr);
    // Duplicate and empty names are both accepted, which gives four pages, while a null page is
    // refused and not counted.
    action->addScriptedPage(QString(), nullptr);
    QVERIFY(!action->addPage(nullptr));

    QCOMPARE(action->pageCount(), 4);
    // With two pages named Same, findPage returns the later one, and an empty name finds nothing.
    QCOMPARE(action->findPage(QStringLiteral("Same")), later);
    QCOMPARE(action->findPage(QString()), nullptr);
    // The first page is asked first.
    QCOMPARE(action->findNextPage(), inserted);

    // After the later Same is removed, findPage finds no Same at all, not even the earlier one.
    QVERIFY(action->removePage(later));
    QCOMPARE(action->findPage(QStringLiteral("Same")), nullptr);
    QVERIFY(!action->removePage(later));
    QCOMPARE(action->pageCount(), 3);
    // A removed page is no longer listed, so the test deletes it itself.
    delete later;
    QCOMPARE(action->findNextPage(), inserted);
}

void tst_PluginAction::relaxAndInitialize()
{
    ScriptedWizard wizard;
    addPages(wizard.action, { "C|A|yes", "A||yes" });
    enter(wizard, QStringLiteral("C"));
    TUlkPluginPage *found = wizard.action->findNextPage();
    wizard.action->setPage(found);
    wizard.action->addRequest({ QStringLiteral("C") }, nullptr);

    // relax relaxes C and A once each, clears the current page and the pending request, and keeps
    // C's request served by A.
    QVERIFY(wizard.action->relax());
    QCOMPARE(wizard.action->scriptedPage(QStringLiteral("C"))->relaxed, 1);
    QCOMPARE(wizard.action->scriptedPage(QStringLiteral("A"))->relaxed, 1);
    QCOMPARE(wizard.action->currentPage(), nullptr);
    QVERIFY(wizard.action->pendingRequests().isEmpty());
    QCOMPARE(requestTexts(wizard.action->servedRequests()), QStringList { "A>A" });

    wizard.action->setPage(found);
    wizard.action->addRequest({ QStringLiteral("C") }, nullptr);
    // initialize also clears the current page and the pending request, but relaxes no page again:
    // A's count stays 1 and the served request remains.
    QVERIFY(wizard.action->initialize());
    QCOMPARE(wizard.action->currentPage(), nullptr);
    QVERIFY(wizard.action->pendingRequests().isEmpty());
    QCOMPARE(wizard.action->servedRequests().size(), 1);
    QCOMPARE(wizard.action->scriptedPage(QStringLiteral("A"))->relaxed, 1);
}

void tst_PluginAction::queries()
{
    TUlkPluginManager manager;
    auto *plugin = new TUlkPlugin(&manager, nullptr, "Setup");
    auto *action = new ScriptedAction(plugin, QStringLiteral("SetupInstallAction"));
    // The action's parameter path extends its plugin's path with the action name.
    QCOMPARE(action->paramName(), QStringLiteral("/qvkvw/Setup/SetupInstallAction"));
    QCOMPARE(action->manager(), &manager);
    QCOMPARE(action->plugin(), plugin);
    QVERIFY(action->title().isNull());
    QVERIFY(action->heading().isNull());
    QVERIFY(action->description().isNull());
    QVERIFY(action->pixmap().isNull());
    QCOMPARE(action->priority(), 0);
    // finish returns false until shutdown on finish is set, then true.
    QVERIFY(!action->finish());
    action->setShutdownOnFinish(true);
    QVERIFY(action->finish());
    QVERIFY(action->shutdownOnFinish());

    ScriptedPage *page = action->addScriptedPage(QStringLiteral("Last"), nullptr);
    // While no page is current, a listed page counts as more to come and the action is not on its
    // last page.
    QVERIFY(action->hasMorePages());
    QVERIFY(!action->isLastPage());
    {
        const LogCapture log;
        QVERIFY(action->sideBarImageName().isNull());
        // Without a current page the image name is null, and an empty action image is logged.
        QCOMPARE(log.lines(),
            (QStringList { "action sideBarImageName", "... returning action image: " }));
    }

    QVERIFY(manager.selectAction(action));
    action->setPage(page);
    page->setLastPage(true);
    plugin->setValue(QStringLiteral("key"), QStringLiteral("last.png"));
    page->setImageName(QStringLiteral("key"));
    // Once the current page is marked last, hasMorePages is false. It turns true again as soon as
    // a request is pending.
    QVERIFY(action->isLastPage());
    QVERIFY(!action->hasMorePages());
    action->addRequest({ QStringLiteral("Last") }, page);
    QVERIFY(action->hasMorePages());
    const LogCapture log;
    // The image name "key" is looked up in the plugin's values, which gives last.png with only the
    // first log line.
    QCOMPARE(action->sideBarImageName(), QStringLiteral("last.png"));
    QCOMPARE(log.lines(), QStringList { "action sideBarImageName" });
}

void tst_PluginAction::category()
{
    ScriptedWizard wizard;
    const QString standard = QStringLiteral("Administrative Tasks");
    // A new action starts in "Administrative Tasks", whose title is its own name and whose order
    // is 0.
    QCOMPARE(wizard.action->category(), standard);
    QCOMPARE(ulkCategoryTitle(standard), standard);
    QCOMPARE(ulkCategoryOrder(standard), 0);

    wizard.action->setCategory(QStringLiteral("Tools/Disk"));
    QCOMPARE(wizard.action->category(), QStringLiteral("Tools/Disk"));
    // The title is the last part of the category path. The parent Tools gets no title from being
    // part of Tools/Disk.
    QCOMPARE(ulkCategoryTitle(QStringLiteral("Tools/Disk")), QStringLiteral("Disk"));
    QVERIFY(ulkCategoryTitle(QStringLiteral("Tools")).isNull());

    wizard.plugin->setString(QStringLiteral("kind"), QStringLiteral("Net"), false);
    // {kind} is replaced in the title by the plugin's string value, which gives Net.
    wizard.action->setCategory(QStringLiteral("Tools/{kind}"));
    QCOMPARE(ulkCategoryTitle(QStringLiteral("Tools/{kind}")), QStringLiteral("Net"));

    wizard.action->setCategory(QStringLiteral("//"));
    // A path made only of slashes has no title.
    QVERIFY(ulkCategoryTitle(QStringLiteral("//")).isNull());

    ulkSetCategoryOrder(QStringLiteral("Tools"), 3);
    ulkSetCategoryFlag(QStringLiteral("Tools"), true);
    // An order and a flag can be set on Tools directly and read back from its record.
    QCOMPARE(ulkCategoryRecord(QStringLiteral("Tools")).order, 3);
    QVERIFY(ulkCategoryFlag(QStringLiteral("Tools")));
}

void tst_PluginAction::categoriesGoWithLastAction()
{
    {
        ScriptedWizard wizard;
        auto *second = new ScriptedAction(wizard.plugin, QStringLiteral("Second"));
        // Two actions exist here, so removing and deleting the second keeps Tools' order at 3.
        ulkSetCategoryOrder(QStringLiteral("Tools"), 3);
        wizard.plugin->removeAction(second);
        delete second;
        QCOMPARE(ulkCategoryOrder(QStringLiteral("Tools")), 3);
    }
    // Destroying the wizard with its last action resets Tools to order 0 and drops the default
    // category's title.
    QCOMPARE(ulkCategoryOrder(QStringLiteral("Tools")), 0);
    QVERIFY(ulkCategoryTitle(QStringLiteral("Administrative Tasks")).isNull());
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_PluginAction, QApplication)
#include "tst_pluginaction.moc"
