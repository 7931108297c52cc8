/*
 * Reads the setup description out of a payload: the "config" group is unpacked into a new
 * temporary directory, and setup.xml there is read into an XML document. Its "setup" element is
 * taken out, and what was unpacked is removed before it is returned. Each failure is logged and
 * gives null.
 */
#include "stppayloaddescription.h"

#include "stppagehelpers.h"
#include "tpayload.h"
#include "ulklog.h"
#include "ulkxmlelement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The one group name both unpacks and removes, so removal matches what was unpacked.
const QString configGroup = QStringLiteral("config");

TUlkXmlNode *readDescription(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ulkLog(QStringLiteral("Could not open %1 for read").arg(fileName));
        return nullptr;
    }
    // The wrapper document is freed with its tree on return; only the element taken out of it
    // leaves.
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
    // Made with mode 0700, so nobody else can put a file of their own there.
    const QTemporaryDir directory(QDir(QDir::tempPath()).filePath(QStringLiteral("setup-XXXXXX")));
    // Unpacking is not tried when the directory could not be made.
    if (!directory.isValid() || !payload->unpack(configGroup, directory.path()))
        return notUnpacked();
    ulkLog(QStringLiteral("unpacked config to %1").arg(directory.path()));
    TUlkXmlNode *description = readDescription(directory.filePath(QStringLiteral("setup.xml")));
    // The unpacked files are removed even when reading failed.
    payload->removeUnpacked(configGroup, directory.path());
    return description;
}
