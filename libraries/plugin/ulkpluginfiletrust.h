#ifndef ULKPLUGINFILETRUST_H
#define ULKPLUGINFILETRUST_H

#include <QString>

// Running as root, plugin code and descriptions found on disk run with root's
// rights, so another user must not have been able to place or change them.
// Other users are never refused.

// Running as root: the file opened read-only without following a link, when
// it is a regular file with one link, owned by root and writable by neither
// group nor others, and every directory from its own up to "/" is owned by
// root and writable by neither group nor others or sticky. The checks are
// made on the descriptors, so what is read through the answer is the file
// that was checked. Answers the descriptor, which the caller closes, or -1:
// with the reason in fault when the file was refused, with a null fault when
// it could not be opened at all. Other users: the file opened as named.
int ulkOpenTrustedFile(const QString &fileName, QString &fault);

// The same for a plugin file; a refusal is logged as an error.
int ulkOpenTrustedPluginFile(const QString &fileName);
// Running as root, only a file that opens and passes; a refusal is logged.
bool ulkIsTrustedPluginFile(const QString &fileName);

// The name by which the system's loader opens the file behind a descriptor.
QString ulkDescriptorPath(int descriptor);

// The driver names a library for the system's loader, not a path.
bool ulkIsTrustedPluginDriver(const QString &description, const QString &driver);

#endif
