#ifndef PAGEFIXTURE_H
#define PAGEFIXTURE_H

#include "../payload/packedarchive.h"
#include "stpmanager.h"
#include "tpayload.h"
#include "ulkframe.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginmanager.h"
#include "ulkpluginpage.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A setup plugin with its manager "SetupManager" and an empty install
// action, the owners that a setup page looks up, and a frame to build the
// page into.
class PageFixture
{
public:
    PageFixture()
    {
        plugin->setPointerSymbol(QStringLiteral("SetupManager"), setupManager);
        plugin->addAction(action);
    }

    PageFixture(const PageFixture &) = delete;
    PageFixture &operator=(const PageFixture &) = delete;

    // Written to a file, which the manager reads as it reads any.
    bool describe(const QString &document)
    {
        QFile file(dir.filePath(QStringLiteral("setup.xml")));
        if (!file.open(QIODevice::WriteOnly) || file.write(document.toUtf8()) < 0)
            return false;
        file.close();
        setupManager->setConfigPath(file.fileName());
        return setupManager->isConfigured();
    }

    // Packs the archive onto a stub and opens it as the action's payload.
    bool openPayload(const PackedArchive &archive)
    {
        const QString file = dir.filePath(QStringLiteral("installer"));
        payload = std::make_unique<TPayload>("pAyLodE");
        if (archive.write(file) != 0 || !payload->open(file))
            return false;
        action->setPointerSymbol(QStringLiteral("__payload__"), payload.get());
        return true;
    }

    // The page goes to the action, which owns it.
    template <typename Page> Page *addPage()
    {
        auto *page = new Page(action);
        action->addPage(page);
        return page;
    }

    bool build(TUlkPluginPage *page)
    {
        if (!page->build(&frame))
            return false;
        frame.resize(400, 300);
        frame.show();
        return true;
    }

    QTemporaryDir dir;
    std::unique_ptr<TPayload> payload;
    TUlkPluginManager manager;
    TUlkPlugin *plugin = new TUlkPlugin(&manager, nullptr, "Setup");
    TStpManager *setupManager = new TStpManager(QString(), plugin);
    TUlkPluginAction *action = new TUlkPluginAction(plugin, QStringLiteral("SetupInstallAction"));
    // Gone before the pages, which hold no widgets in their destructors.
    TUlkFrame frame;
};

#endif
