#include "ulkoutputfile.h"

#include "ulkdescriptorhelpers.h"
#include "ulkfiletrust.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

int refuse(QString &reason, const QString &why)
{
    reason = why;
    return -1;
}

int openedOrReason(int fd, QString &reason)
{
    if (fd < 0)
        reason = ulkSystemError(errno);
    return fd;
}

// As root, the directory is reached from "/" one name at a time: a link or a
// directory on the way that another user controls could otherwise lead the
// write into any directory of root's.
int openInDirectory(const QString &fileName, int flags, QString &reason)
{
    if (geteuid() != 0)
        return openedOrReason(::open(QFile::encodeName(fileName).constData(), flags, 0600), reason);
    const QFileInfo file(fileName);
    const SUlkDirectoryPath directory = ulkOpenDirectoryPath(file.path());
    if (!directory.directory.isValid()) {
        reason = directory.fault.isNull() ? ulkSystemError(ENOENT) : directory.fault;
        return -1;
    }
    const QByteArray name = QFile::encodeName(file.fileName());
    return openedOrReason(
        ::openat(directory.directory.get(), name.constData(), flags, 0600), reason);
}

} // namespace

int ulkOpenOutputFile(const QString &fileName, bool append, QString &reason)
{
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    if (append)
        flags |= O_APPEND;
    TUlkFileDescriptor opened(openInDirectory(fileName, flags, reason));
    const int fd = opened.get();
    if (fd < 0)
        return -1;
    if (const char *why = refusal(fd))
        return refuse(reason, QString::fromLatin1(why));
    // Writes block again once the file is known to be a regular one.
    if ((!append && ftruncate(fd, 0) != 0) || fcntl(fd, F_SETFL, append ? O_APPEND : 0) != 0)
        return refuse(reason, ulkSystemError(errno));
    return opened.release();
}
