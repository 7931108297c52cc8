#ifndef STPQUITSIGNALS_H
#define STPQUITSIGNALS_H

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the event loop: the handler
// only writes the number into a pipe, whose reading end the loop watches.
// One at a time; when it goes, the signals get their default action back.
class TStpQuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit TStpQuitSignals(QObject *parent = nullptr);
    ~TStpQuitSignals() override;

signals:
    void received(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};

#endif
