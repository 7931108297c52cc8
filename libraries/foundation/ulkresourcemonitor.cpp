/*
 * Monitors each sample one quantity and fold the samples into running statistics. All monitors
 * share one timer: setInterval creates it and starts it repeating, start connects a monitor's tick
 * to it, stop disconnects it, and destroying the last monitor deletes it. Each tick samples, and a
 * successful sample is recorded with the current time before updated is emitted.
 */
#include "ulkresourcemonitor.h"

#include "ulklog.h"

#include <QPointer>
#include <QTimer>

namespace {

// Held weakly: the timer must never outlive the application object as a
// static, and it is deleted with the last monitor.
QPointer<QTimer> sharedTimer;
// Kept apart from the timer so that interval() answers even when no timer exists; 10 until
// setInterval is first called.
int sharedInterval = 10;
// Counts monitors that exist, started or not, so the timer lasts as long as any monitor object
// does.
int liveMonitors = 0;

void destroySharedTimer()
{
    QTimer *timer = sharedTimer;
    sharedTimer = nullptr;
    if (!timer)
        return;
    timer->stop();
    delete timer;
}

} // namespace

TUlkResourceMonitor::TUlkResourceMonitor()
{
    ++liveMonitors;
}

TUlkResourceMonitor::~TUlkResourceMonitor()
{
    stop();
    if (--liveMonitors == 0)
        destroySharedTimer();
}

void TUlkResourceMonitor::start()
{
    // The statistics are reset even when the start fails because no timer exists yet.
    m_statistics = Statistics();
    if (!sharedTimer) {
        ulkLogInstance()->error(
            QStringLiteral("resource monitor started before an interval was set"));
        return;
    }
    // A second start must not make every period sample twice.
    connect(sharedTimer, &QTimer::timeout, this, &TUlkResourceMonitor::tick, Qt::UniqueConnection);
}

void TUlkResourceMonitor::stop()
{
    if (sharedTimer)
        disconnect(sharedTimer, &QTimer::timeout, this, &TUlkResourceMonitor::tick);
}

void TUlkResourceMonitor::tick()
{
    const QDateTime now = QDateTime::currentDateTime();
    double value = 0;
    double total = 0;
    // A failed sample leaves the statistics and the last sample time as they were and emits
    // nothing.
    if (!sample(value, total))
        return;
    addSample(value, now);
    // The total is replaced by the latest one reported, not summed.
    m_statistics.total = total;
    emit updated();
}

void TUlkResourceMonitor::addSample(double value, const QDateTime &time)
{
    Statistics &s = m_statistics;
    s.sum += value;
    s.last = value;
    // The first sample sets first and lowest; lowest needs this case because it starts at 0, which
    // would otherwise stay below every positive sample.
    if (s.count == 0) {
        s.first = value;
        s.firstTime = time;
    }
    s.lastTime = time;
    if (s.count == 0 || s.lowest > value)
        s.lowest = value;
    if (value > s.highest)
        s.highest = value;
    ++s.count;
}

double TUlkResourceMonitor::lastSampleValue() const
{
    return m_statistics.last;
}

double TUlkResourceMonitor::firstSampleValue() const
{
    return m_statistics.first;
}

double TUlkResourceMonitor::lowestSampleValue() const
{
    return m_statistics.lowest;
}

double TUlkResourceMonitor::highestSampleValue() const
{
    return m_statistics.highest;
}

double TUlkResourceMonitor::averageSampleValue() const
{
    if (m_statistics.count == 0)
        return 0;
    // For example samples 2, 4 and 9 give 15 / 3 = 5.
    return m_statistics.sum / m_statistics.count;
}

double TUlkResourceMonitor::total() const
{
    return m_statistics.total;
}

QDateTime TUlkResourceMonitor::firstSampleTime() const
{
    return m_statistics.firstTime;
}

QDateTime TUlkResourceMonitor::lastSampleTime() const
{
    return m_statistics.lastTime;
}

int TUlkResourceMonitor::sampleCount() const
{
    return m_statistics.count;
}

void TUlkResourceMonitor::setInterval(int milliseconds)
{
    sharedInterval = milliseconds;
    if (!sharedTimer) {
        // The first call creates the timer without a parent; it is deleted with the last monitor.
        sharedTimer = new QTimer;
        sharedTimer->start(milliseconds);
        return;
    }
    sharedTimer->setInterval(milliseconds);
}

int TUlkResourceMonitor::interval()
{
    return sharedInterval;
}

QTimer *TUlkResourceMonitor::timer()
{
    return sharedTimer;
}
