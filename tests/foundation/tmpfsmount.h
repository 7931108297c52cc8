#ifndef TMPFSMOUNT_H
#define TMPFSMOUNT_H

#include <QFile>
#include <QString>

#include <sys/mount.h>

// A small tmpfs mounted at an existing directory for one test (root only),
// unmounted again when it goes out of scope.
class TmpfsMount
{
public:
    TmpfsMount(const QString &directory, const QByteArray &size)
        : m_directory(QFile::encodeName(directory))
    {
        const QByteArray options = "size=" + size;
        m_mounted = ::mount("tmpfs", m_directory.constData(), "tmpfs", 0, options.constData()) == 0;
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

private:
    QByteArray m_directory;
    bool m_mounted = false;
};

#endif
