#include "stppayloaddescription.h"

#include "stpinstallaction.h"
#include "stpmanager.h"
#include "stppagehelpers.h"
#include "stptmplocation.h"
#include "stpworkdirectory.h"
#include "tpayload.h"
#include "ulklog.h"
#include "ulkpluginpage.h"
#include "ulkxmlnode.h"

#include <QDir>

namespace {

const QString configGroup = QStringLiteral("config");

// Through the directory's descriptor, so a name swapped in below the base
// is never what is read.
TUlkXmlNode *readDescription(const TStpWorkDirectory &directory)
{
    const QString name = QStringLiteral("setup.xml");
    const QString fileName = QDir(directory.path()).filePath(name);
    QString fault;
    TUlkXmlNode *description = stpReadDescriptionAt(directory.descriptor(), name, fileName, fault);
    if (fault.isNull())
        ulkLog(QStringLiteral("Successfully loaded configuration from %1").arg(fileName));
    return description;
}

TUlkXmlNode *notUnpacked()
{
    ulkLog(QStringLiteral("Payload could not unpack configuration"));
    return nullptr;
}

// The handler looks for its installer below the unpacked files, and below
// the description's relative "root" there.
bool holdsInstaller(const TPayload &payload, const QString &installer, const QString &root)
{
    if (installer.isEmpty() || QDir::isAbsolutePath(installer))
        return false;
    if (payload.holdsFile(installer))
        return true;
    return !root.isNull() && QDir::isRelativePath(root)
        && payload.holdsFile(QDir(root).filePath(installer));
}

} // namespace

TUlkXmlNode *stpReadPayloadDescription(TPayload *payload)
{
    if (!payload)
        return notUnpacked();
    // The temporary base is not chosen yet: the one the page would take for
    // what goes there, and a private directory of its own below it, taken
    // along when it goes, keep others' files out of the description.
    // Only read, never run: a base mounted noexec serves as well.
    const QString base = stpFindTmpLocation(payload->groupSize(configGroup, 1024), false);
    TStpWorkDirectory directory;
    if (base.isEmpty() || !directory.make(base)
        || !payload->unpackAt(configGroup, directory.path(), directory.descriptor()))
        return notUnpacked();
    ulkLog(QStringLiteral("unpacked config to %1").arg(directory.path()));
    return readDescription(directory);
}

TUlkXmlNode *stpDescription(const TUlkPluginPage *page)
{
    const TStpManager *manager = stpSetupManager(page);
    if (TUlkXmlNode *root = manager ? manager->configRoot() : nullptr)
        return root;
    auto *install = qobject_cast<TStpInstallAction *>(page->action());
    return install ? install->payloadDescription() : nullptr;
}

bool stpRunsPayloadInstallers(
    TStpManager *manager, TUlkXmlNode *description, const TPayload *payload)
{
    if (!description)
        return false;
    const QString component = QStringLiteral("component");
    const QString root = stpDescriptionRoot(description);
    for (auto it = description->begin(component); it != description->end(); it.next()) {
        const QString kind = it.current()->child(QStringLiteral("handler"))->text();
        if (kind == QLatin1String("instexe"))
            return true;
        if (kind == QLatin1String("instrpm") && payload && manager
            && holdsInstaller(*payload, manager->componentInstaller(it.current()), root))
            return true;
    }
    return false;
}
