#ifndef STPLISTPAGE_H
#define STPLISTPAGE_H

#include "stp.h"
#include "stpmanager.h"
#include "stppage.h"
#include "stprunoutcome.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QString>
#include <QStringList>

class QLabel;
class QScrollArea;
class QTreeWidgetItem;
class TStpHandler;
class TStpInstallAction;
class TStpListView;
class TUlkFreeDiskSpaceMonitorCollection;

// The page the installation runs on: one item per listed component with a
// picture of its state, the handlers' messages below, then the final heading.
// It stays when the run failed or "display_status" is "always", and moves on
// by itself otherwise. Unpacked files go at the end of every run.
class TStpListPage : public TStpPage
{
    Q_OBJECT

public:
    explicit TStpListPage(TStpInstallAction *action);

    QString title() const override;

    // The disk-usage statistics: one header line, then one line per monitor.
    bool writeStatistics(const QString &path, TUlkFreeDiskSpaceMonitorCollection *monitors);

public slots:
    bool prepare() override;
    bool build(TUlkFrame *frame) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    virtual void reload();
    virtual void start();
    virtual void progUpdate(int done, int total);
    virtual void progMessage(const QString &text);
    virtual void stateChange(STP::eStatus status, TStpHandler *handler);
    void cancel() override;
    virtual void exceptionMessage(STP::eMessageType type, TStpHandler *handler);

protected slots:
    virtual void _startImpl();

private:
    TStpManager::RunResult runManager();
    TStpRunOutcome finishRunShowingWaits(TStpManager::RunResult result);
    void connectManager();
    void presentOutcome(TStpRunOutcome outcome);
    void paintMethodMessage(const QString &text);
    QString heading(TStpRunOutcome outcome) const;
    TUlkFreeDiskSpaceMonitorCollection *monitors() const;

    TStpInstallAction *m_installAction;
    QLabel *m_heading = nullptr;
    QLabel *m_methodMessage = nullptr;
    QScrollArea *m_messageArea = nullptr;
    TStpListView *m_handlerList = nullptr;
    QMap<TStpHandler *, QTreeWidgetItem *> m_items;
    QList<QMetaObject::Connection> m_connections;
    QStringList m_messages;
    bool m_started = false;
    bool m_running = false;
};

#endif
