#ifndef STPGRAVELLEDOCSINTROPAGE_H
#define STPGRAVELLEDOCSINTROPAGE_H

#include "stppage.h"

#include <QString>

class QLabel;
class TUlkPluginAction;

// The welcome page of the documentation: where else the documentation can
// be read, and that Next installs it.
class TStpGravelleDocsIntroPage : public TStpPage
{
    Q_OBJECT

public:
    // The web site and the name of the disc the documentation also comes
    // on; null ones read as neutral words.
    explicit TStpGravelleDocsIntroPage(
        TUlkPluginAction *action, const QString &site = QString(), const QString &disc = QString());
    ~TStpGravelleDocsIntroPage() override;

    QString title() const override;

public slots:
    bool prepare() override;
    bool build(TUlkFrame *frame) override;
    bool shown() override;
    bool hiding() override;

private:
    QLabel *m_heading = nullptr;
    QString m_site;
    QString m_disc;
};

#endif
