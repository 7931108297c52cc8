/*
 * Tests a collection that reads a mount table and keeps one free-disk-space monitor for each
 * volume it accepts. The monitors come from a fixture table that is rewritten for every test so
 * that its mount points lie in a fresh temporary directory. init writes that table and creates the
 * mount-point directories, and each test then builds its own collection from it. cleanup checks
 * that the static timer on TUlkResourceMonitor is gone once the collection has been destroyed. The
 * tests cover monitor order, a monitor factory, a missing table, ticking, the shared timer, and
 * finding the volume of a directory, including a tmpfs mounted below a volume.
 */
#include "scopedmount.h"
#include "ulkfreediskspacemonitor.h"
#include "ulkfreediskspacemonitorcollection.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The escapes of the mount table, so that any temporary path survives it.
QString mountTableEscaped(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1String("\\134"))
        .replace(QLatin1Char(' '), QLatin1String("\\040"))
        .replace(QLatin1Char('\t'), QLatin1String("\\011"))
        .replace(QLatin1Char('\n'), QLatin1String("\\012"));
}

// Writes the fixture table with its mount points below the directory and
// creates all of them but "missing"; answers the table's path.
QString writeMountTable(const QTemporaryDir &root)
{
    const QDir dir(root.path());
    // mkdir fails on a directory that already exists, and the null string returned then makes the
    // check in init fail.
    for (const char *name : { "disk", "remote", "proc", "sys", "tmpfs", "with blank" }) {
        if (!dir.mkdir(QLatin1String(name)))
            return QString();
    }
    QFile fixture(QStringLiteral(ULK_TEST_DATA_DIR "/mounttable.txt"));
    if (!fixture.open(QIODevice::ReadOnly))
        return QString();
    // Every "@ROOT@" in the fixture becomes the escaped temporary path, so each entry of the table
    // points below the test's own directory.
    const QString text = QString::fromUtf8(fixture.readAll())
                             .replace(QLatin1String("@ROOT@"), mountTableEscaped(root.path()));
    QFile table(dir.filePath(QStringLiteral("mtab")));
    // A failed open or write answers a null string, the same failure signal as the earlier steps.
    if (!table.open(QIODevice::WriteOnly) || table.write(text.toUtf8()) < 0)
        return QString();
    return table.fileName();
}

// Keeps the collection's order and any repeated paths, so comparing these lists also checks order
// and duplicates.
QStringList pathsOf(const TUlkFreeDiskSpaceMonitorCollection &collection)
{
    QStringList paths;
    for (const TUlkFreeDiskSpaceMonitor *monitor : collection.monitors())
        paths.append(monitor->path());
    return paths;
}

// Reports the directory's name length as its free space.
class NamedMonitor : public TUlkFreeDiskSpaceMonitor
{
public:
    using TUlkFreeDiskSpaceMonitor::TUlkFreeDiskSpaceMonitor;

    // A test double that needs no real file system; for a path of 11 characters the sample is 11
    // out of a total of 1000.
    bool sample(double &value, double &total) override
    {
        value = path().size();
        total = 1000;
        return true;
    }
};

// Has the shape the collection's second constructor argument takes, so the collection builds
// NamedMonitor objects instead of its default ones.
TUlkFreeDiskSpaceMonitor *newNamedMonitor(const QString &directory)
{
    return new NamedMonitor(directory);
}

} // namespace

class tst_FreeDiskSpaceMonitorCollection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneMonitorPerVolume();
    void factoryMakesTheMonitors();
    void missingTableGivesEmptyCollection();
    void tickAllSamplesEveryMonitor();
    void startAllJoinsTheSharedTimer();
    void volumeOfADirectory_data();
    void volumeOfADirectory();

private:
    // A new temporary directory is made for each test, and reset drops it only after cleanup has
    // checked the timer.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_table;
};

void tst_FreeDiskSpaceMonitorCollection::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_table = writeMountTable(*m_root);
    QVERIFY(!m_table.isEmpty());
}

void tst_FreeDiskSpaceMonitorCollection::cleanup()
{
    // The collection took its monitors with it, and the last one the timer.
    QVERIFY(!TUlkResourceMonitor::timer());
    // Deletes the temporary directory together with the table and mount points of this test.
    m_root.reset();
}

void tst_FreeDiskSpaceMonitorCollection::oneMonitorPerVolume()
{
    const TUlkFreeDiskSpaceMonitorCollection collection(m_table);

    const QDir root(m_root->path());
    // "disk" is expected twice, while the created directories proc, sys and tmpfs get no monitor;
    // the escaped blank in "with blank" comes back as a real space.
    const QStringList expected { root.filePath(QStringLiteral("disk")),
        root.filePath(QStringLiteral("remote")), root.filePath(QStringLiteral("disk")),
        root.filePath(QStringLiteral("with blank")) };
    QCOMPARE(pathsOf(collection), expected);
    // Building the collection does not sample; sampling starts only with tickAll or the timer.
    for (const TUlkFreeDiskSpaceMonitor *monitor : collection.monitors())
        QCOMPARE(monitor->sampleCount(), 0);
}

void tst_FreeDiskSpaceMonitorCollection::factoryMakesTheMonitors()
{
    TUlkFreeDiskSpaceMonitorCollection collection(m_table, newNamedMonitor);
    // The temporary default collection is built and destroyed inside this expression; equal lists
    // show that the factory changes only the type of monitor, not which paths get one.
    QCOMPARE(pathsOf(collection), pathsOf(TUlkFreeDiskSpaceMonitorCollection(m_table)));

    collection.tickAll();
    for (const TUlkFreeDiskSpaceMonitor *monitor : collection.monitors()) {
        QVERIFY(dynamic_cast<const NamedMonitor *>(monitor));
        // After one tick each value equals the length of its path, which is what
        // NamedMonitor::sample reports.
        QCOMPARE(monitor->lastSampleValue(), double(monitor->path().size()));
    }
}

void tst_FreeDiskSpaceMonitorCollection::missingTableGivesEmptyCollection()
{
    // A table path that does not exist gives no monitors, and tickAll, startAll and stopAll then
    // must neither fail nor add any.
    TUlkFreeDiskSpaceMonitorCollection collection(m_root->filePath(QStringLiteral("no-mtab")));
    QVERIFY(collection.monitors().isEmpty());

    collection.tickAll();
    collection.startAll();
    collection.stopAll();
    QVERIFY(collection.monitors().isEmpty());
}

void tst_FreeDiskSpaceMonitorCollection::tickAllSamplesEveryMonitor()
{
    TUlkFreeDiskSpaceMonitorCollection collection(m_table);
    // Four, matching the list expected in oneMonitorPerVolume.
    QCOMPARE(collection.monitors().size(), 4);

    collection.tickAll();
    collection.tickAll();

    for (const TUlkFreeDiskSpaceMonitor *monitor : collection.monitors()) {
        // Each tickAll samples every monitor once, so two calls give a count of 2; total and value
        // here come from the real file systems.
        QCOMPARE(monitor->sampleCount(), 2);
        QVERIFY(monitor->total() > 0);
        QVERIFY(monitor->lastSampleValue() <= monitor->total());
    }
}

void tst_FreeDiskSpaceMonitorCollection::startAllJoinsTheSharedTimer()
{
    auto collection = std::make_unique<TUlkFreeDiskSpaceMonitorCollection>(m_table);
    // The interval set through the collection is the shared static one, and the timer already
    // exists before startAll.
    collection->setInterval(5);
    QCOMPARE(TUlkResourceMonitor::interval(), 5);
    QVERIFY(TUlkResourceMonitor::timer());
    QSignalSpy timeouts(TUlkResourceMonitor::timer(), &QTimer::timeout);

    collection->startAll();
    // At 5 ms per timeout, three timeouts come quickly, and QTRY_VERIFY keeps polling until they
    // have arrived.
    QTRY_VERIFY(timeouts.count() >= 3);
    collection->stopAll();
    const qsizetype sampled = timeouts.count();
    for (const TUlkFreeDiskSpaceMonitor *monitor : collection->monitors())
        QCOMPARE(monitor->sampleCount(), sampled);

    // The shared timer keeps firing after stopAll, but stopped monitors take no more samples.
    QTRY_VERIFY(timeouts.count() >= sampled + 3);
    for (const TUlkFreeDiskSpaceMonitor *monitor : collection->monitors())
        QCOMPARE(monitor->sampleCount(), sampled);

    const QPointer<TUlkFreeDiskSpaceMonitor> monitor = collection->monitors().first();
    collection.reset();
    // The QPointer becomes null once the monitor is deleted, which shows that destroying the
    // collection deletes its monitors.
    QVERIFY(!monitor);
}

void tst_FreeDiskSpaceMonitorCollection::volumeOfADirectory_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<QString>("volume");

    // Paths are relative to the temporary root; a null volume means volumeOf must return no
    // monitor.
    QTest::newRow("below a volume") << "disk/sub" << false << "disk";
    QTest::newRow("a volume's mount point") << "disk" << false << "disk";
    // The table's tmpfs line gives no monitor; the directory gets its own.
    QTest::newRow("tmpfs below a volume") << "disk/tmp" << true << "disk/tmp";
    // A directory that does not exist belongs to no volume, so volumeOf answers null.
    QTest::newRow("missing directory") << "disk/missing" << false << QString();
}

void tst_FreeDiskSpaceMonitorCollection::volumeOfADirectory()
{
    QFETCH(QString, directory);
    QFETCH(bool, tmpfs);
    QFETCH(QString, volume);

    const QDir root(m_root->path());
    QVERIFY(root.mkpath(QStringLiteral("disk/sub")) && root.mkpath(QStringLiteral("disk/tmp")));
    // The 2m tmpfs is mounted for every row, so the rows without the tmpfs flag also run next to a
    // live tmpfs mount.
    const TmpfsMount mount(root.filePath(QStringLiteral("disk/tmp")), "2m");
    QVERIFY(mount.isMounted());
    TUlkFreeDiskSpaceMonitorCollection collection(m_table);
    const QStringList mounted = pathsOf(collection);

    TUlkFreeDiskSpaceMonitor *found = collection.volumeOf(root.filePath(directory));

    // A null result is compared as a null string, so the "missing directory" row expects no
    // monitor.
    QCOMPARE(
        found ? found->path() : QString(), volume.isNull() ? QString() : root.filePath(volume));
    // Only the tmpfs row adds a monitor, one for the directory itself; the other rows reuse a
    // monitor built from the table.
    QCOMPARE(pathsOf(collection).size(), mounted.size() + (tmpfs ? 1 : 0));
    // A second lookup returns the same monitor and adds nothing, so repeated lookups do not grow
    // the collection.
    QCOMPARE(collection.volumeOf(root.filePath(directory)), found);
    QCOMPARE(pathsOf(collection).size(), mounted.size() + (tmpfs ? 1 : 0));
    if (tmpfs) {
        found->tick();
        // The size "2m" is 2 × 1024 × 1024 = 2097152 bytes, so total is given in bytes.
        QCOMPARE(found->total(), 2.0 * 1024 * 1024);
    }
}

QTEST_GUILESS_MAIN(tst_FreeDiskSpaceMonitorCollection)
#include "tst_freediskspacemonitorcollection.moc"
