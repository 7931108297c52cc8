#ifndef ULKFREEDISKSPACEMONITORCOLLECTION_H
#define ULKFREEDISKSPACEMONITORCOLLECTION_H

#include <QList>
#include <QObject>
#include <QString>

class TUlkFreeDiskSpaceMonitor;

// One free-space monitor per mounted device or remote export, in the order
// of the mount table. The collection owns its monitors.
class TUlkFreeDiskSpaceMonitorCollection : public QObject
{
    Q_OBJECT

public:
    explicit TUlkFreeDiskSpaceMonitorCollection(
        const QString &mountTable = QStringLiteral("/etc/mtab"));
    ~TUlkFreeDiskSpaceMonitorCollection() override;

    void tickAll();
    void startAll();
    void stopAll();
    void setInterval(int milliseconds);

    const QList<TUlkFreeDiskSpaceMonitor *> &monitors() const;

private:
    void readMountTable(const QString &mountTable);

    QList<TUlkFreeDiskSpaceMonitor *> m_monitors;
};

#endif
