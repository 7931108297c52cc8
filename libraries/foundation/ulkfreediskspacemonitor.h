#ifndef ULKFREEDISKSPACEMONITOR_H
#define ULKFREEDISKSPACEMONITOR_H

#include "ulkresourcemonitor.h"

#include <QString>

// Samples the free bytes (the superuser's reserve included) of the file
// system holding a directory; the total is its capacity.
class TUlkFreeDiskSpaceMonitor : public TUlkResourceMonitor
{
    Q_OBJECT

public:
    explicit TUlkFreeDiskSpaceMonitor(const QString &path);

    bool sample(double &value, double &total) override;

    QString path() const;

private:
    QString m_path;
};

#endif
