#include "ulkpluginfiletrust.h"

#include "ulklog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// A file that may be a FIFO must not block the open.
constexpr int fileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    { }

    Descriptor(Descriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    { }

    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }

    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int get() const
    {
        return m_fd;
    }

    int release()
    {
        return std::exchange(m_fd, -1);
    }

private:
    int m_fd;
};

bool runningAsRoot()
{
    return geteuid() == 0;
}

QString ownerFault(const QString &what, const QString &path, const struct stat &info)
{
    if (info.st_uid == 0)
        return QString();
    return QStringLiteral("%1 %2 is owned by uid %3, not by root")
        .arg(what, path, QString::number(info.st_uid));
}

// A second link is a name another user may have made, in a directory of
// theirs, for a file root once trusted.
QString fileFault(const QString &path, int fd)
{
    const QString what = QStringLiteral("the file");
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return QStringLiteral("%1 %2 cannot be examined").arg(what, path);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 %2 is not a regular file").arg(what, path);
    const QString fault = ownerFault(what, path, info);
    if (!fault.isNull())
        return fault;
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("%1 %2 is writable by group or others").arg(what, path);
    if (info.st_nlink != 1)
        return QStringLiteral("%1 %2 has %3 links").arg(what, path, QString::number(info.st_nlink));
    return QString();
}

// In a sticky directory only an entry's owner can rename or remove it.
QString directoryFault(const QString &what, const QString &path, const struct stat &info)
{
    const QString fault = ownerFault(what, path, info);
    if (!fault.isNull())
        return fault;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX))
        return QStringLiteral("%1 %2 is writable by group or others").arg(what, path);
    return QString();
}

// Walks up by descriptors, so the directories checked are the ones the file
// lies in, whatever links its name went through. The path only names them in
// the answer.
QString ancestryFault(Descriptor current, QString path)
{
    QString what = QStringLiteral("its directory");
    struct stat info;
    if (::fstat(current.get(), &info) != 0)
        return QStringLiteral("%1 %2 cannot be examined").arg(what, path);
    for (;;) {
        const QString fault = directoryFault(what, path, info);
        if (!fault.isNull())
            return fault;
        Descriptor parent(::openat(current.get(), "..", directoryFlags));
        struct stat above;
        if (parent.get() < 0 || ::fstat(parent.get(), &above) != 0)
            return QStringLiteral("the directory above %1 cannot be examined").arg(path);
        if (above.st_dev == info.st_dev && above.st_ino == info.st_ino)
            return QString();
        current = std::move(parent);
        info = above;
        path = QFileInfo(path).path();
        what = QStringLiteral("the directory");
    }
}

int openChecked(const QString &fileName, QString &fault)
{
    const QFileInfo file(fileName);
    const QString directoryPath = QFileInfo(file.absolutePath()).canonicalFilePath();
    Descriptor directory(
        ::open(QFile::encodeName(file.absolutePath()).constData(), directoryFlags));
    if (directory.get() < 0 || directoryPath.isEmpty())
        return -1;
    const QString path = QDir::cleanPath(directoryPath + QLatin1Char('/') + file.fileName());
    Descriptor opened(::openat(
        directory.get(), QFile::encodeName(file.fileName()).constData(), fileFlags | O_NOFOLLOW));
    if (opened.get() < 0) {
        if (errno == ELOOP)
            fault = QStringLiteral("the file %1 is a symbolic link").arg(path);
        return -1;
    }
    fault = fileFault(path, opened.get());
    if (fault.isNull())
        fault = ancestryFault(std::move(directory), directoryPath);
    return fault.isNull() ? opened.release() : -1;
}

} // namespace

int ulkOpenTrustedFile(const QString &fileName, QString &fault)
{
    fault = QString();
    if (runningAsRoot())
        return openChecked(fileName, fault);
    return ::open(QFile::encodeName(fileName).constData(), fileFlags);
}

int ulkOpenTrustedPluginFile(const QString &fileName)
{
    QString fault;
    const int fd = ulkOpenTrustedFile(fileName, fault);
    if (!fault.isNull())
        ulkLogInstance()->error(QStringLiteral("Refusing plugin file %1: %2").arg(fileName, fault));
    return fd;
}

bool ulkIsTrustedPluginFile(const QString &fileName)
{
    if (!runningAsRoot())
        return true;
    const Descriptor checked(ulkOpenTrustedPluginFile(fileName));
    return checked.get() >= 0;
}

QString ulkDescriptorPath(int descriptor)
{
    return QStringLiteral("/proc/self/fd/%1").arg(descriptor);
}

bool ulkIsTrustedPluginDriver(const QString &description, const QString &driver)
{
    if (!runningAsRoot()
        || (!driver.contains(QLatin1Char('/')) && !driver.contains(QLatin1String(".."))))
        return true;
    ulkLogInstance()->error(QStringLiteral(
        "Refusing plugin description %1: its driver %2 is a path, not a library name")
                                .arg(description, driver));
    return false;
}
