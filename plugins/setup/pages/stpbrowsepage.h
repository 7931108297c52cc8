#ifndef STPBROWSEPAGE_H
#define STPBROWSEPAGE_H

#include "stppage.h"

#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class TStpBrowseValidator;
class TUlkPluginAction;

// Lets the user pick an existing directory or file when the description has
// a "browser" element. The validator judges the choice; the page leaves it
// as the manager's "browsepath", where the handlers look for installers.
class TStpBrowsePage : public TStpPage
{
    Q_OBJECT

public:
    explicit TStpBrowsePage(TUlkPluginAction *action);
    ~TStpBrowsePage() override;

    QString title() const override;

    QString initialPath() const;
    void setInitialPath(const QString &path);

public slots:
    bool prepare() override;
    bool build(TUlkFrame *frame) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    virtual void setBrowseButtonText(const QString &text);
    // A null string when the dialog was cancelled.
    virtual QString selectTarget();
    virtual void setTarget(const QString &path);
    virtual QString target() const;
    virtual void changeTarget();
    // A rejected path puts the target back to the initial path.
    virtual bool validateTarget(const QString &path);

signals:
    void newTarget(const QString &path);
    void changeBrowseButtonText(const QString &text);

private:
    QString browserValue(const QString &key, const QString &defaultValue) const;

    QLabel *m_heading = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_browseButton = nullptr;
    QString m_initialPath;
    QString m_target;
    TStpBrowseValidator *m_validator = nullptr;
    std::unique_ptr<TStpBrowseValidator> m_ownValidator;
};

#endif
