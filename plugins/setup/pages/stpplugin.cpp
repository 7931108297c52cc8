/*
 * Builds the setup plugin. It creates the setup manager, publishes it under the symbol
 * "SetupManager" where pages look it up, adds the install action and hands it to the manager, and
 * loads the description from the global "SETUP" path last. The remaining methods only forward to
 * the manager.
 */
#include "stpplugin.h"

#include "stpinstallaction.h"
#include "stpmanager.h"
#include "ulkglobal.h"
#include "ulkpluginmanager.h"

TStpPlugin::TStpPlugin(TUlkPluginManager *manager, const char *name, const QString &payloadFile)
    : TUlkPlugin(manager, nullptr, name)
{
    const QString descriptionPath = ulkGlobalString(QStringLiteral("SETUP"));
    // Without a plugin manager the root path stays empty.
    const QString rootPath = manager ? TUlkPluginManager::appPath() : QString();
    m_setupManager = new TStpManager(rootPath, this);
    setPointerSymbol(QStringLiteral("SetupManager"), m_setupManager);
    auto *action = new TStpInstallAction(this, payloadFile);
    addAction(action);
    m_setupManager->setInstallTask(action);
    // Last, so that the texts made so far see none of the description's values.
    m_setupManager->setConfigPath(descriptionPath);
}

TStpManager *TStpPlugin::setupManager() const
{
    return m_setupManager;
}

void TStpPlugin::setRootPath(const QString &path)
{
    m_setupManager->setRootPath(path);
}

void TStpPlugin::setTranslationList(const QStringList &list)
{
    m_setupManager->setTranslationList(list);
}

void TStpPlugin::rebuild()
{
    m_setupManager->rebuildHandlerList();
}
