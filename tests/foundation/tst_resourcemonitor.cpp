/*
 * Tests TUlkResourceMonitor, whose subclass supplies sample(). Each tick() that gets a sample adds
 * it to the statistics (count, first, last, lowest, highest, average, total and times) and emits
 * updated, while a failed sample changes nothing. One static QTimer serves all monitors:
 * setInterval creates or retunes it, start() clears a monitor's statistics and has it sampled on
 * every timeout, and stop() ends the sampling. The timer is deleted with the last monitor, which
 * cleanup checks after every test.
 */
#include "ulkresourcemonitor.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

// Answers the queued values in turn, then fails.
class ScriptedMonitor : public TUlkResourceMonitor
{
public:
    // Values are consumed front first; once the list is empty, every further sample fails.
    QList<double> values;
    // Handed out with each sample; tests change it between ticks to see which total is kept.
    double reportedTotal = 100;

    bool sample(double &value, double &total) override
    {
        if (values.isEmpty())
            return false;
        value = values.takeFirst();
        total = reportedTotal;
        return true;
    }
};

// Always succeeds with value 1 and total 2, for tests that only count samples driven by the timer.
class SteadyMonitor : public TUlkResourceMonitor
{
public:
    bool sample(double &value, double &total) override
    {
        value = 1;
        total = 2;
        return true;
    }
};

void verifyEmpty(const TUlkResourceMonitor &monitor)
{
    QCOMPARE(monitor.sampleCount(), 0);
    QCOMPARE(monitor.lastSampleValue(), 0.0);
    QCOMPARE(monitor.firstSampleValue(), 0.0);
    QCOMPARE(monitor.lowestSampleValue(), 0.0);
    QCOMPARE(monitor.highestSampleValue(), 0.0);
    // NaN is ruled out explicitly, as an average over zero samples could be one.
    QVERIFY(!std::isnan(monitor.averageSampleValue()));
    QCOMPARE(monitor.averageSampleValue(), 0.0);
    QCOMPARE(monitor.total(), 0.0);
    QVERIFY(monitor.firstSampleTime().isNull());
    QVERIFY(monitor.lastSampleTime().isNull());
}

} // namespace

class tst_ResourceMonitor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void emptyStatistics_data();
    void emptyStatistics();
    void statistics_data();
    void statistics();
    void failedSampleChangesNothing();
    void startWithoutTimer();
    void timerSamplesOnlyStartedMonitors();
    void startTwiceSamplesOncePerPeriod();
    void stopKeepsStatistics();
    void timerLivesWithTheMonitors();
};

void tst_ResourceMonitor::initTestCase()
{
    QCOMPARE(TUlkResourceMonitor::interval(), 10);
    QVERIFY(!TUlkResourceMonitor::timer());
}

void tst_ResourceMonitor::cleanup()
{
    // Every test's monitors are gone, so the shared timer must be as well.
    QVERIFY(!TUlkResourceMonitor::timer());
}

void tst_ResourceMonitor::emptyStatistics_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("restart");

    // Three empty cases: never ticked, one failing tick, and two good samples followed by start(),
    // which must clear them.
    QTest::newRow("new") << QList<double>() << 0 << false;
    QTest::newRow("failed sample") << QList<double>() << 1 << false;
    QTest::newRow("restarted after samples") << QList<double> { 5, 3 } << 2 << true;
}

void tst_ResourceMonitor::emptyStatistics()
{
    QFETCH(QList<double>, values);
    QFETCH(int, ticks);
    QFETCH(bool, restart);

    ScriptedMonitor monitor;
    monitor.values = values;
    for (int i = 0; i < ticks; ++i)
        monitor.tick();
    QCOMPARE(monitor.sampleCount(), values.size());
    if (restart) {
        // A one-minute interval keeps the newly created timer from adding samples before the
        // check, and the timer goes with the monitor at the end of the test.
        TUlkResourceMonitor::setInterval(60000);
        monitor.start();
    }
    verifyEmpty(monitor);
}

void tst_ResourceMonitor::statistics_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("average");

    // The average is the plain mean, (5 + 3 + 8) / 3 = 16/3, while lowest and highest do not
    // depend on order.
    QTest::newRow("5 3 8") << QList<double> { 5, 3, 8 } << 5.0 << 8.0 << 3.0 << 8.0 << 16.0 / 3;
    QTest::newRow("single") << QList<double> { 7 } << 7.0 << 7.0 << 7.0 << 7.0 << 7.0;
    QTest::newRow("falling") << QList<double> { 9, 4, 1 } << 9.0 << 1.0 << 1.0 << 9.0 << 14.0 / 3;
    // A first value of 0 still counts as a sample and must be reported as both first and lowest.
    QTest::newRow("zero first") << QList<double> { 0, 2 } << 0.0 << 2.0 << 0.0 << 2.0 << 1.0;
}

void tst_ResourceMonitor::statistics()
{
    QFETCH(QList<double>, values);
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(double, average);

    ScriptedMonitor monitor;
    monitor.values = values;
    QSignalSpy updated(&monitor, &TUlkResourceMonitor::updated);
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Totals run 100, 101, and so on, so total() must hold the last sample's total, 100 + size
        // - 1, not the first one.
        monitor.reportedTotal = 100 + i;
        monitor.tick();
    }

    QCOMPARE(updated.count(), values.size());
    QCOMPARE(monitor.sampleCount(), values.size());
    QCOMPARE(monitor.firstSampleValue(), first);
    QCOMPARE(monitor.lastSampleValue(), last);
    QCOMPARE(monitor.lowestSampleValue(), lowest);
    QCOMPARE(monitor.highestSampleValue(), highest);
    QCOMPARE(monitor.averageSampleValue(), average);
    QCOMPARE(monitor.total(), 100.0 + values.size() - 1);
    QVERIFY(monitor.firstSampleTime().isValid());
    QVERIFY(monitor.firstSampleTime() <= monitor.lastSampleTime());
}

void tst_ResourceMonitor::failedSampleChangesNothing()
{
    ScriptedMonitor monitor;
    monitor.values = { 5 };
    monitor.tick();
    const QDateTime sampled = monitor.lastSampleTime();
    QSignalSpy updated(&monitor, &TUlkResourceMonitor::updated);

    monitor.reportedTotal = 200;
    // The queue is now empty, so this tick fails: no signal is emitted, and count, value, time and
    // total keep their old values although the scripted total is now 200.
    monitor.tick();

    QCOMPARE(updated.count(), 0);
    QCOMPARE(monitor.sampleCount(), 1);
    QCOMPARE(monitor.lastSampleValue(), 5.0);
    QCOMPARE(monitor.total(), 100.0);
    QCOMPARE(monitor.lastSampleTime(), sampled);
}

void tst_ResourceMonitor::startWithoutTimer()
{
    ScriptedMonitor monitor;
    monitor.values = { 5, 6 };
    monitor.tick();
    // From here on any warning fails the test, so start() and stop() without a timer must stay
    // silent.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

    monitor.start();
    monitor.stop();

    QVERIFY(!TUlkResourceMonitor::timer());
    verifyEmpty(monitor);
    // Ticking by hand still works: the queued 6 is sampled, for a count of one.
    monitor.tick();
    QCOMPARE(monitor.sampleCount(), 1);
}

void tst_ResourceMonitor::timerSamplesOnlyStartedMonitors()
{
    SteadyMonitor idle;
    SteadyMonitor started;
    SteadyMonitor stopped;
    TUlkResourceMonitor::setInterval(5);
    QSignalSpy timeouts(TUlkResourceMonitor::timer(), &QTimer::timeout);

    started.start();
    stopped.start();
    // This monitor joins and leaves before any timeout, so it must end with no samples, like idle,
    // which never started.
    stopped.stop();

    QTRY_VERIFY(timeouts.count() >= 3);
    QCOMPARE(started.sampleCount(), timeouts.count());
    QCOMPARE(idle.sampleCount(), 0);
    QCOMPARE(stopped.sampleCount(), 0);
}

void tst_ResourceMonitor::startTwiceSamplesOncePerPeriod()
{
    SteadyMonitor monitor;
    TUlkResourceMonitor::setInterval(5);
    QSignalSpy timeouts(TUlkResourceMonitor::timer(), &QTimer::timeout);
    QSignalSpy updated(&monitor, &TUlkResourceMonitor::updated);

    monitor.start();
    // A second start() must not have the monitor sampled twice per timeout, so updated and the
    // sample count both still equal the timeouts.
    monitor.start();

    QTRY_VERIFY(timeouts.count() >= 3);
    QCOMPARE(updated.count(), timeouts.count());
    QCOMPARE(monitor.sampleCount(), timeouts.count());
}

void tst_ResourceMonitor::stopKeepsStatistics()
{
    SteadyMonitor monitor;
    TUlkResourceMonitor::setInterval(5);
    QSignalSpy timeouts(TUlkResourceMonitor::timer(), &QTimer::timeout);
    monitor.start();
    QTRY_VERIFY(monitor.sampleCount() >= 2);

    // stop() halts sampling but keeps the statistics: three timeouts later, count, last time,
    // value 1 and total 2 are unchanged, and the timer is still active.
    monitor.stop();
    const int count = monitor.sampleCount();
    const QDateTime lastTime = monitor.lastSampleTime();
    const qsizetype seen = timeouts.count();
    QTRY_VERIFY(timeouts.count() >= seen + 3);

    QCOMPARE(monitor.sampleCount(), count);
    QCOMPARE(monitor.lastSampleTime(), lastTime);
    QCOMPARE(monitor.lastSampleValue(), 1.0);
    QCOMPARE(monitor.total(), 2.0);
    QVERIFY(TUlkResourceMonitor::timer()->isActive());
}

void tst_ResourceMonitor::timerLivesWithTheMonitors()
{
    auto first = std::make_unique<SteadyMonitor>();
    auto second = std::make_unique<SteadyMonitor>();
    QVERIFY(!TUlkResourceMonitor::timer());

    TUlkResourceMonitor::setInterval(20);
    // The QPointer clears itself when the QTimer is deleted, so the test can observe the deletion.
    const QPointer<QTimer> timer = TUlkResourceMonitor::timer();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    QCOMPARE(timer->interval(), 20);

    // A new interval retunes the same timer, which stays active.
    TUlkResourceMonitor::setInterval(30);
    QCOMPARE(TUlkResourceMonitor::timer(), timer.data());
    QCOMPARE(TUlkResourceMonitor::interval(), 30);
    QCOMPARE(timer->interval(), 30);
    QVERIFY(timer->isActive());

    first->start();
    // Deleting a started monitor while another one lives leaves the timer in place.
    first.reset();
    QCOMPARE(TUlkResourceMonitor::timer(), timer.data());

    // With the last monitor gone, the timer is deleted and timer() returns null.
    second.reset();
    QVERIFY(!timer);
    QVERIFY(!TUlkResourceMonitor::timer());

    // A later interval makes a new timer, which goes with the next last monitor.
    auto third = std::make_unique<SteadyMonitor>();
    TUlkResourceMonitor::setInterval(40);
    QVERIFY(TUlkResourceMonitor::timer());
    QCOMPARE(TUlkResourceMonitor::timer()->interval(), 40);
    third.reset();
}

QTEST_GUILESS_MAIN(tst_ResourceMonitor)
#include "tst_resourcemonitor.moc"
