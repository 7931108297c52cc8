#ifndef ULKPLUGINFILETRUST_P_H
#define ULKPLUGINFILETRUST_P_H

#include <QString>

// Running as root, plugin code and descriptions found on disk run with root's
// rights, so another user must not have been able to place or change them.
// Each refusal is logged as an error; other users are never refused.

// The file and the directory it lies in are owned by root and writable by
// neither group nor others.
bool ulkIsTrustedPluginFile(const QString &fileName);

// The driver names a library for the system's loader, not a path.
bool ulkIsTrustedPluginDriver(const QString &description, const QString &driver);

#endif
