#include "installimages.h"

#include "ulkpictureregistry.h"

#include <QString>

// Runs during static initialisation, so nothing here may rely on other
// globals being constructed already.
namespace {

QString collectionId()
{
    return QStringLiteral("applications_install");
}

} // namespace

void qInitImages_applications_install()
{
    const TUlkPictureRegistry::Collection collection
        = ulkResourcePictureCollection(QStringLiteral(":/applications/install/images"));
    if (!ulkPictureRegistry().installCollection(collectionId(), collection))
        return;
    // Resources compiled into a static library are not registered on their own.
    Q_INIT_RESOURCE(installimages);
}

void qCleanupImages_applications_install()
{
    if (!ulkPictureRegistry().removeCollection(collectionId()))
        return;
    Q_CLEANUP_RESOURCE(installimages);
}
