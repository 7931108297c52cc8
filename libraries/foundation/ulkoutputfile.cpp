#include "ulkoutputfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why an opened file must not be written, or null when it may.
const char *refusal(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return "not a regular file";
    // As root, a planted hard link or another user's file would let that
    // user choose the file root writes to, or read what it writes.
    if (geteuid() == 0 && info.st_nlink > 1)
        return "more than one link";
    if (geteuid() == 0 && info.st_uid != 0)
        return "owned by another user";
    return nullptr;
}

int refuse(int fd, QString &reason, const QString &why)
{
    if (fd >= 0)
        ::close(fd);
    reason = why;
    return -1;
}

} // namespace

int ulkOpenOutputFile(const QString &fileName, bool append, QString &reason)
{
    const QByteArray path = QFile::encodeName(fileName);
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    if (append)
        flags |= O_APPEND;
    const int fd = ::open(path.constData(), flags, 0600);
    if (fd < 0)
        return refuse(fd, reason, QString::fromLocal8Bit(std::strerror(errno)));
    if (const char *why = refusal(fd))
        return refuse(fd, reason, QString::fromLatin1(why));
    // Writes block again once the file is known to be a regular one.
    if ((!append && ftruncate(fd, 0) != 0) || fcntl(fd, F_SETFL, append ? O_APPEND : 0) != 0)
        return refuse(fd, reason, QString::fromLocal8Bit(std::strerror(errno)));
    return fd;
}
