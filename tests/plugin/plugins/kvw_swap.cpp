// Registers nothing; renames the path in ULK_TEST_SWAP_FROM to the one in
// ULK_TEST_SWAP_TO, so that a test can change a plugin file after the scan
// has checked it and before it is loaded.

#include "testplugin.h"
#include "ulkpluginlibrary.h"

#include <cstdio>
#include <cstdlib>

extern "C" bool ulk_plugin_init(TUlkPluginManager *, TUlkXmlElement *config)
{
    noteInit(config);
    const char *from = std::getenv("ULK_TEST_SWAP_FROM");
    const char *to = std::getenv("ULK_TEST_SWAP_TO");
    return from && to && std::rename(from, to) == 0;
}
