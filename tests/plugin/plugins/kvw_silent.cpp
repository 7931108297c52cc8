// Registers nothing, but leaves an object of its own with the manager.

#include "testplugin.h"
#include "ulkpluginlibrary.h"
#include "ulkpluginmanager.h"

extern "C" bool ulk_plugin_init(TUlkPluginManager *manager, TUlkXmlElement *config)
{
    noteInit(config);
    new LibraryObject<QObject>(manager);
    return true;
}
