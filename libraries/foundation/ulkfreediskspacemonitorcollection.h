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

    // The monitor of the volume holding the directory: the one of the
    // closest mount directory above it on the same device. When none shares
    // its device (a tmpfs, which the mount table does not give a monitor), a
    // monitor of the directory itself is added after the others. Null when
    // the directory cannot be examined.
    TUlkFreeDiskSpaceMonitor *volumeOf(const QString &directory);

private:
    void readMountTable(const QString &mountTable);
    TUlkFreeDiskSpaceMonitor *newMonitor(const QString &directory) const;
    TUlkFreeDiskSpaceMonitor *closestMount(const QString &directory) const;

    TUlkFreeDiskSpaceMonitorFactory m_factory;
    QList<TUlkFreeDiskSpaceMonitor *> m_monitors;
};

#endif
