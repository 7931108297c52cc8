#include "stpimages.h"

#include "ulkpictureregistry.h"

#include <QString>

// Runs during static initialisation, so nothing here may rely on other
// globals being constructed already.
namespace {

QString collectionId()
{
    return QStringLiteral("plugins_setup");
}

struct SetupImages
{
    SetupImages()
    {
        qInitImages_plugins_setup();
    }
    ~SetupImages()
    {
        qCleanupImages_plugins_setup();
    }
} setupImages;

} // namespace

void qInitImages_plugins_setup()
{
    const TUlkPictureRegistry::Collection collection
        = ulkResourcePictureCollection(QStringLiteral(":/plugins/setup/images"));
    if (!ulkPictureRegistry().installCollection(collectionId(), collection))
        return;
    // Resources compiled into a static library are not registered on their own.
    Q_INIT_RESOURCE(stpimages);
}

void qCleanupImages_plugins_setup()
{
    if (!ulkPictureRegistry().removeCollection(collectionId()))
        return;
    Q_CLEANUP_RESOURCE(stpimages);
}
