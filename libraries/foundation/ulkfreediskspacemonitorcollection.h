#ifndef ULKFREEDISKSPACEMONITORCOLLECTION_H
#define ULKFREEDISKSPACEMONITORCOLLECTION_H

#include <QList>
#include <QObject>
#include <QString>

class TUlkFreeDiskSpaceMonitor;

// Makes the monitor of one mount directory.
using TUlkFreeDiskSpaceMonitorFactory = TUlkFreeDiskSpaceMonitor *(*)(const QString &directory);

// One free-space monitor per mounted device or remote export, in the order
// of the mount table. The collection owns its monitors.
class TUlkFreeDiskSpaceMonitorCollection : public QObject
{
    Q_OBJECT

public:
    // Without a factory the monitors are plain free-space monitors.
    explicit TUlkFreeDiskSpaceMonitorCollection(
        const QString &mountTable = QStringLiteral("/etc/mtab"),
        TUlkFreeDiskSpaceMonitorFactory factory = nullptr);
    ~TUlkFreeDiskSpaceMonitorCollection() override;

    void tickAll();
    void startAll();
    void stopAll();
    void setInterval(int milliseconds);

    const QList<TUlkFreeDiskSpaceMonitor *> &monitors() const;

private:
    void readMountTable(const QString &mountTable, TUlkFreeDiskSpaceMonitorFactory factory);

    QList<TUlkFreeDiskSpaceMonitor *> m_monitors;
};

#endif
