#ifndef ULKTRUSTEDREAD_H
#define ULKTRUSTEDREAD_H

#include <QByteArray>
#include <QString>

#include <optional>

// Directories this process made for itself alone, such as the one a run
// unpacks into: what lies below one is root's own and needs no check.
void ulkAddPrivateDirectory(const QString &path);
void ulkRemovePrivateDirectory(const QString &path);
bool ulkIsInPrivateDirectory(const QString &fileName);

// Whether the file rule (ulkfiletrust.h) decides about the file: running as
// root, for one outside the private directories.
bool ulkFileRuleApplies(const QString &fileName);

// The bytes of a file that decides what the user is shown, such as a
// translation or a picture. Running as root, one outside the private
// directories is read only when it passes the file rule (ulkOpenTrustedFile),
// through the descriptor checked. No value when it cannot be read; the fault
// says why when it was refused.
std::optional<QByteArray> ulkReadTrustedFile(const QString &fileName, QString &fault);

#endif
