#include "ulklog.h"

#include <QDateTime>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why an opened file must not take the log, or null when it may.
const char *refusal(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return "not a regular file";
    // As root, a planted hard link or another user's file would let that
    // user choose the file root writes to, or read what it logs.
    if (geteuid() == 0 && info.st_nlink > 1)
        return "more than one link";
    if (geteuid() == 0 && info.st_uid != 0)
        return "owned by another user";
    return nullptr;
}

// The log is usually opened as root at a path given on the command line, so
// a planted symbolic link or a FIFO must not redirect or block it.
int openLogDescriptor(const QString &fileName, bool append)
{
    const QByteArray path = QFile::encodeName(fileName);
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    if (append)
        flags |= O_APPEND;
    const int fd = ::open(path.constData(), flags, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "log %s: %s\n", path.constData(), std::strerror(errno));
        return -1;
    }
    if (const char *reason = refusal(fd)) {
        std::fprintf(stderr, "log %s: %s\n", path.constData(), reason);
        ::close(fd);
        return -1;
    }
    if ((!append && ftruncate(fd, 0) != 0) || fcntl(fd, F_SETFL, append ? O_APPEND : 0) != 0) {
        std::fprintf(stderr, "log %s: %s\n", path.constData(), std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TUlkLog::TUlkLog(const QString &fileName, bool append)
    : m_append(append)
{
    if (!fileName.isEmpty())
        open(fileName);
}

TUlkLog::~TUlkLog()
{
    close();
}

bool TUlkLog::isOpen() const
{
    return m_file.isOpen();
}

QString TUlkLog::fileName() const
{
    return m_fileName;
}

void TUlkLog::open(const QString &fileName)
{
    if (m_file.isOpen() && fileName == m_fileName)
        return;
    close();
    m_fileName = fileName;
    if (!fileName.isEmpty())
        open();
}

void TUlkLog::open()
{
    if (m_file.isOpen() || m_fileName.isEmpty())
        return;
    const int fd = openLogDescriptor(m_fileName, m_append);
    if (fd < 0)
        return;
    const QIODevice::OpenMode mode
        = QIODevice::WriteOnly | (m_append ? QIODevice::Append : QIODevice::OpenModeFlag(0));
    if (!m_file.open(fd, mode, QFileDevice::AutoCloseHandle))
        ::close(fd);
}

void TUlkLog::close()
{
    if (m_file.isOpen())
        m_file.close();
}

void TUlkLog::error(const QString &text)
{
    writeLine(QStringLiteral("ERROR ") + text);
}

void TUlkLog::debug(const QString &text)
{
    writeLine(text);
}

void TUlkLog::writeLine(const QString &text)
{
    if (!m_file.isOpen())
        return;
    const QString stamp
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
    m_file.write(QStringLiteral("%1 : %2\n").arg(stamp, text).toUtf8());
    m_file.flush();
}

TUlkLog *ulkLogInstance()
{
    static TUlkLog *instance = new TUlkLog();
    return instance;
}

void ulkLog(const QString &text)
{
    ulkLogInstance()->debug(text);
}
