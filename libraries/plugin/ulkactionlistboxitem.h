#ifndef ULKACTIONLISTBOXITEM_H
#define ULKACTIONLISTBOXITEM_H

#include <QPointer>
#include <QTreeWidgetItem>

class TUlkPluginAction;

// A row of the home page's task tree: a category (no task) or a task. Rows of
// higher priority come first; a category's priority is its order.
class TUlkActionListBoxItem : public QTreeWidgetItem
{
public:
    enum { Type = QTreeWidgetItem::UserType + 1 };

    TUlkActionListBoxItem(QTreeWidgetItem *parent, const QString &text, int order);
    TUlkActionListBoxItem(QTreeWidget *view, const QString &text, int order);
    TUlkActionListBoxItem(QTreeWidget *view, TUlkPluginAction *task);
    TUlkActionListBoxItem(QTreeWidgetItem *parent, TUlkPluginAction *task);

    int rtti() const;
    TUlkPluginAction *action() const;
    int priority() const;

    bool operator<(const QTreeWidgetItem &other) const override;

private:
    void showTask();

    QPointer<TUlkPluginAction> m_task;
    int m_order = 0;
};

#endif
