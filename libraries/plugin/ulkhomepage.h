#ifndef ULKHOMEPAGE_H
#define ULKHOMEPAGE_H

#include "ulkpluginpage.h"

#include <QMap>
#include <QMetaObject>
#include <QString>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TUlkActionListBoxItem;
class TUlkPluginWidget;

// The plugin widget's first page: every task of the manager that matters,
// in a tree by category, with the chosen task's description. The first task
// above the imperative priority is entered without any user action.
class TUlkHomePage : public TUlkPluginPage
{
    Q_OBJECT

public:
    explicit TUlkHomePage(TUlkPluginWidget *widget);

    TUlkPluginManager *manager() const override;
    QString sideBarImageName() const override;

    // Made on demand with its parents; null for a path without a name in it.
    TUlkActionListBoxItem *categoryItem(const QString &path);
    TUlkPluginAction *selectedTask() const;
    QTreeWidgetItem *firstTaskItem() const;
    // Shown, the page would enter a task at once: one of the tasks is
    // imperative by the priorities found last.
    bool entersTaskByItself() const;

public slots:
    bool build(TUlkFrame *frame) override;
    bool showing() override;
    // The list is filled 1 ms later, from the event loop.
    virtual void findTasks();
    virtual void doFindTasks();
    virtual void setTask(TUlkPluginAction *task);
    // Rows that are not the page's own are ignored.
    virtual void selectTask(QTreeWidgetItem *item);
    virtual void makeConnections(bool on);

signals:
    void taskChanged(TUlkPluginAction *action);

private:
    TUlkActionListBoxItem *addTaskRow(TUlkPluginAction *task);
    void showStatus();
    bool isOnScreen() const;

    QVBoxLayout *m_mainLayout = nullptr;
    QLabel *m_mainLabel = nullptr;
    QTreeWidget *m_tasks = nullptr;
    QLabel *m_description = nullptr;
    TUlkPluginWidget *m_widget;
    int m_progressTotal = 10;
    QMap<QString, TUlkActionListBoxItem *> m_categoryItems;
    QMetaObject::Connection m_selection;
    bool m_rebuilding = false;
};

#endif
