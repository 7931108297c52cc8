#ifndef STPGETDESTINATIONPAGE_H
#define STPGETDESTINATIONPAGE_H

#include "stppage.h"

#include <QDir>
#include <QString>

class QLabel;
class QPushButton;
class TUlkPluginAction;

// Where the documentation goes: the user picks a directory that can be
// written, that no other user can change the way to, and that has room for
// the action's "src_size" megabytes; the page leaves it as the action's
// "destination_path".
class TStpGetDestinationPage : public TStpPage
{
    Q_OBJECT

public:
    explicit TStpGetDestinationPage(TUlkPluginAction *action);
    ~TStpGetDestinationPage() override;

    QString title() const override;

    QString destinationText() const;
    virtual QString defaultDestination() const;
    virtual QString homeDestination() const;
    // The default, unless it cannot be made; then the one in the home
    // directory.
    virtual QString initialDestination() const;
    // The megabytes free to users on the file system the path would be on,
    // into free; whether the needed ones fit.
    virtual bool ulkFileSystemFreeSpace(const QString &path, int needed, int *free);

public slots:
    bool prepare() override;
    bool build(TUlkFrame *frame) override;
    bool showing() override;
    bool hiding() override;
    virtual void setDestination(const QString &path);
    virtual void changeDestination();
    // A rejected path puts the destination back to the initial one.
    virtual bool validateDestination(const QString &path);

signals:
    void newDestination(const QString &path);

private:
    // The reason to refuse the path, or a null string.
    QString refusal(const QString &path);

    QLabel *m_heading = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_changeButton = nullptr;
    QDir m_destination;
};

#endif
