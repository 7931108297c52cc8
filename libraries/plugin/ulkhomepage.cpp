/*
 * Builds and refreshes the wizard's home page: a status label, a tree of tasks grouped by
 * category, and the selected task's description. findTasks only opens a progress display, while
 * doFindTasks rebuilds the tree from every plugin's actions and creates category rows on demand
 * through categoryItem, caching them by path. When the page is on screen, the first action above
 * the imperative threshold is selected and entered without the user choosing it. Selection changes
 * reach setTask through one stored connection, which makeConnections drops while the tree is being
 * rebuilt.
 */
#include "ulkhomepage.h"

#include "ulkactionlistboxitem.h"
#include "ulkcategory.h"
#include "ulkframe.h"
#include "ulklog.h"
#include "ulkpixmap.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginmanager.h"
#include "ulkpluginwidget.h"
#include "ulksubstitute.h"

#include <QApplication>
#include <QLabel>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Actions below this priority get no row, but they still count toward progress.
const int listedPriority = 100;
// A task above this priority expands the category row that holds it.
const int openingPriority = 5000;
// Priorities strictly above this, 50000 and up, make a task imperative, and such a task is always
// above listedPriority and therefore listed.
const int imperativePriority = 49999;

bool isImperative(const TUlkPluginAction *task)
{
    return task->priority() > imperativePriority;
}

void alignLikeText(QLabel *label)
{
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
}

// "Administrative Tasks" shows administrative_tasks.png.
QString categoryPictureName(const QString &name)
{
    return name.toLower().replace(QLatin1Char(' '), QLatin1Char('_')) + QLatin1String(".png");
}

} // namespace

TUlkHomePage::TUlkHomePage(TUlkPluginWidget *widget)
    : TUlkPluginPage(nullptr, QString(), tr("Welcome to the Corvane Kivrel Wizard"), nullptr)
    , m_widget(widget)
{ }

TUlkPluginManager *TUlkHomePage::manager() const
{
    // m_widget is dereferenced without a check and must be non-null, while the manager it returns
    // may be null.
    return m_widget->manager();
}

QString TUlkHomePage::sideBarImageName() const
{
    const TUlkPluginManager *owner = manager();
    return owner ? owner->sideBarImageName() : QString();
}

bool TUlkHomePage::build(TUlkFrame *frame)
{
    TUlkPluginPage::build(frame);
    m_mainLayout = new QVBoxLayout(frame);
    m_mainLayout->setObjectName(QStringLiteral("mainLayout"));
    m_mainLayout->setContentsMargins(6, 6, 6, 6);
    m_mainLayout->setSpacing(6);

    m_mainLabel = new QLabel(frame);
    m_mainLabel->setObjectName(QStringLiteral("mainLabel"));
    alignLikeText(m_mainLabel);
    m_mainLayout->addWidget(m_mainLabel);

    m_tasks = new QTreeWidget(frame);
    m_tasks->setObjectName(QStringLiteral("lbTasks"));
    m_tasks->setColumnCount(1);
    m_tasks->setHeaderLabels(QStringList(tr("Name")));
    m_tasks->setHeaderHidden(true);
    m_tasks->setRootIsDecorated(true);
    // An ascending sort on column 0 uses TUlkActionListBoxItem::operator<, so rows with higher
    // priority come first as they are inserted.
    m_tasks->setSortingEnabled(true);
    m_tasks->sortByColumn(0, Qt::AscendingOrder);
    m_mainLayout->addWidget(m_tasks);

    m_description = new QLabel(tr("Please select a task"), frame);
    m_description->setObjectName(QStringLiteral("taskDescription"));
    alignLikeText(m_description);
    m_mainLayout->addWidget(m_description);

    // The connection is made only after the tree exists, because makeConnections returns early
    // while m_tasks is null.
    makeConnections(true);
    return true;
}

bool TUlkHomePage::showing()
{
    findTasks();
    // Only an existing selection enables Next here; with none, the button is left as it was.
    if (selectedTask())
        emit enableNext(true);
    return true;
}

void TUlkHomePage::findTasks()
{
    progressBegin("1doFindTasks()");
    progressMessage(tr("Updating task list..."));
    // m_progressTotal is the count from the last rebuild, 0 the first time; doFindTasks widens the
    // range if more actions turn up.
    progressRange(0, m_progressTotal);
}

// The progress display processes events, so a second pending rebuild could
// run inside this one and free the rows it is filling: it is dropped.
void TUlkHomePage::doFindTasks()
{
    TUlkPluginManager *owner = manager();
    // Nothing happens before build() has created the tree or while there is no manager.
    if (m_rebuilding || !owner || !m_tasks)
        return;
    // The rollback resets m_rebuilding on every exit from this function.
    const QScopedValueRollback<bool> scope(m_rebuilding, true);
    // Disconnecting first stops the selection changes caused by clear() and by inserting rows from
    // reaching setTask.
    makeConnections(false);
    // Priorities are refreshed before any are read, so listing, expanding and the imperative
    // choice all see current values.
    owner->updatePriorities();
    m_tasks->clear();
    // clear() deleted the cached category rows along with the rest of the tree, so the cache must
    // be emptied with it.
    m_categoryItems.clear();

    int counted = 0;
    TUlkPluginAction *imperative = nullptr;
    TUlkActionListBoxItem *imperativeRow = nullptr;
    const QList<TUlkPlugin *> plugins = owner->plugins();
    for (const TUlkPlugin *plugin : plugins) {
        const QList<TUlkPluginAction *> tasks = plugin->actions();
        for (TUlkPluginAction *task : tasks) {
            const int priority = task->priority();
            TUlkActionListBoxItem *row = priority >= listedPriority ? addTaskRow(task) : nullptr;
            // Only the first imperative action in plugin order is kept; with priorities 60000 and
            // then 70000, the 60000 one is chosen.
            if (isImperative(task) && !imperative) {
                ulkLog(QStringLiteral("Setting imperative action: %1").arg(task->objectName()));
                imperative = task;
                imperativeRow = row;
            }
            ++counted;
            // For example, with a previous total of 3, the fourth action widens the range to 0..4
            // before the update.
            if (counted > m_progressTotal)
                progressRange(0, counted);
            progressUpdate(counted);
        }
    }

    showStatus();
    makeConnections(true);
    // A rebuild that a plugin asked for while one of its pages is on screen
    // must not switch the task under that page.
    const bool enter = imperative && isOnScreen();
    if (enter && imperativeRow)
        m_tasks->setCurrentItem(imperativeRow);
    // The status text may have changed, so the label's size hint and the layout are recomputed.
    m_mainLabel->updateGeometry();
    m_mainLayout->invalidate();
    // The count is stored so that the next findTasks starts with the right progress range.
    m_progressTotal = counted;
    progressEnd();
    if (enter)
        m_widget->next();
    // Entering the task disconnected this page from the widget; the window
    // must still be shown, so the widget's own signal says so.
    emit m_widget->background(false);
}

TUlkActionListBoxItem *TUlkHomePage::addTaskRow(TUlkPluginAction *task)
{
    // A category path made only of slashes or left empty gives no category row, so the task goes
    // on the top level without a log line.
    TUlkActionListBoxItem *category = categoryItem(task->category());
    if (!category)
        return new TUlkActionListBoxItem(m_tasks, task);
    auto *row = new TUlkActionListBoxItem(category, task);
    const int priority = task->priority();
    ulkLog(QStringLiteral("Task: %1 ( %2 )").arg(task->title(), QString::number(priority)));
    // With priority 6000 the category expands, with 5000 it does not; only the category directly
    // above the task expands, not its ancestors.
    if (priority > openingPriority)
        category->setExpanded(true);
    return row;
}

void TUlkHomePage::showStatus()
{
    // manager() is not checked here; the only shown caller, doFindTasks, has already checked it.
    const QString status = manager()->statusMessage();
    QFont font = m_mainLabel->font();
    // Starting from the application palette drops any red styling left by an earlier status.
    QPalette palette = QApplication::palette();
    if (status.isEmpty()) {
        font.setWeight(QFont::Normal);
        m_mainLabel->setMargin(0);
        m_mainLabel->setAutoFillBackground(false);
        m_mainLabel->setText(
            tr("This tool will help you configure your Corvane software. Please select a task "
               "from the list below and click the button labeled 'Next' to begin."));
    } else {
        font.setWeight(QFont::Bold);
        // Only the Active color group is changed, so the red and white apply only while the window
        // is active.
        palette.setColor(QPalette::Active, QPalette::WindowText, QColor(255, 0, 0));
        palette.setColor(QPalette::Active, QPalette::Window, QColor(255, 255, 255));
        m_mainLabel->setMargin(6);
        // A label paints its background only when asked to.
        m_mainLabel->setAutoFillBackground(true);
        m_mainLabel->setText(status);
    }
    m_mainLabel->setFont(font);
    m_mainLabel->setPalette(palette);
}

bool TUlkHomePage::entersTaskByItself() const
{
    // Unlike doFindTasks, this neither refreshes priorities nor asks whether the page is on
    // screen.
    const TUlkPluginManager *owner = manager();
    if (!owner)
        return false;
    for (const TUlkPlugin *plugin : owner->plugins()) {
        const QList<TUlkPluginAction *> tasks = plugin->actions();
        if (std::any_of(tasks.cbegin(), tasks.cend(), isImperative))
            return true;
    }
    return false;
}

bool TUlkHomePage::isOnScreen() const
{
    // A page that has never been built has no frame and so is never on screen.
    return frame() && m_widget->currentWidget() == frame();
}

TUlkActionListBoxItem *TUlkHomePage::categoryItem(const QString &path)
{
    // Empty segments are dropped when splitting, yet the cache and the registry use the path
    // string as given.
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return nullptr;
    if (TUlkActionListBoxItem *known = m_categoryItems.value(path))
        return known;
    const QString name = parts.takeLast();
    // Recursing on the path without its last segment builds ancestors first: "A/B/C" creates "A",
    // then "A/B", then "A/B/C".
    TUlkActionListBoxItem *parent = categoryItem(parts.join(QLatin1Char('/')));
    // Reading the registry adds a record for an unknown path, so an unregistered category shows an
    // empty title with order 0.
    const QString title = ulkCategoryTitle(path);
    const int order = ulkCategoryOrder(path);
    auto *row = parent ? new TUlkActionListBoxItem(parent, title, order)
                       : new TUlkActionListBoxItem(m_tasks, title, order);
    // The picture comes from the last segment only, so "A/Tools" and "B/Tools" both look for
    // tools.png.
    const QPixmap picture = ulkLoadPixmap(categoryPictureName(name));
    if (!picture.isNull())
        row->setIcon(0, QIcon(picture));
    m_categoryItems.insert(path, row);
    return row;
}

TUlkPluginAction *TUlkHomePage::selectedTask() const
{
    if (!m_tasks)
        return nullptr;
    const QList<QTreeWidgetItem *> selected = m_tasks->selectedItems();
    // A category row has the same type but no action, so selecting it also gives nullptr.
    if (selected.isEmpty() || selected.first()->type() != TUlkActionListBoxItem::Type)
        return nullptr;
    return static_cast<TUlkActionListBoxItem *>(selected.first())->action();
}

QTreeWidgetItem *TUlkHomePage::firstTaskItem() const
{
    return m_tasks ? m_tasks->topLevelItem(0) : nullptr;
}

void TUlkHomePage::setTask(TUlkPluginAction *task)
{
    // Listeners and the widget hear of the change first, even when task is null.
    emit taskChanged(task);
    m_widget->displayTaskInfo(task);
    if (task) {
        m_description->setText(task->description());
        emit enableNext(true);
        return;
    }
    m_description->setText(ulkSubstituteParameters(tr("Please select a task"), manager()));
    emit enableNext(false);
}

void TUlkHomePage::selectTask(QTreeWidgetItem *item)
{
    // Category rows pass this check too, and their null action clears the task and disables Next.
    if (!item || item->type() != TUlkActionListBoxItem::Type)
        return;
    setTask(static_cast<TUlkActionListBoxItem *>(item)->action());
}

void TUlkHomePage::makeConnections(bool on)
{
    // Disconnecting first means repeated calls with true never leave two connections.
    disconnect(m_selection);
    if (!on || !m_tasks)
        return;
    // Qt 6 clears the selection on a click into empty space: nothing changes then.
    m_selection = connect(m_tasks, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> selected = m_tasks->selectedItems();
        // An empty selection becomes nullptr, which selectTask ignores, so the previous task stays
        // in place.
        selectTask(selected.isEmpty() ? nullptr : selected.first());
    });
}
