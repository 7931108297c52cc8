#ifndef ULKPLUGINFILETRUST_H
#define ULKPLUGINFILETRUST_H

#include "ulkfiletrust.h"

#include <QString>

// Running as root, plugin code and descriptions found on disk run with root's
// rights, so another user must not have been able to place or change them.
// Other users are never refused.

// The file rule of ulkOpenTrustedFile for a plugin file; a refusal is logged as an error.
int ulkOpenTrustedPluginFile(const QString &fileName);
// Running as root, only a file that opens and passes; a refusal is logged.
bool ulkIsTrustedPluginFile(const QString &fileName);

// The name by which the system's loader opens the file behind a descriptor.
QString ulkDescriptorPath(int descriptor);

// The driver names a library for the system's loader, not a path.
bool ulkIsTrustedPluginDriver(const QString &description, const QString &driver);

#endif
