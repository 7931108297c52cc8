// Creates a plugin under the name "Tasks": refused by a manager that already
// has one, it stays the manager's child and is destroyed with it.

#include "testplugin.h"
#include "ulkplugin.h"
#include "ulkpluginlibrary.h"

extern "C" bool ulk_plugin_init(TUlkPluginManager *manager, TUlkXmlElement *config)
{
    noteInit(config);
    new LibraryObject<TUlkPlugin>(manager, nullptr, "Tasks");
    return true;
}
