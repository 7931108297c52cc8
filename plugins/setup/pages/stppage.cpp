/*
 * Implements the base setup page: the constructor looks up the plugin's setup manager once, and
 * the accessors fall back to an empty picture path or a null description when no manager was
 * found.
 */
#include "stppage.h"

#include "stpmanager.h"
#include "stppagehelpers.h"
#include "stppayloaddescription.h"

TStpPage::TStpPage(TUlkPluginAction *action, const QString &objectName, const QString &title,
    const char *nextPages)
    : TUlkPluginPage(action, objectName, title, nextPages)
{
    findSetupManager();
}

TStpPage::~TStpPage() = default;

QString TStpPage::sideBarImageName() const
{
    return m_setupManager ? m_setupManager->sidebarPath() : QString();
}

TStpManager *TStpPage::setupManager() const
{
    return m_setupManager;
}

TUlkXmlNode *TStpPage::configRoot() const
{
    return m_setupManager ? m_setupManager->configRoot() : nullptr;
}

TUlkXmlNode *TStpPage::description() const
{
    return stpDescription(this);
}

void TStpPage::findSetupManager()
{
    // Held in a QPointer, so a manager deleted later reads as null and does not dangle.
    m_setupManager = stpSetupManager(this);
}
