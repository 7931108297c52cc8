#ifndef STPQUITSIGNALS_H
#define STPQUITSIGNALS_H

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the event loop: the handler
// only writes the number into a pipe, whose reading end the loop watches.
// One at a time, made once the program may install. When it goes, the run's
// outcome is decided, and the signals are ignored (stpIgnoreQuitSignals).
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

// From the moment the run's outcome is decided on, a quit signal must not
// end the process: its status is the outcome's code, whenever it comes.
// For a start refused before TStpQuitSignals was made, and for its end.
void stpIgnoreQuitSignals();

#endif
