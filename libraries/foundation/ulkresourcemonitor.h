#ifndef ULKRESOURCEMONITOR_H
#define ULKRESOURCEMONITOR_H

#include <QDateTime>
#include <QObject>

class QTimer;

// Samples one quantity and keeps running statistics of the samples. All
// monitors of the process share one repeating timer, which a monitor follows
// only between start() and stop(); tick() may be called at any time.
class TUlkResourceMonitor : public QObject
{
    Q_OBJECT

public:
    TUlkResourceMonitor();
    ~TUlkResourceMonitor() override;

    // Answers false when the quantity cannot be measured now.
    virtual bool sample(double &value, double &total) = 0;

    void start();
    void stop();

    double lastSampleValue() const;
    double firstSampleValue() const;
    double lowestSampleValue() const;
    double highestSampleValue() const;
    double averageSampleValue() const;
    double total() const;
    QDateTime firstSampleTime() const;
    QDateTime lastSampleTime() const;
    int sampleCount() const;

    static void setInterval(int milliseconds);
    static int interval();
    static QTimer *timer();

signals:
    void updated();

public slots:
    void tick();

private:
    struct Statistics
    {
        double sum = 0;
        double last = 0;
        double first = 0;
        double lowest = 0;
        double highest = 0;
        double total = 0;
        QDateTime firstTime;
        QDateTime lastTime;
        int count = 0;
    };

    void addSample(double value, const QDateTime &time);

    Statistics m_statistics;
};

#endif
