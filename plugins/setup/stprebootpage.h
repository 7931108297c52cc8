#ifndef STPREBOOTPAGE_H
#define STPREBOOTPAGE_H

#include "ulkmessagefactory.h"
#include "ulkpluginpage.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class TStpManager;
class TUlkPluginAction;

// The last page when a component needs the system restarted: it says so and
// offers a box, off at first, to restart now. Without the manager's reboot
// flag the page is left out.
class TStpRebootPage : public TUlkPluginPage
{
    Q_OBJECT

public:
    explicit TStpRebootPage(TUlkPluginAction *action);
    ~TStpRebootPage() override;

    QString sideBarImageName() const override;

public slots:
    bool prepare() override;
    bool build(TUlkFrame *frame) override;
    bool shown() override;
    bool hiding() override;
    void commit() override;

private:
    TUlkMessageFactory messageFactory() const;
    void tellToRestartByHand();

    QLabel *m_heading = nullptr;
    QCheckBox *m_restart = nullptr;
    QPointer<TStpManager> m_manager;
};

#endif
