#ifndef SCOPEDMOUNT_H
#define SCOPEDMOUNT_H

#include <QFile>
#include <QString>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// A mount made at an existing directory or file for one test (root only),
// unmounted again when it goes out of scope, also when the test failed.
class ScopedMount
{
public:
    ScopedMount(const ScopedMount &) = delete;
    ScopedMount &operator=(const ScopedMount &) = delete;

    ~ScopedMount()
    {
        if (m_error == 0)
            ::umount2(m_target.constData(), MNT_DETACH);
    }

    bool isMounted() const
    {
        return m_error == 0;
    }

    // Why the mount failed, for a skip that says so.
    QByteArray failure() const
    {
        return "cannot mount " + m_what + " at " + m_target + ": " + ::strerror(m_error);
    }

protected:
    // The error is taken at once, before anything else may set errno.
    static int errorOf(int result)
    {
        return result == 0 ? 0 : errno;
    }

    ScopedMount(const QByteArray &target, const QByteArray &what, int error)
        : m_target(target)
        , m_what(what)
        , m_error(error)
    { }

private:
    QByteArray m_target;
    QByteArray m_what;
    int m_error = 0;
};

// A small tmpfs, with mount flags such as MS_NOEXEC.
class TmpfsMount : public ScopedMount
{
public:
    TmpfsMount(const QString &directory, const QByteArray &size, unsigned long flags = 0)
        : ScopedMount(QFile::encodeName(directory), "a tmpfs",
            errorOf(::mount("tmpfs", QFile::encodeName(directory).constData(), "tmpfs", flags,
                ("size=" + size).constData())))
    { }
};

// A directory or file bound onto another of its kind.
class BindMount : public ScopedMount
{
public:
    BindMount(const QString &source, const QString &target)
        : ScopedMount(QFile::encodeName(target), "a bind mount",
            errorOf(::mount(QFile::encodeName(source).constData(),
                QFile::encodeName(target).constData(), nullptr, MS_BIND, nullptr)))
    { }
};

// Where the mount itself is refused (a container without the right to
// mount, say), what needs it is skipped with the system's reason.
#define ULK_REQUIRE_MOUNT(mount)                                                                   \
    do {                                                                                           \
        if (!(mount).isMounted())                                                                  \
            QSKIP((mount).failure().constData());                                                  \
    } while (false)

#endif
