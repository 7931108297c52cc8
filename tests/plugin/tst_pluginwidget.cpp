/*
 * Drives a TUlkPluginWidget through the fixture's three-page task and checks what it does to each
 * page through the page's counters, and what it tells the buttons through its title, Back and Next
 * signals. Wizard enters the task from the home page and wires a button to next(), so a test can
 * queue a user's click and have it delivered while a widget call is still running. Hooks on the
 * pages (onCommit, onShowing, onShown, onWork) push such clicks, or the page's own moveNext, into
 * the middle of a page change, and the counts show that the extra click is dropped. The other
 * cases cover finishing, repeated or removed managers, the order of destruction, task info and the
 * label's buddy.
 */
#include "ulkframe.h"
#include "ulkhomepage.h"
#include "ulklabel.h"
#include "ulkpluginwidget.h"
#include "wizardfixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// A manager with one plugin and its three-page task, shown in a widget
// that has entered the task.
struct Wizard
{
    // The button stands for the user's Next. After changeTask the home page is still on screen, so
    // the first next() a test makes shows page One.
    Wizard()
    {
        QObject::connect(&button, &QPushButton::clicked, &widget, &TUlkPluginWidget::next);
        widget.showHomePage();
        widget.changeTask(action);
    }

    // A user's click on Next that arrives while the caller processes events.
    void clickMeanwhile()
    {
        // The queued call runs only inside the processEvents below, so the click reaches next()
        // while whatever widget call invoked this is still in progress.
        QMetaObject::invokeMethod(&button, "click", Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }

    TUlkPluginPage *shownPage() const
    {
        // Yields null whenever the stacked widget on screen is not a frame.
        const auto *frame = qobject_cast<TUlkFrame *>(widget.currentWidget());
        return frame ? frame->page() : nullptr;
    }

    // The declaration order is needed because each initializer uses an earlier member: plugin
    // needs the manager and action needs plugin. Members are destroyed in reverse, so the widget
    // goes before the manager.
    TUlkPluginManager manager;
    FixturePlugin *plugin = new FixturePlugin(&manager, "P");
    CountingAction *action = new CountingAction(plugin, QStringLiteral("A"), 100);
    TUlkPluginWidget widget { nullptr, "fpPluginWidget", &manager };
    QPushButton button;
};

} // namespace

class tst_PluginWidget : public QObject
{
    Q_OBJECT

private slots:
    void walksTheTaskAndBuildsEachPageOnce();
    void backFromTheFirstPageOnlyWhereTheHomePageStays_data();
    void backFromTheFirstPageOnlyWhereTheHomePageStays();
    void lastPageEnablesNextOnce();
    void finishingWithShutdownClosesLaterAndOnlyOnce();
    void finishingWithoutShutdownReturnsHome();
    void failedNextDoesNotCommitAgain();
    void clickDuringPageChangeIsDropped();
    void clickAfterAPageMovedOnByItselfIsDropped();
    void moveFromShowingWaitsForThePageChange_data();
    void moveFromShowingWaitsForThePageChange();
    void clickDuringDeferredWorkIsDroppedButThePageMovesOn();
    void pageShownAgainAfterJumpIsConnectedOnce();
    void clearedFrameIsBuiltAgain();
    void settingTheSameManagerKeepsOneConnection();
    void ownManagerGoesBeforeTheFrames();
    void taskInfoFallsBackToWelcome();
    void labelClicksItsBuddy();
};

void tst_PluginWidget::walksTheTaskAndBuildsEachPageOnce()
{
    Wizard wizard;
    QSignalSpy titles(&wizard.widget, &TUlkPluginWidget::titleChange);
    QSignalSpy backs(&wizard.widget, &TUlkPluginWidget::enableBack);

    // The first next leaves the home page for One. Back is enabled there because this task has
    // priority 100, which means it was chosen on the home page.
    wizard.widget.next();
    QCOMPARE(wizard.shownPage(), wizard.action->one);
    QCOMPARE(titles.last().first().toString(), QString("Title of One"));
    QCOMPARE(backs.last().first().toBool(), true);

    wizard.widget.next();
    QCOMPARE(wizard.shownPage(), wizard.action->two);
    QCOMPARE(wizard.action->one->commits, 1);

    // Going back hides Two but never commits it. Only a forward move commits the page that is
    // left.
    wizard.widget.back();
    QCOMPARE(wizard.shownPage(), wizard.action->one);
    QCOMPARE(wizard.action->two->hidings, 1);
    QCOMPARE(wizard.action->two->commits, 0);

    // Returning to Two shows the existing frame again: builds stay at 1 while showings rise to 2.
    wizard.widget.next();
    QCOMPARE(wizard.shownPage(), wizard.action->two);
    QCOMPARE(wizard.action->one->builds, 1);
    QCOMPARE(wizard.action->two->builds, 1);
    QCOMPARE(wizard.action->two->showings, 2);

    // Back from the first page is the home page again.
    wizard.widget.back();
    wizard.widget.back();
    QCOMPARE(wizard.shownPage(), wizard.widget.homePage());
    // Back is disabled once the home page is on screen again.
    QCOMPARE(backs.last().first().toBool(), false);
}

void tst_PluginWidget::backFromTheFirstPageOnlyWhereTheHomePageStays_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<bool>("firstPageBack");
    QTest::newRow("task chosen on the home page") << 100 << true;
    // The home page would enter it again at once.
    QTest::newRow("imperative task") << 50000 << false;
}

void tst_PluginWidget::backFromTheFirstPageOnlyWhereTheHomePageStays()
{
    QFETCH(int, priority);
    Wizard wizard;
    // updatePriority copies nextPriority into m_priority, so the widget sees the row's priority
    // when it decides on Back for page One.
    wizard.action->nextPriority = priority;
    wizard.action->updatePriority();
    QSignalSpy backs(&wizard.widget, &TUlkPluginWidget::enableBack);

    wizard.widget.next();
    QCOMPARE(wizard.shownPage(), wizard.action->one);
    QTEST(backs.last().first().toBool(), "firstPageBack");
    wizard.widget.next();
    QCOMPARE(backs.last().first().toBool(), true);
    wizard.widget.back();
    QCOMPARE(wizard.shownPage(), wizard.action->one);
    QTEST(backs.last().first().toBool(), "firstPageBack");
}

void tst_PluginWidget::lastPageEnablesNextOnce()
{
    Wizard wizard;
    QSignalSpy nexts(&wizard.widget, &TUlkPluginWidget::enableNext);
    wizard.widget.next();
    wizard.widget.next();
    // The spy is cleared just before the move to Three, so only that move's emissions are counted.
    nexts.clear();
    wizard.widget.next();
    QCOMPARE(wizard.shownPage(), wizard.action->three);
    QCOMPARE(nexts.count(), 1);
    QCOMPARE(nexts.first().first().toBool(), true);
    // refreshButtons with nothing changed must not emit enableNext again; the count stays at 1.
    wizard.widget.refreshButtons();
    QCOMPARE(nexts.count(), 1);
}

void tst_PluginWidget::finishingWithShutdownClosesLaterAndOnlyOnce()
{
    Wizard wizard;
    wizard.action->setShutdownOnFinish(true);
    QSignalSpy shutdowns(&wizard.widget, &TUlkPluginWidget::shutdown);
    // Four moves are home to One, One to Two, Two to Three, and Three to the finish.
    for (int step = 0; step < 4; ++step)
        wizard.widget.next();
    QCOMPARE(wizard.action->three->commits, 1);
    // Right after the finish no shutdown has come yet. It arrives later from the event loop, which
    // QTRY_COMPARE keeps running until it does.
    QCOMPARE(shutdowns.count(), 0);
    QTRY_COMPARE(shutdowns.count(), 1);

    // A next or back after the finish commits nothing more, and the manager has no current page
    // left.
    wizard.widget.next();
    wizard.widget.back();
    QCOMPARE(wizard.action->three->commits, 1);
    QCOMPARE(wizard.manager.currentPage(), nullptr);
}

void tst_PluginWidget::finishingWithoutShutdownReturnsHome()
{
    Wizard wizard;
    QSignalSpy backs(&wizard.widget, &TUlkPluginWidget::enableBack);
    QSignalSpy shutdowns(&wizard.widget, &TUlkPluginWidget::shutdown);
    for (int step = 0; step < 4; ++step)
        wizard.widget.next();
    QCOMPARE(wizard.action->three->commits, 1);
    QCOMPARE(wizard.shownPage(), wizard.widget.homePage());
    QCOMPARE(backs.last().first().toBool(), false);
    // The 20 ms wait runs the event loop so that any late shutdown would have arrived before the
    // count is checked.
    QTest::qWait(20);
    QCOMPARE(shutdowns.count(), 0);
}

void tst_PluginWidget::failedNextDoesNotCommitAgain()
{
    Wizard wizard;
    // The action has no page called "Missing", so every next from Two fails.
    wizard.action->two->setNextPages(QStringList("Missing"));
    wizard.widget.next();
    wizard.widget.next();
    wizard.widget.next();
    // Only the first failing next hides and commits Two. The repeated attempt leaves both counts
    // at 1, and Two stays on screen.
    wizard.widget.next();
    QCOMPARE(wizard.shownPage(), wizard.action->two);
    QCOMPARE(wizard.action->two->hidings, 1);
    QCOMPARE(wizard.action->two->commits, 1);
}

void tst_PluginWidget::clickDuringPageChangeIsDropped()
{
    Wizard wizard;
    wizard.widget.next();
    // The hook is set after One is on screen, so it fires on the commit that the button click
    // causes. The second click, delivered during that commit, is dropped: Two is shown once and
    // never committed.
    wizard.action->one->onCommit = [&wizard] { wizard.clickMeanwhile(); };
    wizard.button.click();
    QCOMPARE(wizard.shownPage(), wizard.action->two);
    QCOMPARE(wizard.action->one->commits, 1);
    QCOMPARE(wizard.action->two->showings, 1);
    QCOMPARE(wizard.action->two->commits, 0);
}

// The page's own move ends inside the page change that the click started;
// a second click arriving after it is still part of that change.
void tst_PluginWidget::clickAfterAPageMovedOnByItselfIsDropped()
{
    Wizard wizard;
    wizard.widget.next();
    CountingPage *two = wizard.action->two;
    // The hook clears itself first, so showing a page again cannot fire it again. The move it
    // emits takes the widget to Three, and the click it then queues must not commit Three.
    two->onShown = [two, &wizard] {
        two->onShown = nullptr;
        emit two->moveNext();
        wizard.clickMeanwhile();
    };
    wizard.button.click();
    QCOMPARE(wizard.shownPage(), wizard.action->three);
    QCOMPARE(wizard.manager.currentPage(), wizard.action->three);
    QCOMPARE(wizard.action->three->commits, 0);
}

void tst_PluginWidget::moveFromShowingWaitsForThePageChange_data()
{
    QTest::addColumn<bool>("click");
    QTest::newRow("alone") << false;
    QTest::newRow("with a click meanwhile") << true;
}

// The page that moved on is hidden and committed, and the last page shown is
// the one on screen; the click comes while the page change still runs.
void tst_PluginWidget::moveFromShowingWaitsForThePageChange()
{
    QFETCH(bool, click);
    Wizard wizard;
    wizard.widget.next();
    CountingPage *two = wizard.action->two;
    // moveNext is emitted from showing(), before Two is on screen. The widget still finishes
    // showing Two, then hides and commits it and moves to Three. The title that was emitted last
    // is Three's.
    two->onShowing = [two, click, &wizard] {
        emit two->moveNext();
        if (click)
            wizard.clickMeanwhile();
    };
    QSignalSpy titles(&wizard.widget, &TUlkPluginWidget::titleChange);

    wizard.button.click();
    QCOMPARE(wizard.shownPage(), wizard.action->three);
    QCOMPARE(wizard.manager.currentPage(), wizard.action->three);
    QCOMPARE(titles.last().first().toString(), QString("Title of Three"));
    QCOMPARE(two->showings, 1);
    QCOMPARE(two->hidings, 1);
    QCOMPARE(two->commits, 1);
    QCOMPARE(wizard.action->three->commits, 0);
}

void tst_PluginWidget::clickDuringDeferredWorkIsDroppedButThePageMovesOn()
{
    Wizard wizard;
    wizard.widget.next();
    CountingPage *one = wizard.action->one;
    TUlkPluginPage *shownDuringWork = nullptr;
    // Inside the deferred slot, the queued click is delivered while One is still shown, and it is
    // dropped. The moveNext that follows still takes the widget to Two without committing Two.
    one->onWork = [&] {
        wizard.clickMeanwhile();
        shownDuringWork = wizard.shownPage();
        emit one->moveNext();
    };
    // The page is handed its slot work() to run later; QTRY_COMPARE runs the event loop until
    // work() has run once.
    one->progressBegin("1work()");
    QTRY_COMPARE(one->worked, 1);
    QCOMPARE(shownDuringWork, one);
    QCOMPARE(wizard.shownPage(), wizard.action->two);
    QCOMPARE(one->commits, 1);
    QCOMPARE(wizard.action->two->commits, 0);
}

void tst_PluginWidget::pageShownAgainAfterJumpIsConnectedOnce()
{
    Wizard wizard;
    wizard.widget.next();
    // A page that is shown again without being hidden stays connected.
    wizard.widget.showPage(wizard.action->one);
    // The spy is created after the jump, so it counts only the emission below. A count of 1 means
    // One's signals are connected once, not twice.
    QSignalSpy nexts(&wizard.widget, &TUlkPluginWidget::enableNext);
    emit wizard.action->one->enableNext(false);
    QCOMPARE(nexts.count(), 1);
    emit wizard.action->one->moveNext();
    QCOMPARE(wizard.shownPage(), wizard.action->two);
    QCOMPARE(wizard.action->one->commits, 1);
}

void tst_PluginWidget::clearedFrameIsBuiltAgain()
{
    Wizard wizard;
    wizard.widget.next();
    wizard.widget.back();
    // clearStack leaves one widget in the stack. Re-entering the task then has to build One again,
    // so its builds count reaches 2.
    wizard.widget.clearStack();
    QCOMPARE(wizard.widget.count(), 1);
    wizard.widget.changeTask(wizard.action);
    wizard.widget.next();
    QCOMPARE(wizard.shownPage(), wizard.action->one);
    QCOMPARE(wizard.action->one->builds, 2);
}

void tst_PluginWidget::settingTheSameManagerKeepsOneConnection()
{
    Wizard wizard;
    // Setting the manager that is already set must not add a second connection. One changed signal
    // gives one titleChange.
    wizard.widget.setManager(&wizard.manager, false);
    QSignalSpy titles(&wizard.widget, &TUlkPluginWidget::titleChange);
    emit wizard.manager.changed(wizard.action->one);
    QCOMPARE(titles.count(), 1);

    // After the manager is removed, its changed signal no longer reaches the widget. next() and
    // cancel() are then called with no manager set.
    wizard.widget.setManager(nullptr);
    QCOMPARE(wizard.widget.manager(), nullptr);
    emit wizard.manager.changed(wizard.action->two);
    QCOMPARE(titles.count(), 1);
    wizard.widget.next();
    wizard.widget.cancel();
}

void tst_PluginWidget::ownManagerGoesBeforeTheFrames()
{
    // No manager is passed, so the plugin is added to the one the widget reports as its own.
    auto *widget = new TUlkPluginWidget(nullptr, "fpPluginWidget");
    auto *plugin = new FixturePlugin(widget->manager(), "P");
    auto *task = new CountingAction(plugin, QStringLiteral("A"), 100);
    widget->changeTask(task);
    widget->next();
    const PageEndWatch watch(task->one);
    QVERIFY(watch.frame);

    // Deleting the widget must destroy page One while the frame it was built into still exists,
    // which the watch records.
    delete widget;
    QVERIFY(!watch.page);
    QVERIFY(watch.frameOutlivedPage);
}

void tst_PluginWidget::taskInfoFallsBackToWelcome()
{
    Wizard wizard;
    QSignalSpy titles(&wizard.widget, &TUlkPluginWidget::titleChange);
    QSignalSpy images(&wizard.widget, &TUlkPluginWidget::imageChange);
    // A task shows its heading. Null falls back to the welcome title with a null image.
    wizard.widget.displayTaskInfo(wizard.action);
    QCOMPARE(titles.last().first().toString(), QString("Heading of A"));
    wizard.widget.displayTaskInfo(nullptr);
    QCOMPARE(titles.last().first().toString(), QString("Welcome to the Kivrel Wizard"));
    QVERIFY(images.last().first().toString().isNull());
}

void tst_PluginWidget::labelClicksItsBuddy()
{
    QWidget window;
    auto *box = new QCheckBox(&window);
    auto *label = new TUlkLabel(box, QStringLiteral("Restart now"), &window);
    label->move(40, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A right-click on the label toggles the check box it names. After the box is deleted, the
    // test still left-clicks the label, whose buddy is now gone.
    QTest::mouseClick(label, Qt::RightButton);
    QTRY_VERIFY(box->isChecked());
    delete box;
    QTest::mouseClick(label, Qt::LeftButton);
}

QTEST_MAIN(tst_PluginWidget)
#include "tst_pluginwidget.moc"
