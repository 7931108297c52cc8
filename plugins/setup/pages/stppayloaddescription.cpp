#include "stppayloaddescription.h"

#include "stpinstallaction.h"
#include "stpmanager.h"
#include "stppagehelpers.h"
#include "stptmppathpage.h"
#include "stpworkdirectory.h"
#include "tpayload.h"
#include "ulklog.h"
#include "ulkpluginpage.h"
#include "ulkxmlnode.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString configGroup = QStringLiteral("config");

// Through the directory's descriptor, so a name swapped in below the base
// is never what is read.
TUlkXmlNode *readDescription(const TStpWorkDirectory &directory)
{
    const QString fileName = QDir(directory.path()).filePath(QStringLiteral("setup.xml"));
    const int fd = openat(directory.descriptor(), "setup.xml", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            close(fd);
        ulkLog(QStringLiteral("Could not open %1 for read").arg(fileName));
        return nullptr;
    }
    TUlkXmlNode *description = stpReadDescription(file, fileName);
    if (ulkIsNotNullXmlNode(description))
        ulkLog(QStringLiteral("Successfully loaded configuration from %1").arg(fileName));
    return description;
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
    // The temporary base is not chosen yet: the one the page would take for
    // what goes there, and a private directory of its own below it, taken
    // along when it goes, keep others' files out of the description.
    const QString base = TStpTmpPathPage::findLocation(payload->groupSize(configGroup, 1024));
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
