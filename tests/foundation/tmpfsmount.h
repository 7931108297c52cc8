#ifndef TMPFSMOUNT_H
#define TMPFSMOUNT_H

#include <QFile>
#include <QString>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// A small tmpfs mounted at an existing directory for one test (root only),
// with mount flags such as MS_NOEXEC, unmounted again when it goes out of
// scope.
class TmpfsMount
{
public:
    TmpfsMount(const QString &directory, const QByteArray &size, unsigned long flags = 0)
        : m_directory(QFile::encodeName(directory))
    {
        const QByteArray options = "size=" + size;
        m_mounted
            = ::mount("tmpfs", m_directory.constData(), "tmpfs", flags, options.constData()) == 0;
        m_error = m_mounted ? 0 : errno;
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_directory.constData(), MNT_DETACH);
    }

    bool isMounted() const
    {
        return m_mounted;
    }

    // Why the mount failed, for a skip that says so.
    QByteArray failure() const
    {
        return "cannot mount a tmpfs at " + m_directory + ": " + ::strerror(m_error);
    }

private:
    QByteArray m_directory;
    bool m_mounted = false;
    int m_error = 0;
};

// Where the mount itself is refused (a container without the right to
// mount, say), what needs it is skipped with the system's reason.
#define ULK_REQUIRE_MOUNT(mount)                                                                   \
    do {                                                                                           \
        if (!(mount).isMounted())                                                                  \
            QSKIP((mount).failure().constData());                                                  \
    } while (false)

#endif
