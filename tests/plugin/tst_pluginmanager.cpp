/*
 * Exercises the plugin manager's navigation through a scripted wizard. Each test builds a plugin,
 * an action and pages, selects the action, then drives nextPage, previousPage, jump and the
 * changing signal. It checks the current page, the action's trace of pages asked to show, pending
 * requests and the order of changed signals. ChangeLog records each changed and changeAction
 * emission by name, so a whole sequence can be compared at once. Later tests cover findPage paths,
 * priorities and their progress reports, the hide-defaults setting, joined status messages, signal
 * relays, deferred calls that outlive the manager, and naming.
 */
#include "../foundation/logcapture.h"
#include "../foundation/privatesettings.h"
#include "scriptedplugin.h"
#include "ulkcategory.h"
#include "ulkexception.h"
#include "ulkglobal.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Gives a page's object name for comparisons; a null page, the state before a task's first page,
// reads as (home).
QString nameOf(const TUlkPluginPage *page)
{
    return page ? page->objectName() : QStringLiteral("(home)");
}

// The pages the manager reports as changed, by name.
class ChangeLog : public QObject
{
public:
    // Both connections use this log as their context, so they end when it is destroyed; names are
    // appended in emission order.
    explicit ChangeLog(TUlkPluginManager *manager)
    {
        connect(manager, &TUlkPluginManager::changed, this,
            [this](TUlkPluginPage *page) { pages.append(nameOf(page)); });
        connect(manager, &TUlkPluginManager::changeAction, this,
            [this](TUlkPluginAction *action) { actions.append(action->objectName()); });
    }

    // Names of reported pages in emission order, with (home) for a null page.
    QStringList pages;
    // Names of actions announced through changeAction.
    QStringList actions;
};

// A task of three pages, the last one finishing it.
void addSimpleTask(ScriptedAction *action)
{
    // The second argument names the page that follows; H names none and is marked last, so
    // reaching it makes isLastPage true.
    action->addScriptedPage(QStringLiteral("F"), "G");
    action->addScriptedPage(QStringLiteral("G"), "H");
    action->addScriptedPage(QStringLiteral("H"), nullptr)->setLastPage(true);
}

// A plugin that only returns a fixed status message, used to check how the manager joins its
// plugins' messages.
class MessagePlugin : public TUlkPlugin
{
public:
    MessagePlugin(TUlkPluginManager *manager, const char *name, const QString &message)
        : TUlkPlugin(manager, nullptr, name)
        , m_message(message)
    { }

    QString statusMessage() const override
    {
        return m_message;
    }

private:
    QString m_message;
};

} // namespace

// Each slot builds its own wizard or manager, so no navigation state carries from one test to the
// next.
class tst_PluginManager : public QObject
{
    Q_OBJECT

private slots:
    void forwardAndBackThroughTask();
    void backPassesImplicitPage();
    void jumpFromTask();
    void jumpToWhatDoesNotExist();
    void requestServedLaterAndReopenedByBack();
    void finishedTaskStaysSelected();
    void noNextPage();
    void refusedForwardKeepsHistory();
    void refusedBack();
    void replacedTargetOfAnotherAction();
    void pageOfAnotherActionReported();
    void findPage_data();
    void findPage();
    void selectAction();
    void cancel();
    void reset();
    void removeFromHistory();
    void updatePriorities();
    void hideDefaults();
    void statusMessage();
    void relays();
    void deferredCallOutlivesItsManager_data();
    void deferredCallOutlivesItsManager();
    void identity();
};

// Three nextPage calls walk F, G, H. Three previousPage calls walk back to home, a fourth fails on
// the empty history, and nextPage then starts at F again.
void tst_PluginManager::forwardAndBackThroughTask()
{
    ScriptedWizard wizard;
    addSimpleTask(wizard.action);
    ChangeLog changes(&wizard.manager);
    QVERIFY(wizard.manager.selectAction(wizard.action));
    // Capture starts after selection, so only the messages from navigation are collected.
    const LogCapture log;

    QVERIFY(wizard.manager.nextPage());
    QVERIFY(wizard.manager.nextPage());
    QVERIFY(wizard.manager.nextPage());
    QCOMPARE(nameOf(wizard.manager.currentPage()), QStringLiteral("H"));
    QVERIFY(wizard.manager.isLastPage());
    QCOMPARE(wizard.action->trace, (QStringList { "F", "G", "H" }));
    QVERIFY(log.lines().contains(QStringLiteral("next page: G")));

    QVERIFY(wizard.manager.previousPage());
    QVERIFY(!wizard.manager.isLastPage());
    QVERIFY(wizard.manager.previousPage());
    QVERIFY(wizard.manager.previousPage());
    // Backing past F leaves no page, but the action stays selected.
    QCOMPARE(wizard.manager.currentPage(), nullptr);
    QCOMPARE(wizard.manager.currentAction(), wizard.action);
    QVERIFY(!wizard.manager.previousPage());
    // Each successful step, forward or back, emits changed once.
    QCOMPARE(changes.pages, (QStringList { "F", "G", "H", "G", "F", "(home)" }));
    // Back asks no page whether it wants to show.
    QCOMPARE(wizard.action->trace.size(), 3);

    QVERIFY(wizard.manager.nextPage());
    QCOMPARE(nameOf(wizard.manager.currentPage()), QStringLiteral("F"));
}

// U is implicit: forward shows it (changes read F, U, G), but back from G skips it and lands on F,
// so only two previousPage calls succeed.
void tst_PluginManager::backPassesImplicitPage()
{
    ScriptedWizard wizard;
    wizard.action->addScriptedPage(QStringLiteral("F"), "U");
    wizard.action->addScriptedPage(QStringLiteral("U"), "G")->setImplicit(true);
    wizard.action->addScriptedPage(QStringLiteral("G"), nullptr);
    ChangeLog changes(&wizard.manager);
    QVERIFY(wizard.manager.selectAction(wizard.action));

    for (int i = 0; i < 3; ++i)
        QVERIFY(wizard.manager.nextPage());
    QVERIFY(wizard.manager.previousPage());
    QVERIFY(wizard.manager.previousPage());
    QVERIFY(!wizard.manager.previousPage());
    QCOMPARE(changes.pages, (QStringList { "F", "U", "G", "F", "(home)" }));
}

// A plugin.action.page path jumps from F straight to H without asking G or H whether to show,
// since the trace holds only F. The jump leaves one pending request whose requester is F, and back
// from H returns to F.
void tst_PluginManager::jumpFromTask()
{
    ScriptedWizard wizard;
    addSimpleTask(wizard.action);
    ChangeLog changes(&wizard.manager);
    QVERIFY(wizard.manager.selectAction(wizard.action));
    QVERIFY(wizard.manager.nextPage());

    QVERIFY(wizard.manager.jump(QStringLiteral("P.A.H")));
    QCOMPARE(nameOf(wizard.manager.currentPage()), QStringLiteral("H"));
    QCOMPARE(wizard.action->trace, QStringList { "F" });
    const QList<const SUlkPluginPageRequest *> pending = wizard.action->pendingRequests();
    QCOMPARE(requestTexts(pending), QStringList { "H>" });
    QCOMPARE(nameOf(pending.first()->requester), QStringLiteral("F"));

    QVERIFY(wizard.manager.previousPage());
    QCOMPARE(changes.pages, (QStringList { "F", "H", "F" }));
}

// Each path is empty, too short to name a page, or names an unknown plugin, action or page. Every
// jump must fail, leave F current and leave no request pending.
void tst_PluginManager::jumpToWhatDoesNotExist()
{
    ScriptedWizard wizard;
    addSimpleTask(wizard.action);
    QVERIFY(wizard.manager.selectAction(wizard.action));
    QVERIFY(wizard.manager.nextPage());

    for (const char *path : { "", ".", "Nope.A.H", "P", "P.Nope.H", "P.A", "P.A.Nope" })
        QVERIFY2(!wizard.manager.jump(QString::fromUtf8(path)), path);
    QCOMPARE(nameOf(wizard.manager.currentPage()), QStringLiteral("F"));
    QVERIFY(wizard.action->pendingRequests().isEmpty());
}

// X does not want to show and hands H on; H follows G, which names nothing.
void tst_PluginManager::requestServedLaterAndReopenedByBack()
{
    ScriptedWizard wizard;
    wizard.action->addScriptedPage(QStringLiteral("F"), "X;G");
    wizard.action->addScriptedPage(QStringLiteral("X"), "H", ScriptedPage::HandOn);
    wizard.action->addScriptedPage(QStringLiteral("G"), nullptr);
    wizard.action->addScriptedPage(QStringLiteral("H"), nullptr);
    ChangeLog changes(&wizard.manager);
    QVERIFY(wizard.manager.selectAction(wizard.action));

    // From F, X is asked first and hands H on instead of showing, so G shows next and then H is
    // served. The trace shows X was asked, but changes never name it.
    for (int i = 0; i < 3; ++i)
        QVERIFY(wizard.manager.nextPage());
    QCOMPARE(changes.pages, (QStringList { "F", "G", "H" }));
    QCOMPARE(wizard.action->trace, (QStringList { "F", "X", "G", "H" }));
    QVERIFY(wizard.action->pendingRequests().isEmpty());

    // Back from H to G reopens the request H had served, so it is pending again and the next
    // nextPage serves H.
    QVERIFY(wizard.manager.previousPage());
    QCOMPARE(requestTexts(wizard.action->pendingRequests()), QStringList { "H>" });
    QVERIFY(wizard.manager.nextPage());
    QCOMPARE(nameOf(wizard.manager.currentPage()), QStringLiteral("H"));

    // Back to F reopens and drops F's own request; the next search makes it anew.
    QVERIFY(wizard.manager.previousPage());
    QVERIFY(wizard.manager.previousPage());
    QCOMPARE(requestTexts(wizard.action->pendingRequests()), QStringList { "H>" });
    QVERIFY(wizard.manager.nextPage());
    // Every move is recorded, ending with the step from F to G made after F's request was rebuilt.
    QCOMPARE(changes.pages, (QStringList { "F", "G", "H", "G", "H", "G", "F", "G" }));
}

// Priorities come from the tasks; a finished task stays selected with its
// history gone.
void tst_PluginManager::finishedTaskStaysSelected()
{
    TUlkPluginManager manager;
    auto *plugin = new TUlkPlugin(&manager, nullptr, "P");
    auto *ordinary = new ScriptedAction(plugin, QStringLiteral("Ordinary"));
    auto *imperative = new ScriptedAction(plugin, QStringLiteral("Imperative"));
    // Each action reports nextPriority when updatePriorities asks it, as the two checks below
    // confirm.
    ordinary->nextPriority = 100;
    imperative->nextPriority = 50000;
    addSimpleTask(imperative);
    ChangeLog changes(&manager);

    manager.updatePriorities();
    QCOMPARE(ordinary->priority(), 100);
    QCOMPARE(imperative->priority(), 50000);

    QVERIFY(manager.selectAction(imperative));
    for (int i = 0; i < 3; ++i)
        QVERIFY(manager.nextPage());
    QVERIFY(manager.isLastPage());
    // With shutdown on finish set, finish returns true. The reset that follows clears the page and
    // history but keeps the imperative action selected.
    imperative->setShutdownOnFinish(true);
    QVERIFY(imperative->finish());
    manager.reset();
    QCOMPARE(changes.pages, (QStringList { "F", "G", "H" }));
    QCOMPARE(manager.currentPage(), nullptr);
    QCOMPARE(manager.currentAction(), imperative);
    QVERIFY(!manager.previousPage());
}

// With no action selected, nextPage returns true but reports no change.
void tst_PluginManager::noNextPage()
{
    ScriptedWizard wizard;
    wizard.action->addScriptedPage(QStringLiteral("F"), nullptr);
    ChangeLog changes(&wizard.manager);
    QVERIFY(wizard.manager.nextPage());
    QVERIFY(changes.pages.isEmpty());

    QVERIFY(wizard.manager.selectAction(wizard.action));
    QVERIFY(wizard.manager.nextPage());
    const LogCapture log;
    // F names no next page, so nextPage still returns true but stays on F, logs the failed search
    // and emits no changed.
    QVERIFY(wizard.manager.nextPage());
    QVERIFY(log.lines().contains(QStringLiteral("Could not find a new page")));
    QCOMPARE(changes.pages, QStringList { "F" });

    QVERIFY(wizard.manager.previousPage());
    QVERIFY(!wizard.manager.previousPage());
    QCOMPARE(changes.pages, (QStringList { "F", "(home)" }));
}

// Back after a refused Next returns to the page it was refused on.
void tst_PluginManager::refusedForwardKeepsHistory()
{
    ScriptedWizard wizard;
    addSimpleTask(wizard.action);
    ChangeLog changes(&wizard.manager);
    bool refuse = false;
    // The handler receives the current page, a reference to the target, the direction and a
    // refusal flag; setting the flag makes the move fail.
    connect(&wizard.manager, &TUlkPluginManager::changing, this,
        [&](TUlkPluginPage *, TUlkPluginPage *&, bool, bool &refused) { refused = refuse; });
    QVERIFY(wizard.manager.selectAction(wizard.action));
    QVERIFY(wizard.manager.nextPage());

    refuse = true;
    // A refused Next returns false and leaves F current.
    QVERIFY(!wizard.manager.nextPage());
    QCOMPARE(nameOf(wizard.manager.currentPage()), QStringLiteral("F"));
    refuse = false;
    // The first back is recorded as a second F in changes, and the second back reaches home.
    QVERIFY(wizard.manager.previousPage());
    QCOMPARE(nameOf(wizard.manager.currentPage()), QStringLiteral("F"));
    QVERIFY(wizard.manager.previousPage());
    QCOMPARE(changes.pages, (QStringList { "F", "F", "(home)" }));
}

// Only leaving for the state before the first page can be refused.
void tst_PluginManager::refusedBack()
{
    ScriptedWizard wizard;
    addSimpleTask(wizard.action);
    QVERIFY(wizard.manager.selectAction(wizard.action));
    QVERIFY(wizard.manager.nextPage());
    QVERIFY(wizard.manager.nextPage());
    connect(&wizard.manager, &TUlkPluginManager::changing, this,
        [](TUlkPluginPage *, TUlkPluginPage *&, bool forward, bool &refused) {
            refused = !forward;
        });

    // Refusing every backward move from G still leaves F current after both calls, while each call
    // returns false.
    QVERIFY(!wizard.manager.previousPage());
    QCOMPARE(nameOf(wizard.manager.currentPage()), QStringLiteral("F"));
    QVERIFY(!wizard.manager.previousPage());
    QCOMPARE(nameOf(wizard.manager.currentPage()), QStringLiteral("F"));
}

void tst_PluginManager::replacedTargetOfAnotherAction()
{
    ScriptedWizard wizard;
    addSimpleTask(wizard.action);
    auto *other = new ScriptedAction(wizard.plugin, QStringLiteral("Other"));
    ScriptedPage *elsewhere = other->addScriptedPage(QStringLiteral("Elsewhere"), nullptr);
    ChangeLog changes(&wizard.manager);
    // The handler swaps the target G for a page of the other action.
    connect(&wizard.manager, &TUlkPluginManager::changing, this,
        [&](TUlkPluginPage *, TUlkPluginPage *&to, bool, bool &) {
            if (nameOf(to) == QLatin1String("G"))
                to = elsewhere;
        });
    QVERIFY(wizard.manager.selectAction(wizard.action));
    QVERIFY(wizard.manager.nextPage());

    QVERIFY(wizard.manager.nextPage());
    // Moving to a page of another action makes that action current and announces it once through
    // changeAction.
    QCOMPARE(wizard.manager.currentAction(), other);
    QCOMPARE(wizard.manager.currentPage(), elsewhere);
    QCOMPARE(changes.actions, QStringList { "Other" });
    QCOMPARE(changes.pages, (QStringList { "F", "Elsewhere" }));

    // Back crosses into the first action again, without announcing it.
    QVERIFY(wizard.manager.previousPage());
    QCOMPARE(wizard.manager.currentAction(), wizard.action);
    QCOMPARE(nameOf(wizard.manager.currentPage()), QStringLiteral("F"));
    QCOMPARE(changes.actions.size(), 1);
}

void tst_PluginManager::pageOfAnotherActionReported()
{
    ScriptedWizard wizard;
    ScriptedPage *first = wizard.action->addScriptedPage(QStringLiteral("F"), nullptr);
    auto *other = new ScriptedAction(wizard.plugin, QStringLiteral("Other"));
    ScriptedPage *elsewhere = other->addScriptedPage(QStringLiteral("Elsewhere"), nullptr);
    ChangeLog changes(&wizard.manager);
    QVERIFY(wizard.manager.selectAction(wizard.action));
    QVERIFY(wizard.manager.nextPage());

    // Reporting a page of Other makes Other current. The old action's page F is relaxed once, and
    // that action is left with no current page.
    wizard.manager.pageChanged(elsewhere);
    QCOMPARE(wizard.manager.currentAction(), other);
    QCOMPARE(first->relaxed, 1);
    QCOMPARE(wizard.action->currentPage(), nullptr);
    QCOMPARE(changes.pages, (QStringList { "F", "Elsewhere" }));
}

void tst_PluginManager::findPage_data()
{
    // The columns hold the path, whether the action is selected, the expected page name (null for
    // none) and the expected exception text (null for none).
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("thrown");

    const QString none;
    QTest::newRow("page") << "G" << true << "G" << none;
    QTest::newRow("action.page") << "A.G" << true << "G" << none;
    QTest::newRow("plugin.action.page") << "P.A.G" << true << "G" << none;
    // This row and the next show that extra parts and empty parts still resolve to G.
    QTest::newRow("more parts") << "G.x.y.z" << true << "G" << none;
    QTest::newRow("empty parts") << ".P..A.G." << true << "G" << none;
    QTest::newRow("missing page") << "Missing" << true << none << none;
    QTest::newRow("missing page of action") << "P.A.Missing" << true << none << none;
    QTest::newRow("empty") << "" << true << none << none;
    // An unknown plugin or action throws, whereas an unknown page only yields null.
    QTest::newRow("missing plugin")
        << "Nope.A.G" << true << none << "Could not find plugin Nope.A.G in findPage";
    QTest::newRow("missing action")
        << "P.Nope.G" << true << none << "Could not find action P.Nope.G in findPage";
    QTest::newRow("missing action of plugin")
        << "Nope.G" << true << none << "Could not find action Nope.G in findPage";
    // Without a selected action, only the full plugin.action.page form finds a page; the shorter
    // forms yield null.
    QTest::newRow("page, no action") << "G" << false << none << none;
    QTest::newRow("action.page, no action") << "A.G" << false << none << none;
    QTest::newRow("plugin.action.page, no action") << "P.A.G" << false << "G" << none;
    QTest::newRow("missing plugin, no action")
        << "Nope.A.G" << false << none << "Could not find plugin Nope.A.G in findPage";
}

void tst_PluginManager::findPage()
{
    QFETCH(QString, name);
    QFETCH(bool, current);
    QFETCH(QString, page);
    QFETCH(QString, thrown);

    ScriptedWizard wizard;
    addSimpleTask(wizard.action);
    if (current)
        QVERIFY(wizard.manager.selectAction(wizard.action));

    try {
        const TUlkPluginPage *found = wizard.manager.findPage(name);
        // If a row expects an exception but the call returns, it fails here; a throw skips the
        // comparison of the found page.
        QVERIFY2(thrown.isNull(), "nothing thrown");
        QCOMPARE(found ? found->objectName() : QString(), page);
    } catch (const TUlkException &exception) {
        // A row that expects no throw gets a null thrown string, so an unexpected exception fails
        // this comparison.
        QCOMPARE(QString::fromUtf8(exception.message()), thrown);
    }
}

void tst_PluginManager::selectAction()
{
    ScriptedWizard wizard;
    addSimpleTask(wizard.action);
    auto *other = new ScriptedAction(wizard.plugin, QStringLiteral("Other"));
    QVERIFY(wizard.manager.selectAction(wizard.action));
    QVERIFY(wizard.manager.nextPage());
    // A pending request from F is added so that leaving the action has something to drop.
    wizard.action->addRequest({ QStringLiteral("H") }, nullptr);

    // With relaxAnswer false, the current action refuses to let go, so selectAction fails and F
    // stays current.
    wizard.action->relaxAnswer = false;
    QVERIFY(!wizard.manager.selectAction(other));
    QCOMPARE(wizard.manager.currentAction(), wizard.action);
    QCOMPARE(nameOf(wizard.manager.currentPage()), QStringLiteral("F"));

    wizard.action->relaxAnswer = true;
    // With relaxAnswer true, actionChanged switches the action. The old action loses its page and
    // its requests, and its page G is relaxed once.
    QVERIFY(wizard.manager.actionChanged(other));
    QCOMPARE(wizard.manager.currentAction(), other);
    QCOMPARE(wizard.action->currentPage(), nullptr);
    QVERIFY(wizard.action->pendingRequests().isEmpty());
    QCOMPARE(wizard.action->scriptedPage(QStringLiteral("G"))->relaxed, 1);

    // Selecting null succeeds and clears both action and page; isLastPage is then false.
    QVERIFY(wizard.manager.selectAction(nullptr));
    QCOMPARE(wizard.manager.currentAction(), nullptr);
    QCOMPARE(wizard.manager.currentPage(), nullptr);
    QVERIFY(!wizard.manager.isLastPage());
}

void tst_PluginManager::cancel()
{
    ScriptedWizard wizard;
    wizard.action->addPage(new TUlkPluginPage(wizard.action, QStringLiteral("F"), QString(), ""));
    QSignalSpy shutdown(&wizard.manager, &TUlkPluginManager::shutdown);

    // cancel emits shutdown only while a page is showing: nothing is emitted before selection or
    // in the action's home state, and one emission follows once nextPage shows F.
    wizard.manager.cancel();
    QVERIFY(wizard.manager.selectAction(wizard.action));
    wizard.manager.cancel();
    QCOMPARE(shutdown.size(), 0);

    QVERIFY(wizard.manager.nextPage());
    wizard.manager.cancel();
    QCOMPARE(shutdown.size(), 1);
}

void tst_PluginManager::reset()
{
    ScriptedWizard wizard;
    addSimpleTask(wizard.action);
    QVERIFY(wizard.manager.selectAction(wizard.action));
    QVERIFY(wizard.manager.nextPage());
    QVERIFY(wizard.manager.nextPage());

    // After two steps to G, reset keeps the action but returns to home and relaxes F once. The
    // history is emptied, so F cannot be removed from it and back fails, while nextPage starts at
    // F again.
    wizard.manager.reset();
    QCOMPARE(wizard.manager.currentAction(), wizard.action);
    QCOMPARE(wizard.manager.currentPage(), nullptr);
    QCOMPARE(wizard.action->scriptedPage(QStringLiteral("F"))->relaxed, 1);
    QVERIFY(!wizard.manager.removeFromHistory(wizard.action->findPage(QStringLiteral("F"))));
    QVERIFY(!wizard.manager.previousPage());
    QVERIFY(wizard.manager.nextPage());
    QCOMPARE(nameOf(wizard.manager.currentPage()), QStringLiteral("F"));
}

void tst_PluginManager::removeFromHistory()
{
    ScriptedWizard wizard;
    addSimpleTask(wizard.action);
    ChangeLog changes(&wizard.manager);
    QVERIFY(wizard.manager.selectAction(wizard.action));
    for (int i = 0; i < 3; ++i)
        QVERIFY(wizard.manager.nextPage());

    TUlkPluginPage *g = wizard.action->findPage(QStringLiteral("G"));
    // Removing G from the history F, G, H succeeds once and fails the second time; back from H
    // then goes straight to F.
    QVERIFY(wizard.manager.removeFromHistory(g));
    QVERIFY(!wizard.manager.removeFromHistory(g));
    QVERIFY(wizard.manager.previousPage());
    QCOMPARE(changes.pages, (QStringList { "F", "G", "H", "F" }));
}

void tst_PluginManager::updatePriorities()
{
    TUlkPluginManager manager;
    // Two plugins, one with three actions and one with none, make four progress reports: the first
    // total is 2 and the later totals are 4.
    auto *three = new TUlkPlugin(&manager, nullptr, "Three");
    new TUlkPlugin(&manager, nullptr, "None");
    for (int i = 0; i < 3; ++i)
        new ScriptedAction(three, QStringLiteral("A%1").arg(i));
    QSignalSpy progress(&manager, &TUlkPluginManager::progress);

    manager.updatePriorities();
    const QString message = QStringLiteral("Finding tasks...");
    QCOMPARE(progress.size(), 4);
    QCOMPARE(progress.at(0), (QVariantList { 0, 2, message }));
    QCOMPARE(progress.at(1), (QVariantList { 1, 4, message }));
    QCOMPARE(progress.at(2), (QVariantList { 2, 4, message }));
    QCOMPARE(progress.at(3), (QVariantList { 3, 4, message }));
}

void tst_PluginManager::hideDefaults()
{
    {
        TUlkPluginManager manager;
        QVERIFY(!manager.hideDefaults());
        QSignalSpy changed(&manager, &TUlkPluginManager::hideDefaultChange);
        // setHideDefaults stores UseDefaults as 1 in the global settings, and the value is still
        // there after this manager is destroyed.
        manager.setHideDefaults(true);
        QVERIFY(manager.hideDefaults());
        QCOMPARE(changed.value(0), QVariantList { true });
    }
    QCOMPARE(ulkGlobalInt(QStringLiteral("UseDefaults")), 1);
    ulkSetGlobalString(QStringLiteral("UseDefaults"), QString(), false);
    // After the ulkSetGlobalString call, a new manager still hides defaults; after
    // setHideDefaults(false), a fresh temporary manager reports false.
    TUlkPluginManager later;
    QVERIFY(later.hideDefaults());
    later.setHideDefaults(false);
    QVERIFY(!TUlkPluginManager().hideDefaults());
}

void tst_PluginManager::statusMessage()
{
    TUlkPluginManager manager;
    QVERIFY(manager.statusMessage().isNull());
    new MessagePlugin(&manager, "Quiet", QString());
    new MessagePlugin(&manager, "Empty", QString::fromUtf8(""));
    // Null and empty plugin messages are left out.
    QVERIFY(manager.statusMessage().isNull());
    new MessagePlugin(&manager, "Disk", QStringLiteral("Disk full."));
    new MessagePlugin(&manager, "Net", QStringLiteral("No network."));
    // Non-empty messages are joined with one space, in the order the plugins were added.
    QCOMPARE(manager.statusMessage(), QStringLiteral("Disk full. No network."));
}

void tst_PluginManager::relays()
{
    ScriptedWizard wizard;
    QSignalSpy next(&wizard.manager, &TUlkPluginManager::nextEnableChange);
    QSignalSpy back(&wizard.manager, &TUlkPluginManager::backEnableChange);
    QSignalSpy caption(&wizard.manager, &TUlkPluginManager::buttonCaption);
    QSignalSpy begin(&wizard.manager, &TUlkPluginManager::progBegin);

    // The action's enable calls and the manager's caption and progress calls each reach the
    // matching manager signal with their arguments.
    wizard.action->enableNext(false);
    wizard.action->enableBack(true);
    wizard.manager.changeButtonCaption(3, QStringLiteral("Finish"));
    wizard.manager.progressBegin(&wizard.manager);
    QCOMPARE(next.value(0), QVariantList { false });
    QCOMPARE(back.value(0), QVariantList { true });
    QCOMPARE(caption.value(0), (QVariantList { 3, QStringLiteral("Finish") }));
    QCOMPARE(begin.size(), 1);

    {
        const LogCapture log;
        // With no action selected, sideBarImageName returns null and logs that case; with one
        // selected, it logs the other line.
        QVERIFY(wizard.manager.sideBarImageName().isNull());
        QCOMPARE(log.lines(), QStringList { "manager sideBarImageName NO ACTION" });
    }
    QVERIFY(wizard.manager.selectAction(wizard.action));
    const LogCapture log;
    wizard.manager.sideBarImageName();
    QCOMPARE(log.lines().first(), QStringLiteral("manager sideBarImageName ACTION"));
}

void tst_PluginManager::deferredCallOutlivesItsManager_data()
{
    QTest::addColumn<bool>("byTheSlot");
    QTest::newRow("manager deleted before the call") << false;
    QTest::newRow("manager deleted by the called slot") << true;
}

// The call belongs to its receiver; a manager deleted meanwhile must not be
// touched (the sanitizer build sees it).
void tst_PluginManager::deferredCallOutlivesItsManager()
{
    QFETCH(bool, byTheSlot);
    QStringList trace;
    // A parentless page acts as the receiver of the call; onWork runs inside its work slot.
    ScriptedPage receiver(nullptr, QStringLiteral("R"), nullptr, &trace);
    auto *doomed = new TUlkPluginManager;
    if (byTheSlot)
        receiver.onWork = [doomed] { delete doomed; };

    // "1work()" is the slot signature with the code prefix Qt's SLOT macro adds.
    doomed->progressBegin(&receiver, "1work()");
    if (!byTheSlot)
        delete doomed;
    // QTRY_COMPARE runs the event loop until the queued call has run once.
    QTRY_COMPARE(receiver.worked, 1);
}

void tst_PluginManager::identity()
{
    TUlkPluginManager unnamed;
    // A manager named Wizard reports /Wizard, is its own manager, and setFlags returns the
    // previous flags; the unnamed one reports /unnamed.
    TUlkPluginManager manager(&unnamed, "Wizard", 4);
    QCOMPARE(manager.paramName(), QStringLiteral("/Wizard"));
    QCOMPARE(unnamed.paramName(), QStringLiteral("/unnamed"));
    QCOMPARE(manager.manager(), &manager);
    QCOMPARE(manager.parent(), &unnamed);
    QCOMPARE(manager.flags(), 4);
    QCOMPARE(manager.setFlags(1), 4);
    QCOMPARE(manager.flags(), 1);
    QCOMPARE(ulkCategoryOrder(QStringLiteral("Administrative Tasks")), 0);
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_PluginManager, QApplication)
#include "tst_pluginmanager.moc"
