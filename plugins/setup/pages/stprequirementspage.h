#ifndef STPREQUIREMENTSPAGE_H
#define STPREQUIREMENTSPAGE_H

#include "stppage.h"
#include "stppagehelpers.h"
#include "ulknumberformatter.h"

#include <QMap>
#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;
class TStpManager;
class TUlkFreeDiskSpaceMonitor;
class TUlkFreeDiskSpaceMonitorCollection;
class TUlkPluginAction;
class TUlkXmlNode;

// Checks before anything is unpacked whether the mounted volumes have room
// for the installation, the system volume and the temporary files. Shown
// only while a requirement is not met; it lists the volumes that fall short
// and checks again on every tick of the shared monitor timer. It never
// keeps the user from going on.
class TStpRequirementsPage : public TStpPage
{
    Q_OBJECT

public:
    explicit TStpRequirementsPage(TUlkPluginAction *action);
    ~TStpRequirementsPage() override;

    QString title() const override;

    // From the payload's custom data, else from the description.
    virtual void loadRequirements();

public slots:
    bool prepare() override;
    bool build(TUlkFrame *frame) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    void commit() override;
    virtual void monitorTick();
    // True when every requirement is met.
    virtual bool checkRequirements();

private:
    // The volumes that hold the system and the temporary directory.
    struct SVolumes
    {
        TUlkFreeDiskSpaceMonitor *system = nullptr;
        TUlkFreeDiskSpaceMonitor *temp = nullptr;
    };

    TUlkFreeDiskSpaceMonitorCollection *monitors() const;
    SVolumes volumes() const;
    TUlkXmlNode *requirementsFromPayload();
    TUlkXmlNode *requirementsFromDescription() const;
    double peak(const QString &path) const;
    QString requirementsValue(const QString &key, const QString &defaultValue) const;
    void markRow(TUlkFreeDiskSpaceMonitor *monitor, bool isShort);
    QWidget *newRow(TUlkFreeDiskSpaceMonitor *monitor, const SVolumes &found, TUlkFrame *frame);
    QString rowTitle(const TUlkFreeDiskSpaceMonitor *monitor, const SVolumes &found) const;
    QString notMetHeading() const;
    QString unmetMessage(double install, double system, double temp);

    QPointer<QLabel> m_headingLabel;
    QPointer<QLabel> m_messageLabel;
    QMap<TUlkFreeDiskSpaceMonitor *, QPointer<QProgressBar>> m_rows;
    TUlkXmlNode *m_requirements = nullptr;
    // Set when the element came from the custom data; the description's own
    // stays the manager's.
    TStpOwnedXmlNode m_ownedRequirements;
    QString m_message;
    QString m_heading;
    TUlkNumberFormatter m_peakFormatter { TUlkNumberFormatter::LongUnits, -1 };
    TUlkNumberFormatter m_freeFormatter { TUlkNumberFormatter::LongUnits, -1 };
};

#endif
