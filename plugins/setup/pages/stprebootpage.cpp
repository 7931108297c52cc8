/*
 * Implements the reboot page. prepare decides from the manager's reboot flag whether the page
 * takes part and is the last one. build lays out the heading and an unchecked restart box. commit
 * asks the system to restart only when the box is checked and the manager still wants a reboot,
 * and shows a message box when that request fails.
 */
#include "stprebootpage.h"

#include "stpmanager.h"
#include "stppagehelpers.h"
#include "ulkframe.h"
#include "ulklabel.h"
#include "ulklog.h"
#include "ulkpluginaction.h"
#include "ulksystemhelpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

TStpRebootPage::TStpRebootPage(TUlkPluginAction *action)
    : TStpPage(action, QStringLiteral("StpRebootPage"), tr("Reboot Required "), nullptr)
{ }

TStpRebootPage::~TStpRebootPage() = default;

bool TStpRebootPage::prepare()
{
    // Looked up again, since the manager found at construction could be gone or replaced by now.
    findSetupManager();
    const bool reboot = setupManager() && setupManager()->needReboot();
    setLastPage(reboot);
    // Set whether or not the page takes part.
    action()->setShutdownOnFinish(true);
    // False, which leaves the page out, when there is no manager or no reboot is needed.
    return reboot;
}

TUlkMessageFactory TStpRebootPage::messageFactory() const
{
    // Built anew on each call from the current manager and description.
    return TUlkMessageFactory(setupManager(),
        configRoot(), QStringLiteral("@default"), 1,
        true);
}

bool TStpRebootPage::build(TUlkFrame *frame)
{
    TUlkPluginPage::build(frame);
    QVBoxLayout *mainLayout = stpNewMainLayout(frame);
    TUlkMessageFactory factory = messageFactory();

    const QString heading = tr("One of the setup components of {product} {version} needs to have "
                               "the system rebooted in order to complete installation.");
    ulkLog(heading);
    m_heading = stpNewTextLabel(frame, QStringLiteral("fpHead"), factory.message(heading));

    auto *restartLayout = new QHBoxLayout();
    restartLayout->setContentsMargins(0, 0, 0, 0);
    restartLayout->setSpacing(0);
    m_restart = new QCheckBox(frame);
    m_restart->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_restart->setChecked(false);
    auto *restartText = new TUlkLabel(
        m_restart, factory.message(tr("Shutdown and re-start the system now.")), frame);
    restartText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    restartText->setWordWrap(true);
    restartText->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    restartLayout->addWidget(m_restart);
    restartLayout->addWidget(restartText);

    mainLayout->addWidget(m_heading);
    mainLayout->addLayout(restartLayout);
    mainLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Preferred, QSizePolicy::Expanding));
    return true;
}

bool TStpRebootPage::shown()
{
    emit background(false);
    // Going back is turned off on this page.
    emit enableBack(false);
    return true;
}

bool TStpRebootPage::hiding()
{
    return true;
}

void TStpRebootPage::commit()
{
    // Every condition is checked again at commit, so an unchecked box, a missing manager or a
    // manager that no longer wants a reboot does nothing.
    if (!m_restart || !m_restart->isChecked() || !setupManager() || !setupManager()->needReboot())
        return;
    ulkLog(QStringLiteral("Reboot Checkbox is set and manager wants a reboot"));
    // A false return from the restart request leads to asking the user to restart by hand.
    if (!ulkSystemRestart(
            tr("{product} setup needs to reboot the system to complete installation."), 0))
        tellToRestartByHand();
}

// The restart request is only written down, so the user has to do it.
void TStpRebootPage::tellToRestartByHand()
{
    ulkLog(QStringLiteral("The system was not restarted; the user is asked to restart it"));
    QMessageBox::information(frame(), title(),
        messageFactory().message(tr("The system was not restarted. Restart it yourself to "
                                    "complete the installation of {product}.")));
}
