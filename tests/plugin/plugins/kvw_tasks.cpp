// Registers the plugin "Tasks" with one task of one page.

#include "testplugin.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginlibrary.h"
#include "ulkpluginpage.h"

// Returns true once the plugin, its action and its page are built.
extern "C" bool ulk_plugin_init(TUlkPluginManager *manager, TUlkXmlElement *config)
{
    noteInit(config);
    auto *plugin = new TUlkPlugin(manager, nullptr, "Tasks");
    auto *action = new TUlkPluginAction(plugin, QStringLiteral("Greet"));
    plugin->addAction(action);
    // The page gets Hello as both name and title, and a null next-pages list, so it names no
    // follow-up page.
    action->addPage(
        new TUlkPluginPage(action, QStringLiteral("Hello"), QStringLiteral("Hello"), nullptr));
    return true;
}
