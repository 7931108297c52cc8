// Named by a description's driver: registers a plugin under the name the
// description gives, or "Driven" without one.

#include "testplugin.h"
#include "ulkplugin.h"
#include "ulkpluginlibrary.h"

extern "C" bool ulk_plugin_init(TUlkPluginManager *manager, TUlkXmlElement *config)
{
    noteInit(config);
    const QString name
        = config ? config->attribute(QStringLiteral("name")) : QStringLiteral("Driven");
    new TUlkPlugin(manager, nullptr, name.toUtf8().constData());
    return false;
}
