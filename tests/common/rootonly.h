#ifndef ROOTONLY_H
#define ROOTONLY_H

#include <QtGlobal>
#include <QTest>

#include <unistd.h>

// Skips what only root can show in a developer's run as a user. Under CI a
// skip would report green with the feature never run, so there it fails.
#define ULK_REQUIRE_ROOT(why)                                                                      \
    do {                                                                                           \
        if (geteuid() != 0) {                                                                      \
            if (qEnvironmentVariableIsSet("CI"))                                                   \
                QFAIL("needs root under CI: " why);                                                \
            QSKIP(why);                                                                            \
        }                                                                                          \
    } while (false)

#endif
