#ifndef STPTMPPATHPAGE_H
#define STPTMPPATHPAGE_H

#include "ulkpluginpage.h"

#include <QPointer>
#include <QString>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class TPayload;
class TUlkPluginAction;

// Chooses the temporary directory the payload is unpacked below, stored as
// "tmp_path". Shown only when none of the usual ones exists, takes a new
// file and has room for the payload (and, where installers are started
// from the payload, is not mounted noexec).
class TStpTmpPathPage : public TUlkPluginPage
{
    Q_OBJECT

public:
    explicit TStpTmpPathPage(TUlkPluginAction *action);

    // 0 usable, 1 missing or not writable, 3 remote, 5 too small, 6 changeable
    // by other users, on the way to it included, 7 mounted noexec.
    int checkPath(const QString &path, int &freeKiB);

public slots:
    bool build(TUlkFrame *frame) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    bool prepare() override;
    virtual void browsePath();
    // Enables the directory dialog's OK button once the events in hand are
    // done.
    virtual void enableBrowseOk(bool enabled);
    virtual void doEnableBrowseOk();
    virtual void pathChange(const QString &path);

protected:
    // The directory dialog; a null text when it was cancelled.
    virtual QString chooseDirectory(const QString &start);

private:
    void nameInstallation();
    const TPayload *payload() const;
    // Whether a component starts a program from the unpacked files.
    bool runsPayloadInstallers() const;

    QLabel *m_heading = nullptr;
    QLabel *m_message = nullptr;
    QLineEdit *m_pathLine = nullptr;
    QPushButton *m_browse = nullptr;
    // Built with the page and never shown by it: browsing asks the static
    // dialog function.
    QPointer<QFileDialog> m_dialog;
    QPointer<QPushButton> m_dialogOk;
    QString m_currentPath;
    bool m_okEnabled = false;
    int m_minimumKiB = 0;
};

#endif
