#ifndef BINDMOUNT_H
#define BINDMOUNT_H

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// A directory or file bound onto another of its kind for one test (root
// only), unmounted again when it goes out of scope, also when the test
// failed. Skipped as ULK_REQUIRE_MOUNT (tmpfsmount.h) says.
class BindMount
{
public:
    BindMount(const QString &source, const QString &target)
        : m_target(QFile::encodeName(target))
    {
        m_mounted = ::mount(QFile::encodeName(source).constData(), m_target.constData(), nullptr,
                        MS_BIND, nullptr)
            == 0;
        m_error = m_mounted ? 0 : errno;
    }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    ~BindMount()
    {
        if (m_mounted)
            ::umount2(m_target.constData(), MNT_DETACH);
    }

    bool isMounted() const
    {
        return m_mounted;
    }

    // Why the mount failed, for a skip that says so.
    QByteArray failure() const
    {
        return "cannot bind a mount at " + m_target + ": " + ::strerror(m_error);
    }

private:
    QByteArray m_target;
    bool m_mounted = false;
    int m_error = 0;
};

#endif
