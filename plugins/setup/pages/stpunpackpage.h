#ifndef STPUNPACKPAGE_H
#define STPUNPACKPAGE_H

#include "ulkpluginpage.h"

class QLabel;
class TStpInstallAction;
class TStpManager;

// Unpacks the whole payload into the install action's work directory, points
// the setup manager at the unpacked description when it has none, loads the
// translations still missing from there and moves on by itself. It is left
// out of the page history.
class TStpUnpackPage : public TUlkPluginPage
{
    Q_OBJECT

public:
    explicit TStpUnpackPage(TStpInstallAction *action);

public slots:
    bool prepare() override;
    bool build(TUlkFrame *frame) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    virtual void unpack();

private:
    enum class Outcome { Unpacked, Failed, NoDescription };

    Outcome unpackInto(const QString &destination);
    void showOutcome(Outcome outcome);
    QString failureMessage() const;
    void loadTranslations(const QString &directory);

    TStpInstallAction *m_installAction;
    QLabel *m_heading = nullptr;
    TStpManager *m_setupManager;
};

#endif
