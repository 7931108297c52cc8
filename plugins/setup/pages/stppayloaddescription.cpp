#include "stppayloaddescription.h"

#include "stpinstallaction.h"
#include "stpmanager.h"
#include "stppagehelpers.h"
#include "stpworkdirectory.h"
#include "tpayload.h"
#include "ulklog.h"
#include "ulkpluginpage.h"
#include "ulkxmlelement.h"

#include <QDir>
#include <QFile>

namespace {

const QString configGroup = QStringLiteral("config");

TUlkXmlNode *readDescription(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ulkLog(QStringLiteral("Could not open %1 for read").arg(fileName));
        return nullptr;
    }
    TStpOwnedXmlNode document(new TUlkXmlElement(nullptr, QString()));
    document->read(&file);
    ulkLog(QStringLiteral("Successfully loaded configuration from %1").arg(fileName));
    return document->takeChild(QStringLiteral("setup"));
}

TUlkXmlNode *notUnpacked()
{
    ulkLog(QStringLiteral("Payload could not unpack configuration"));
    return nullptr;
}

} // namespace

TUlkXmlNode *stpReadPayloadDescription(TPayload *payload)
{
    if (!payload)
        return notUnpacked();
    // The temporary base is not chosen yet; a private directory of its own,
    // taken along when it goes, keeps others' files out of the description.
    TStpWorkDirectory directory;
    if (!directory.make(QDir::tempPath())
        || !payload->unpackAt(configGroup, directory.path(), directory.descriptor()))
        return notUnpacked();
    ulkLog(QStringLiteral("unpacked config to %1").arg(directory.path()));
    return readDescription(QDir(directory.path()).filePath(QStringLiteral("setup.xml")));
}

TUlkXmlNode *stpDescription(const TUlkPluginPage *page)
{
    const TStpManager *manager = stpSetupManager(page);
    if (TUlkXmlNode *root = manager ? manager->configRoot() : nullptr)
        return root;
    auto *install = qobject_cast<TStpInstallAction *>(page->action());
    return install ? install->payloadDescription() : nullptr;
}
