/*
 * Rows for the home page's task tree. A row either carries a category title with a fixed order, or
 * wraps a plugin action and shows that action's icon and title. Sorting on column 0 ranks rows by
 * priority, highest first.
 */
#include "ulkactionlistboxitem.h"

#include "ulkpluginaction.h"

#include <QIcon>

TUlkActionListBoxItem::TUlkActionListBoxItem(
    QTreeWidgetItem *parent, const QString &text, int order)
    : QTreeWidgetItem(parent, QStringList(text), Type)
    , m_order(order)
{ }

TUlkActionListBoxItem::TUlkActionListBoxItem(QTreeWidget *view, const QString &text, int order)
    : QTreeWidgetItem(view, QStringList(text), Type)
    , m_order(order)
{ }

TUlkActionListBoxItem::TUlkActionListBoxItem(QTreeWidget *view, TUlkPluginAction *task)
    : QTreeWidgetItem(view, Type)
    , m_task(task)
{
    // The row is filled only here, so later changes to the action's title or pixmap do not show.
    showTask();
}

TUlkActionListBoxItem::TUlkActionListBoxItem(QTreeWidgetItem *parent, TUlkPluginAction *task)
    : QTreeWidgetItem(parent, Type)
    , m_task(task)
{
    showTask();
}

void TUlkActionListBoxItem::showTask()
{
    if (!m_task)
        return;
    const QPixmap picture = m_task->pixmap();
    if (!picture.isNull())
        setIcon(0, QIcon(picture));
    setText(0, m_task->title());
}

int TUlkActionListBoxItem::rtti() const
{
    return type();
}

TUlkPluginAction *TUlkActionListBoxItem::action() const
{
    return m_task;
}

int TUlkActionListBoxItem::priority() const
{
    // m_task is a QPointer, so once the action is destroyed this falls back to m_order, which
    // stays 0 for task rows.
    return m_task ? m_task->priority() : m_order;
}

// Compared, not subtracted: extreme priorities must not overflow.
bool TUlkActionListBoxItem::operator<(const QTreeWidgetItem &other) const
{
    const QTreeWidget *view = treeWidget();
    if (view && view->sortColumn() != 0)
        return QTreeWidgetItem::operator<(other);
    if (other.type() != Type)
        return false;
    // A higher priority counts as less, so with 200 against 150 this returns true and the 200 row
    // sorts above in the ascending sort.
    return priority() > static_cast<const TUlkActionListBoxItem &>(other).priority();
}
