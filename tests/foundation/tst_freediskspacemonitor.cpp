/*
 * Checks that TUlkFreeDiskSpaceMonitor takes one sample of its path on each tick. A reachable
 * directory yields one updated signal, one sample and the same total that ulkDiskSpace reports,
 * with the free value above zero and no more than the total. A path that cannot be reached,
 * missing or below a regular file, yields no signal, no sample and a total of zero.
 */
#include "ulkdiskspace.h"
#include "ulkfreediskspacemonitor.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_FreeDiskSpaceMonitor : public QObject
{
    Q_OBJECT

private slots:
    void samplesDirectory();
    void unreachablePathGivesNoSample_data();
    void unreachablePathGivesNoSample();
};

void tst_FreeDiskSpaceMonitor::samplesDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    double free = 0;
    double total = 0;
    QVERIFY(ulkDiskSpace(dir.path(), free, total));

    TUlkFreeDiskSpaceMonitor monitor(dir.path());
    QSignalSpy updated(&monitor, &TUlkResourceMonitor::updated);
    monitor.tick();

    QCOMPARE(monitor.path(), dir.path());
    QCOMPARE(updated.count(), 1);
    QCOMPARE(monitor.sampleCount(), 1);
    QCOMPARE(monitor.total(), total);
    // Only bounds are checked for the free value, which can differ from the earlier ulkDiskSpace
    // reading.
    QVERIFY(monitor.lastSampleValue() > 0);
    QVERIFY(monitor.lastSampleValue() <= monitor.total());
}

void tst_FreeDiskSpaceMonitor::unreachablePathGivesNoSample_data()
{
    QTest::addColumn<QString>("below");

    QTest::newRow("missing directory") << "missing/deeper";
    QTest::newRow("below a regular file") << "file/deeper";
}

void tst_FreeDiskSpaceMonitor::unreachablePathGivesNoSample()
{
    QFETCH(QString, below);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    TUlkFreeDiskSpaceMonitor monitor(dir.filePath(below));
    QSignalSpy updated(&monitor, &TUlkResourceMonitor::updated);
    monitor.tick();

    QCOMPARE(updated.count(), 0);
    QCOMPARE(monitor.sampleCount(), 0);
    QCOMPARE(monitor.total(), 0.0);
}

QTEST_GUILESS_MAIN(tst_FreeDiskSpaceMonitor)
#include "tst_freediskspacemonitor.moc"
