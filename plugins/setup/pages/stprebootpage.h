#ifndef STPREBOOTPAGE_H
#define STPREBOOTPAGE_H

#include "stppage.h"
#include "ulkmessagefactory.h"

class QCheckBox;
class QLabel;
class TUlkPluginAction;

// The last page when a component needs the system restarted: it says so and
// offers a box, off at first, to restart now. Without the manager's reboot
// flag the page is left out.
class TStpRebootPage : public TStpPage
{
    Q_OBJECT

public:
    explicit TStpRebootPage(TUlkPluginAction *action);
    ~TStpRebootPage() override;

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
};

#endif
