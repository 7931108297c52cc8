/*
 * Tests the disk space and file system kind queries on a temporary directory, on missing or empty
 * paths and on a table of file system type values. ulkDiskSpace reports free and total space and
 * leaves both outputs untouched when it fails. ulkAvailableDiskSpace divides the free bytes by a
 * unit, capped at INT_MAX, and answers 0 for a bad path or a unit that is not positive. A missing
 * or empty path counts as local and as not noexec. The noexec check is repeated on a tmpfs mounted
 * with MS_NOEXEC, a part guarded by ULK_REQUIRE_ROOT and ULK_REQUIRE_MOUNT.
 */
#include "rootonly.h"
#include "scopedmount.h"
#include "ulkdiskspace.h"
#include "ulkdiskspace_p.h"

#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

class tst_DiskSpace : public QObject
{
    Q_OBJECT

private slots:
    void diskSpaceOnDirectory();
    void diskSpaceOnMissingPath_data();
    void diskSpaceOnMissingPath();
    void availableOnDirectory();
    void availableFailures_data();
    void availableFailures();
    void localFileSystem();
    void missingPathCountsAsLocal();
    void remoteKinds_data();
    void remoteKinds();
    void noexecFileSystem();
};

void tst_DiskSpace::diskSpaceOnDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    double free = -1;
    double total = -1;
    QVERIFY(ulkDiskSpace(dir.path(), free, total));
    QVERIFY(total > 0);
    QVERIFY(free >= 0);
    QVERIFY(free <= total);
}

void tst_DiskSpace::diskSpaceOnMissingPath_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("missing") << "/nonexistent-ulk/below";
    QTest::newRow("empty") << "";
}

void tst_DiskSpace::diskSpaceOnMissingPath()
{
    QFETCH(QString, path);

    // Sentinel values: a failed call must hand back 12 and 34 exactly as they went in.
    double free = 12;
    double total = 34;
    QVERIFY(!ulkDiskSpace(path, free, total));
    QCOMPARE(free, 12.0);
    QCOMPARE(total, 34.0);
}

void tst_DiskSpace::availableOnDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qint64 bytes = QStorageInfo(dir.path()).bytesAvailable();
    QVERIFY(bytes > 0);

    const qint64 kib = ulkAvailableDiskSpace(dir.path(), 1024);
    // Example: 100 GiB free is 104857600 KiB, below INT_MAX, so it is compared within a 1 GiB
    // margin; a volume with INT_MAX KiB or more must report exactly INT_MAX.
    if (bytes / 1024 < INT_MAX)
        QVERIFY(qAbs(kib - bytes / 1024) < 1024 * 1024); // others may write meanwhile
    else
        QCOMPARE(kib, INT_MAX);

    // Counted in single bytes any volume but a tiny one exceeds the int range.
    if (bytes > INT_MAX)
        QCOMPARE(ulkAvailableDiskSpace(dir.path(), 1), INT_MAX);
}

void tst_DiskSpace::availableFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("unit");

    QTest::newRow("missing path") << "/nonexistent-ulk/below" << 1024;
    QTest::newRow("empty path") << "" << 1024;
    // The root always exists, so these two rows can fail only because of the unit.
    QTest::newRow("zero unit") << "/" << 0;
    QTest::newRow("negative unit") << "/" << -1024;
}

void tst_DiskSpace::availableFailures()
{
    QFETCH(QString, path);
    QFETCH(int, unit);

    QCOMPARE(ulkAvailableDiskSpace(path, unit), 0);
}

void tst_DiskSpace::localFileSystem()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(ulkIsLocalFileSystem(dir.path()));
    QVERIFY(ulkIsLocalFileSystem(QStringLiteral("/proc")));
}

void tst_DiskSpace::missingPathCountsAsLocal()
{
    QVERIFY(ulkIsLocalFileSystem(QStringLiteral("/nonexistent-ulk/below")));
    QVERIFY(ulkIsLocalFileSystem(QString()));
}

void tst_DiskSpace::remoteKinds_data()
{
    QTest::addColumn<long>("type");
    QTest::addColumn<bool>("remote");

    QTest::newRow("NFS") << 0x6969L << true;
    QTest::newRow("SMB") << 0x517BL << true;
    QTest::newRow("NCP") << 0x564CL << true;
    QTest::newRow("CIFS") << 0xFF534D42L << true;
    QTest::newRow("SMB2") << 0xFE534D42L << true;
    // With a 64-bit long this cast sign-extends the CIFS value into a negative number, which must
    // still count as remote.
    QTest::newRow("CIFS in a 32-bit field") << long(qint32(0xFF534D42)) << true;
    QTest::newRow("ext4") << 0xEF53L << false;
    QTest::newRow("tmpfs") << 0x01021994L << false;
    QTest::newRow("overlay") << 0x794C7630L << false;
}

void tst_DiskSpace::remoteKinds()
{
    QFETCH(long, type);
    QTEST(ulkIsRemoteFileSystemType(type), "remote");
}

void tst_DiskSpace::noexecFileSystem()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!ulkIsNoexecFileSystem(dir.path()));
    QVERIFY(!ulkIsNoexecFileSystem(dir.filePath(QStringLiteral("missing"))));
    QVERIFY(!ulkIsNoexecFileSystem(QString()));
    ULK_REQUIRE_ROOT("mounting a tmpfs needs root");
    const QString mounted = dir.filePath(QStringLiteral("noexec"));
    QVERIFY(QDir().mkpath(mounted));
    const TmpfsMount mount(mounted, "1m", MS_NOEXEC);
    ULK_REQUIRE_MOUNT(mount);

    // Only the mounted directory is noexec; its parent stays on the original file system and is
    // still reported as executable.
    QVERIFY(ulkIsNoexecFileSystem(mounted));
    QVERIFY(!ulkIsNoexecFileSystem(dir.path()));
}

QTEST_GUILESS_MAIN(tst_DiskSpace)
#include "tst_diskspace.moc"
