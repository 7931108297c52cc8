#ifndef LEFTMOUNT_H
#define LEFTMOUNT_H

#include "otherstree.h"
#include "scopedmount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <optional>

// What an installer may leave mounted in a tree it was given (root only):
// a directory of the other account's bound there, one of its files bound
// onto a file, or a tmpfs holding such a tree. The other account's tree is
// made at source, the mount point and the directories above it at target.
// Unmounted when it goes, also when the test failed.
class LeftMount
{
public:
    // kind: "directory", "file" or "tmpfs".
    LeftMount(const QString &kind, const QString &source, const QString &target)
    {
        if (!makeOthersTree(source) || !QDir().mkpath(QFileInfo(target).path()))
            return;
        if (kind == QLatin1String("file")) {
            QFile file(target);
            if (file.open(QIODevice::WriteOnly))
                m_bound.emplace(source + "/notes.txt", target);
        } else if (QDir().mkdir(target)) {
            if (kind == QLatin1String("directory"))
                m_bound.emplace(source, target);
            else
                m_tmpfs.emplace(target, "1m");
        }
        m_stands = m_tmpfs ? m_tmpfs->isMounted() && makeOthersTree(target)
                           : m_bound && m_bound->isMounted();
    }

    // Made, mounted and filled.
    bool stands() const
    {
        return m_stands;
    }

    // The system refused the mount itself, as in a container without the
    // right to mount; what needs it is skipped.
    bool refused() const
    {
        return m_bound ? !m_bound->isMounted() : m_tmpfs && !m_tmpfs->isMounted();
    }

    QByteArray failure() const
    {
        return m_bound ? m_bound->failure() : m_tmpfs->failure();
    }

private:
    std::optional<BindMount> m_bound;
    std::optional<TmpfsMount> m_tmpfs;
    bool m_stands = false;
};

#define ULK_REQUIRE_LEFT_MOUNT(mount)                                                              \
    do {                                                                                           \
        if ((mount).refused())                                                                     \
            QSKIP((mount).failure().constData());                                                  \
        QVERIFY((mount).stands());                                                                 \
    } while (false)

// Each kind of mount a test leaves in a tree, at the top and deeper.
struct LeftMountCase
{
    const char *name;
    const char *kind;
    const char *mountPoint;
};

inline const LeftMountCase leftMountCases[] = {
    { "directory bound at the top", "directory", "mnt" },
    { "directory bound deeper", "directory", "a/b/mnt" },
    { "tmpfs at the top", "tmpfs", "mnt" },
    { "file bound onto a file", "file", "notes" },
    { "file bound deeper", "file", "a/b/notes" },
};

// The columns "kind" and "mountPoint" of such a test.
inline void addLeftMountColumns()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mountPoint");
}

// A row for each case.
inline void addLeftMountRows()
{
    addLeftMountColumns();
    for (const LeftMountCase &mount : leftMountCases)
        QTest::newRow(mount.name) << QString(mount.kind) << QString(mount.mountPoint);
}

#endif
