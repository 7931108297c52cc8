/*
 * Tests the home page of the plugin widget: which task it enters by itself, how it lists tasks by
 * priority and category, how its progress range grows, and what its status label shows. Each test
 * builds a Home, whose manager holds one fixture plugin and whose widget shows that manager. Tasks
 * are added as counting actions before show(). The helpers wait with QTRY_COMPARE for the
 * background signal, which lets the event loop run until the rebuild has ended. The list is read
 * back as one text through rowTexts, so a whole tree compares in one string.
 */
#include "ulkactionlistboxitem.h"
#include "ulkcategory.h"
#include "ulkframe.h"
#include "ulkhomepage.h"
#include "ulkpluginwidget.h"
#include "wizardfixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <utility>

namespace {

struct Home
{
    // Shows the home page and waits for its first rebuild.
    void show()
    {
        // The spy is made before the call so that a background signal sent during it is still
        // counted; one signal marks the end of the rebuild.
        QSignalSpy ends(&widget, &TUlkPluginWidget::background);
        widget.showHomePage();
        QTRY_COMPARE(ends.count(), 1);
    }

    // A null category leaves the action's own category in place, while an empty but non-null one
    // would still be set.
    CountingAction *addTask(const QString &name, int priority, const QString &category = QString())
    {
        auto *task = new CountingAction(plugin, name, priority);
        if (!category.isNull())
            task->setCategory(category);
        return task;
    }

    // Fills the list and waits for the rebuild to end.
    void rebuild()
    {
        QSignalSpy ends(&widget, &TUlkPluginWidget::background);
        // Calls findTasks, the entry a plugin uses to ask for a new list, rather than doFindTasks,
        // which the nested-rebuild test calls directly.
        widget.homePage()->findTasks();
        QTRY_COMPARE(ends.count(), 1);
    }

    QTreeWidget *tasks() const
    {
        // Widgets are found by object name, so renaming lbTasks or taskDescription in the home
        // page breaks these helpers.
        return widget.findChild<QTreeWidget *>(QStringLiteral("lbTasks"));
    }

    QString description() const
    {
        return widget.findChild<QLabel *>(QStringLiteral("taskDescription"))->text();
    }

    // Rows as "title" with their children in brackets, in list order.
    static QString rowTexts(QTreeWidgetItem *row)
    {
        // Children are rendered first and recursively, so any depth of categories folds into one
        // string.
        QStringList children;
        for (int i = 0; i < row->childCount(); ++i)
            children.append(rowTexts(row->child(i)));
        // A trailing "+" marks an expanded row. For example, an expanded Net row holding Task Net
        // gives "Net+[Task Net]", and a leaf gives only its title.
        const QString text = row->text(0) + (row->isExpanded() ? QStringLiteral("+") : QString());
        return children.isEmpty() ? text : text + '[' + children.join(',') + ']';
    }

    QString listTexts() const
    {
        QStringList rows;
        for (int i = 0; i < tasks()->topLevelItemCount(); ++i)
            rows.append(rowTexts(tasks()->topLevelItem(i)));
        return rows.join(',');
    }

    TUlkPluginManager manager;
    // The manager is declared first, so it exists before the plugin and the widget take its
    // address. Reverse destruction removes the widget before the manager.
    FixturePlugin *plugin = new FixturePlugin(&manager, "P");
    TUlkPluginWidget widget { nullptr, "fpPluginWidget", &manager };
};

TUlkPluginPage *shownPage(const TUlkPluginWidget &widget)
{
    // Pages are shown inside TUlkFrame widgets. Any other current widget, or none, gives nullptr,
    // so a comparison with a page fails instead of crashing.
    const auto *frame = qobject_cast<TUlkFrame *>(widget.currentWidget());
    return frame ? frame->page() : nullptr;
}

} // namespace

class tst_HomePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registered so that QSignalSpy can store taskChanged arguments of this pointer type and
        // the test can read them back with value().
        qRegisterMetaType<TUlkPluginAction *>();
    }
    void imperativeTaskIsEnteredAtOnce();
    void firstImperativeTaskIsEntered_data();
    void firstImperativeTaskIsEntered();
    void rebuildUnderATaskPageKeepsThePage();
    void rebuildInsideARebuildIsDropped();
    void listsTasksByPriorityAndCategory();
    void clickingACategoryRowClearsTheTask();
    void progressRangeGrowsWithTheTasks();
    void statusMessageIsShownBoldInRed();
};

void tst_HomePage::imperativeTaskIsEnteredAtOnce()
{
    Home home;
    CountingAction *task = home.addTask(QStringLiteral("Setup"), 50000);
    QStringList order;
    // A null page is recorded as "home", so a home page shown before the task would show up in the
    // order.
    connect(&home.manager, &TUlkPluginManager::changed, this,
        [&order](TUlkPluginPage *page) { order.append(page ? page->objectName() : "home"); });
    connect(&home.widget, &TUlkPluginWidget::background, this,
        [&order](bool hide) { order.append(hide ? "hide" : "show"); });

    home.show();
    // Priority 50000 is imperative. The task's first page "One" becomes current before the widget
    // sends background(false), and the home page never appears in changed.
    QCOMPARE(order, QStringList({ "One", "show" }));
    QCOMPARE(shownPage(home.widget), task->one);
    QCOMPARE(home.widget.homePage()->selectedTask(), task);
    QCOMPARE(home.description(), QString("Description of Setup"));
}

void tst_HomePage::firstImperativeTaskIsEntered_data()
{
    QTest::addColumn<QList<int>>("priorities");
    QTest::addColumn<int>("entered");
    // Priority 50000 or more makes a task imperative. The first such task in adding order is
    // entered, not the highest; an earlier ordinary task at 300 is passed over. At 49999 no task
    // is entered, which the value -1 stands for.
    QTest::newRow("first of two") << QList<int> { 60000, 55000 } << 0;
    QTest::newRow("first, not highest") << QList<int> { 55000, 60000 } << 0;
    QTest::newRow("after an ordinary task") << QList<int> { 300, 50000, 70000 } << 1;
    QTest::newRow("threshold not reached") << QList<int> { 49999 } << -1;
}

void tst_HomePage::firstImperativeTaskIsEntered()
{
    QFETCH(QList<int>, priorities);
    QFETCH(int, entered);
    Home home;
    QList<CountingAction *> tasks;
    for (int priority : priorities)
        tasks.append(home.addTask(QStringLiteral("T%1").arg(priority), priority));
    home.show();
    // With no imperative task the home page itself stays in the frame, and no task is selected.
    if (entered < 0) {
        QCOMPARE(shownPage(home.widget), home.widget.homePage());
        QVERIFY(!home.widget.homePage()->selectedTask());
        return;
    }
    QCOMPARE(shownPage(home.widget), tasks.at(entered)->one);
    QCOMPARE(home.manager.currentAction(), tasks.at(entered));
    QCOMPARE(home.widget.homePage()->selectedTask(), tasks.at(entered));
}

// A plugin may ask for a new list while a page of the imperative task is
// on screen; the wizard stays where it is.
void tst_HomePage::rebuildUnderATaskPageKeepsThePage()
{
    Home home;
    CountingAction *task = home.addTask(QStringLiteral("Setup"), 50000);
    home.show();
    QCOMPARE(shownPage(home.widget), task->one);

    // Rebuilding while the task's page is on screen keeps that page current and does not commit
    // it, so its commit counter stays 0.
    home.rebuild();
    QCOMPARE(shownPage(home.widget), task->one);
    QCOMPARE(home.manager.currentPage(), task->one);
    QCOMPARE(task->one->commits, 0);
}

// The window's progress display processes events, so a second pending
// rebuild can run while the first is filling the list.
void tst_HomePage::rebuildInsideARebuildIsDropped()
{
    Home home;
    home.addTask(QStringLiteral("Disk"), 300, QStringLiteral("Tools"));
    home.addTask(QStringLiteral("Net"), 200, QStringLiteral("Tools"));
    TUlkHomePage *page = home.widget.homePage();
    bool nested = false;
    // On the first progress update the handler runs doFindTasks directly, so a rebuild starts
    // inside the running one. std::exchange returns the old flag, so only that first update nests,
    // and the inner rebuild cannot nest again.
    connect(&home.widget, &TUlkPluginWidget::progUpdate, this, [page, &nested] {
        if (std::exchange(nested, true))
            return;
        page->doFindTasks();
    });
    home.show();
    QVERIFY(nested);
    // Each task is listed once, so the inner rebuild left no doubled rows.
    QCOMPARE(home.listTexts(), QString("Tools[Task Disk,Task Net]"));
}

void tst_HomePage::listsTasksByPriorityAndCategory()
{
    Home home;
    // The category orders are set before any task uses these categories.
    ulkSetCategoryOrder(QStringLiteral("Tools"), 7);
    ulkSetCategoryOrder(QStringLiteral("Tools/Disk"), 2);
    ulkSetCategoryOrder(QStringLiteral("Tools/Net"), 3);
    home.addTask(QStringLiteral("Hidden"), 99, QStringLiteral("Tools"));
    home.addTask(QStringLiteral("Low"), 100, QStringLiteral("/"));
    home.addTask(QStringLiteral("Disk"), 5000, QStringLiteral("Tools/Disk"));
    home.addTask(QStringLiteral("Net"), 5001, QStringLiteral("Tools/Net"));
    home.addTask(QStringLiteral("Mid"), 200, QStringLiteral("/"));
    home.show();
    // The expected text shows several things. Priority 99 is left out while 100 is listed. A
    // category of "/" puts a task at the top level. Top-level tasks come in falling priority. Only
    // the Net category row is expanded.
    QCOMPARE(home.listTexts(), QString("Task Mid,Task Low,Tools[Net+[Task Net],Disk[Task Disk]]"));
    // No task reaches 50000, so nothing is selected and the home page stays shown.
    QVERIFY(!home.widget.homePage()->selectedTask());
    QCOMPARE(shownPage(home.widget), home.widget.homePage());
}

void tst_HomePage::clickingACategoryRowClearsTheTask()
{
    Home home;
    CountingAction *task = home.addTask(QStringLiteral("Disk"), 300, QStringLiteral("Tools"));
    home.show();
    QSignalSpy nexts(home.widget.homePage(), &TUlkPluginPage::enableNext);
    QSignalSpy tasks(home.widget.homePage(), &TUlkHomePage::taskChanged);

    // The only category, Tools, is the first top-level row, and its task is that row's child.
    QTreeWidgetItem *category = home.tasks()->topLevelItem(0);
    home.tasks()->setCurrentItem(category->child(0));
    QCOMPARE(home.description(), QString("Description of Disk"));
    QCOMPARE(home.manager.currentAction(), task);

    // Selecting the category row clears the task: the description falls back to the prompt, Next
    // is disabled, and taskChanged fires again with nullptr.
    home.tasks()->setCurrentItem(category);
    QCOMPARE(home.description(), QString("Please select a task"));
    QCOMPARE(nexts.last().first().toBool(), false);
    // Two taskChanged signals are expected: one for the task row and one for the category row.
    QCOMPARE(tasks.count(), 2);
    QCOMPARE(tasks.last().first().value<TUlkPluginAction *>(), nullptr);
}

void tst_HomePage::progressRangeGrowsWithTheTasks()
{
    Home home;
    for (int i = 0; i < 12; ++i)
        home.addTask(QStringLiteral("T%1").arg(i), 100);
    QSignalSpy ranges(&home.widget, &TUlkPluginWidget::progRange);
    home.show();
    QStringList seen;
    for (const QList<QVariant> &range : ranges)
        seen.append(QStringLiteral("%1-%2").arg(range.at(0).toInt()).arg(range.at(1).toInt()));
    // The maximum starts at 10 and rises by one for each task past ten, so twelve tasks give 10,
    // 11, then 12.
    QCOMPARE(seen, QStringList({ "0-10", "0-11", "0-12" }));
    ranges.clear();
    home.rebuild();
    // A later rebuild starts with the full count of 12 at once.
    QCOMPARE(ranges.first().at(1).toInt(), 12);
}

void tst_HomePage::statusMessageIsShownBoldInRed()
{
    Home home;
    // The status is set before show(), so the first rebuild already displays it.
    home.plugin->status = QStringLiteral("Licence expired");
    home.show();
    const auto *label = home.widget.findChild<QLabel *>(QStringLiteral("mainLabel"));
    QCOMPARE(label->text(), QString("Licence expired"));
    QCOMPARE(label->font().weight(), QFont::Bold);
    QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));

    // The same label pointer is read again after the rebuild. The label is therefore reused, and
    // clearing the status restores the greeting at normal weight.
    home.plugin->status.clear();
    home.rebuild();
    QVERIFY(label->text().startsWith("This tool will help you configure"));
    QCOMPARE(label->font().weight(), QFont::Normal);
}

QTEST_MAIN(tst_HomePage)
#include "tst_homepage.moc"
