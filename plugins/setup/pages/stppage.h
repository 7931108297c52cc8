#ifndef STPPAGE_H
#define STPPAGE_H

#include "ulkpluginpage.h"

#include <QPointer>

class TStpManager;
class TUlkXmlNode;
class TUlkPluginAction;

// A page of the setup task: it finds the setup manager that its plugin
// holds as "SetupManager" and shows the manager's side-bar picture.
class TStpPage : public TUlkPluginPage
{
    Q_OBJECT

public:
    TStpPage(TUlkPluginAction *action, const QString &objectName, const QString &title,
        const char *nextPages);
    ~TStpPage() override;

    QString sideBarImageName() const override;

    // Null for a page outside a setup plugin.
    TStpManager *setupManager() const;
    // The manager's installation description; none without a manager.
    TUlkXmlNode *configRoot() const;
    // The description the page's texts are filled from (stpDescription).
    TUlkXmlNode *description() const;

protected:
    // Takes the manager the plugin holds now.
    void findSetupManager();

private:
    QPointer<TStpManager> m_setupManager;
};

#endif
