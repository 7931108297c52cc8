#include "stpworkdirectory.h"

#include "ulklog.h"
#include "ulktrustedread.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool removeEntry(int parentFd, const char *name);

// Depth first, never through a link.
bool emptyDirectory(int fd)
{
    const int listed = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR *listing = listed < 0 ? nullptr : fdopendir(listed);
    if (!listing) {
        if (listed >= 0)
            close(listed);
        return false;
    }
    // The copy shares its position with the descriptor.
    rewinddir(listing);
    bool emptied = true;
    while (const dirent *entry = readdir(listing)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            emptied = removeEntry(fd, entry->d_name) && emptied;
    }
    closedir(listing);
    return emptied;
}

bool removeEntry(int parentFd, const char *name)
{
    struct stat status;
    if (fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(status.st_mode))
        return unlinkat(parentFd, name, 0) == 0;
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool emptied = emptyDirectory(fd);
    close(fd);
    return emptied && unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

// Made by this process for it alone: its owner, no one else's rights.
bool isPrivate(const struct stat &status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid()
        && (status.st_mode & 07777) == 0700;
}

} // namespace

TStpWorkDirectory::~TStpWorkDirectory()
{
    remove();
}

bool TStpWorkDirectory::make(const QString &base)
{
    remove();
    QByteArray pattern
        = QFile::encodeName(QDir(base).absoluteFilePath(QStringLiteral("setup-XXXXXX")));
    if (!mkdtemp(pattern.data()))
        return false;
    const QString path = QFile::decodeName(pattern);
    const int fd = open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0 || !isPrivate(status)) {
        if (fd >= 0)
            close(fd);
        ulkLogInstance()->error(
            QStringLiteral("The work directory %1 is not private; it is left alone").arg(path));
        return false;
    }
    m_path = path;
    m_fd = fd;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    ulkAddPrivateDirectory(m_path);
    return true;
}

bool TStpWorkDirectory::isNull() const
{
    return m_fd < 0;
}

QString TStpWorkDirectory::path() const
{
    return m_path;
}

int TStpWorkDirectory::descriptor() const
{
    return m_fd;
}

void TStpWorkDirectory::remove()
{
    if (m_fd < 0)
        return;
    ulkRemovePrivateDirectory(m_path);
    if (!emptyDirectory(m_fd))
        ulkLogInstance()->error(QStringLiteral("Cannot empty the work directory %1").arg(m_path));
    const QByteArray path = QFile::encodeName(m_path);
    struct stat status;
    if (lstat(path.constData(), &status) != 0 || status.st_dev != m_device
        || status.st_ino != m_inode)
        ulkLogInstance()->error(
            QStringLiteral("The work directory %1 no longer leads to the directory made; "
                           "it is left alone")
                .arg(m_path));
    else if (rmdir(path.constData()) != 0)
        ulkLogInstance()->error(QStringLiteral("Cannot remove the work directory %1").arg(m_path));
    close(m_fd);
    m_fd = -1;
    m_path = QString();
}
