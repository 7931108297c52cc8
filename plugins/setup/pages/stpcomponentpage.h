#ifndef STPCOMPONENTPAGE_H
#define STPCOMPONENTPAGE_H

#include "stppage.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

class QLabel;
class QTreeWidgetItem;
class TStpHandler;
class TStpListView;
class TStpManager;
class TUlkPluginAction;

// Lets the user choose the components to install: the interactive handlers
// as check items below one heading item per group. Next enables exactly
// the handlers whose boxes are on.
class TStpComponentPage : public TStpPage
{
    Q_OBJECT

public:
    explicit TStpComponentPage(TUlkPluginAction *action);
    ~TStpComponentPage() override;

    QString title() const override;
    // The handlers' own pages replace the following pages when there are any.
    void requestPages() override;
    QString sideBarImageName() const override;

    // Handlers of the manager whose check box is on.
    int selectedCount() const;

public slots:
    bool prepare() override;
    bool build(TUlkFrame *frame) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    virtual void reload();
    virtual void start();
    void commit() override;
    virtual void selectionChanged(QTreeWidgetItem *item);

private:
    // A handler that dies with a rebuilt list leaves a null key behind, never
    // one that a new handler could take over.
    struct SItem
    {
        QPointer<TStpHandler> handler;
        QTreeWidgetItem *item;
    };

    QTreeWidgetItem *itemOf(const TStpHandler *handler) const;
    QTreeWidgetItem *groupItem(const QString &group);
    QString chooserValue(const QString &key, const QString &defaultValue) const;

    QPointer<QLabel> m_headingLabel;
    QPointer<QLabel> m_messageLabel;
    QPointer<TStpListView> m_handlerList;
    QList<SItem> m_items;
    QMap<QString, QTreeWidgetItem *> m_groups;
};

#endif
