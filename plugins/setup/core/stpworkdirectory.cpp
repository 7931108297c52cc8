#include "stpworkdirectory.h"

#include "ulkfiletrust.h"
#include "ulklog.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int NameAttempts = 100;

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

// A new directory of mode 0700 under a name nobody could have guessed
// beforehand, as mkdtemp makes it, but relative to the directory held open;
// an empty name when none could be made.
QByteArray madeDirectory(int baseFd)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        QByteArray name("setup-");
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
        if (mkdirat(baseFd, name.constData(), 0700) == 0)
            return name;
        if (errno != EEXIST)
            return QByteArray();
    }
    return QByteArray();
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
    // Resolved once: made and named from here on below the directory that
    // passed, so nobody's link decides where the run's files go.
    const SUlkDirectoryPath resolved = ulkOpenDirectoryPath(base);
    if (!resolved.directory.isValid()) {
        if (!resolved.fault.isNull())
            ulkLogInstance()->error(QStringLiteral("The temporary directory %1 is refused: %2")
                                        .arg(base, resolved.fault));
        return false;
    }
    const QByteArray name = madeDirectory(resolved.directory.get());
    if (name.isEmpty())
        return false;
    const QString path
        = QDir::cleanPath(resolved.path + QLatin1Char('/') + QFile::decodeName(name));
    const int fd = openat(resolved.directory.get(), name.constData(),
        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
