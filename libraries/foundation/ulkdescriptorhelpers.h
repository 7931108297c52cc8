#ifndef ULKDESCRIPTORHELPERS_H
#define ULKDESCRIPTORHELPERS_H

#include <QByteArrayList>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <optional>

// A directory opened to be walked by descriptors: read-only and closed on
// exec. Whoever must not be led through a link at the last name adds
// O_NOFOLLOW.
constexpr int ulkDirectoryOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A file opened to be read, which a FIFO at its name must not block.
constexpr int ulkFileReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

// The system's text for an error number, errno's by default.
QString ulkSystemError(int error = errno);

// The directory and a path below it as one path, cleaned.
QString ulkJoinedPath(const QString &directory, const QString &name);

// The names in the directory open at the descriptor, "." and ".." left out,
// in the order the system lists them; none, with errno, when it cannot be
// listed. The listing reads through a descriptor of its own, from the
// start, whatever was read through the one given.
std::optional<QByteArrayList> ulkListDirectory(int directoryFd);

// The text of the link at the name below the directory open at the
// descriptor (AT_FDCWD: the current one, or an absolute name), not what it
// points to; null when it cannot be read or is too long to be a path.
QByteArray ulkLinkText(int directoryFd, const QByteArray &name);

#endif
