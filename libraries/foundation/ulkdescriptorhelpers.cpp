/*
 * Small POSIX helpers for code that walks directories by descriptor: error text, path joining,
 * directory listing and link reading.
 */
#include "ulkdescriptorhelpers.h"

#include "ulkfiledescriptor.h"

#include <QDir>

#include <climits>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <unistd.h>

namespace {

struct DirectoryCloser
{
    void operator()(DIR *listing) const
    {
        ::closedir(listing);
    }
};

bool isDotEntry(const char *name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

} // namespace

QString ulkSystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString ulkJoinedPath(const QString &directory, const QString &name)
{
    return QDir::cleanPath(directory + QLatin1Char('/') + name);
}

std::optional<QByteArrayList> ulkListDirectory(int directoryFd)
{
    // closedir closes the descriptor the listing was made from, so the listing works on a
    // duplicate and the caller's descriptor stays open.
    TUlkFileDescriptor listed(::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0));
    std::unique_ptr<DIR, DirectoryCloser> listing(
        listed.isValid() ? ::fdopendir(listed.get()) : nullptr);
    if (!listing) {
        // errno is saved because closing the duplicate could overwrite the error from fcntl or
        // fdopendir.
        const int error = errno;
        listed.reset();
        errno = error;
        return std::nullopt;
    }
    // The listing closes it from here on.
    listed.release();
    // The copy shares its position with the descriptor given.
    ::rewinddir(listing.get());
    QByteArrayList names;
    while (const dirent *entry = ::readdir(listing.get())) {
        if (!isDotEntry(entry->d_name))
            names.append(QByteArray(entry->d_name));
    }
    return names;
}

QByteArray ulkLinkText(int directoryFd, const QByteArray &name)
{
    QByteArray text(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(directoryFd, name.constData(), text.data(), text.size());
    // A length equal to the buffer size may mean the link text was cut off, so it is rejected
    // along with errors and empty text.
    if (length <= 0 || length >= text.size())
        return QByteArray();
    text.truncate(int(length));
    return text;
}
