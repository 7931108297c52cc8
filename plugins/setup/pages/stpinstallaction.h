#ifndef STPINSTALLACTION_H
#define STPINSTALLACTION_H

#include "stpinstalltask.h"
#include "stppagehelpers.h"
#include "stpworkdirectory.h"
#include "ulkpluginaction.h"

#include <QString>

class TPayload;
class TStpPlugin;
class TUlkFreeDiskSpaceMonitorCollection;
class TUlkXmlNode;

// The task "Install Software": it opens the payload appended to the setup
// executable, keeps the free-space monitors of the run and holds the setup
// pages in their order. The payload is unpacked into a private work directory
// below the chosen temporary directory, which goes again at the end of the
// run, when the program quits and with the action.
class TStpInstallAction : public TUlkPluginAction, public TStpInstallTask
{
    Q_OBJECT

public:
    // Without a payload file the payload is read from the file the system
    // started, opened once here.
    explicit TStpInstallAction(TStpPlugin *plugin, const QString &payloadFile = QString());
    ~TStpInstallAction() override;

    TStpPlugin *setupPlugin() const;
    TUlkPluginAction *taskAction() override;
    // Why the payload packed onto the program cannot be read; empty when it
    // can be, or when there is none.
    QString payloadDamage() const;

    // Made with mode 0700 below the temporary directory "tmp_path" on first
    // use, and made anew when that directory changed; null when it cannot be
    // made.
    QString workDirectory();
    // The work directory held open, which unpacks write below whatever its
    // path leads to; -1 while there is none.
    int workDescriptor() const;
    // The description in the payload, read once for the pages before the
    // unpack; null when there is none.
    TUlkXmlNode *payloadDescription();
    // Whether this run unpacked the whole payload into the work directory.
    bool isUnpacked() const;
    void setUnpacked(bool unpacked);
    // Everything unpacking created, and the work directory with it.
    void removeUnpacked();
    // Once the end of the run removed the work directory: nothing counts as
    // unpacked any more, and the next use makes a work directory anew.
    void forgetUnpacked();

public slots:
    void updatePriority() override;
    bool pageChanging(TUlkPluginPage *from, TUlkPluginPage *&to, bool forward) override;

private:
    void openPayload();
    void bridgeMissingPages();

    TStpPlugin *m_setupPlugin;
    TPayload *m_payload = nullptr;
    TUlkFreeDiskSpaceMonitorCollection *m_monitors;
    // Null for the program's own payload.
    QString m_payloadFile;
    QString m_payloadDamage;
    TStpWorkDirectory m_workDirectory;
    QString m_workBase;
    bool m_unpacked = false;
    TStpOwnedXmlNode m_payloadDescription;
    bool m_payloadDescriptionRead = false;
};

#endif
