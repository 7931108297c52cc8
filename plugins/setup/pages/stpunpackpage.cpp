/*
 * Unpacks the payload once the page is shown and then moves on by itself. showing disables both
 * buttons and starts progress with unpack as the slot to run. unpack calls unpackInto, shows the
 * outcome, loads translations from the work directory and records whether a failure stands. It
 * then either moves on, or stops with Back enabled only for a plain failure. With no payload
 * symbol there is nothing to unpack: the outcome stays Unpacked and the page moves on.
 */
#include "stpunpackpage.h"

#include "stpinstallaction.h"
#include "stpmanager.h"
#include "stppagehelpers.h"
#include "stpplugin.h"
#include "stprunoutcome.h"
#include "tpayload.h"
#include "ulkframe.h"
#include "ulkglobal.h"
#include "ulklocale.h"
#include "ulklog.h"
#include "ulksubstitute.h"
#include "ulktranslationfiles.h"

#include <QLabel>
#include <QVBoxLayout>

TStpUnpackPage::TStpUnpackPage(TStpInstallAction *action)
    : TUlkPluginPage(
        action, QStringLiteral("StpUnpackPage"), tr("Unpacking software "), "StpComponentPage")
    , m_installAction(action)
    , m_setupManager(action->setupPlugin()->setupManager())
{
    setImplicit(true);
}

bool TStpUnpackPage::prepare()
{
    return true;
}

bool TStpUnpackPage::build(TUlkFrame *frame)
{
    TUlkPluginPage::build(frame);
    QVBoxLayout *mainLayout = stpNewMainLayout(frame);
    m_heading = stpNewTextLabel(frame, QStringLiteral("fpHead"),
        ulkSubstituteParameters(tr("Unpacking software"), plugin()));
    mainLayout->addWidget(m_heading);
    return true;
}

// Until the unpack has ended neither button does anything.
bool TStpUnpackPage::showing()
{
    emit enableNext(false);
    emit enableBack(false);
    // unpack is named by its SLOT signature, so it has to stay a slot for this to find it.
    progressBegin(SLOT(unpack()));
    return true;
}

bool TStpUnpackPage::shown()
{
    emit background(false);
    return true;
}

bool TStpUnpackPage::hiding()
{
    return true;
}

// Back after a failed unpack leads to another temporary directory; a payload
// that holds no usable description cannot be mended there, so only Close
// remains. Either failure is the run's outcome unless a later unpack mends it.
void TStpUnpackPage::unpack()
{
    Outcome outcome = Outcome::Unpacked;
    if (action()->pointerSymbol(QStringLiteral("__payload__"))) {
        const QString destination = m_installAction->workDirectory();
        outcome = unpackInto(destination);
        showOutcome(outcome);
        // Translations are loaded from the destination even after a failed unpack, whenever a
        // destination was given.
        if (!destination.isNull())
            loadTranslations(destination);
        // Set for both failure kinds and cleared on success, so a later successful unpack clears
        // an earlier failure.
        stpSetStandingFailure(outcome != Outcome::Unpacked);
    }
    progressEnd();
    if (outcome == Outcome::Unpacked) {
        emit enableNext(true);
        emit moveNext();
        return;
    }
    emit enableNext(false);
    // A missing description leaves both buttons off, so only Close remains.
    emit enableBack(outcome == Outcome::Failed);
}

void TStpUnpackPage::showOutcome(Outcome outcome)
{
    // An Unpacked outcome leaves the heading as it is.
    if (outcome == Outcome::Failed)
        m_heading->setText(failureMessage());
    if (outcome == Outcome::NoDescription)
        m_heading->setText(
            tr("The setup files hold no installation description that Setup can use: %1. "
               "Nothing can be installed; click 'Close' to leave Setup.")
                .arg(m_setupManager->configFault()));
}

// A damaged payload also says why.
QString TStpUnpackPage::failureMessage() const
{
    QString message
        = tr("There was an error unpacking the setup files to %1. Please verify that that path "
             "exists and is writable. You can click 'Back' to specify a new path and try again.")
              .arg(ulkGlobalString(QStringLiteral("tmp_path")));
    const QString damage = m_installAction->payloadDamage();
    if (!damage.isEmpty())
        message += QLatin1Char(' ') + damage;
    return message;
}

// Any file that could not be unpacked fails the whole unpack: a half-unpacked
// payload must not be installed. Unpacked, the payload's description is
// the manager's unless it has one already.
TStpUnpackPage::Outcome TStpUnpackPage::unpackInto(const QString &destination)
{
    auto *payload = static_cast<TPayload *>(action()->pointerSymbol(QStringLiteral("__payload__")));
    // Cleared before anything else, so a failed retry does not keep an earlier success.
    m_installAction->setUnpacked(false);
    if (destination.isNull())
        return Outcome::Failed;
    if (!payload->isLoaded())
        return Outcome::Failed;
    ulkLog(QStringLiteral("asking payload to unpack to: %1").arg(destination));
    if (!payload->unpackAt(TStr::null, TStr(destination), m_installAction->workDescriptor())) {
        ulkLogInstance()->error(QStringLiteral("Unpacking to %1 failed: %2")
                                    .arg(destination)
                                    .arg(payload->lastError()));
        return Outcome::Failed;
    }
    m_installAction->setUnpacked(true);
    // When there is no manager, or it already has a description, the unpack counts as done.
    if (!m_setupManager || m_setupManager->isConfigured())
        return Outcome::Unpacked;
    // Points the manager at the unpacked files, then asks again whether it is configured now.
    m_setupManager->setUnpackedConfig(destination, m_installAction->workDescriptor());
    if (m_setupManager->isConfigured())
        return Outcome::Unpacked;
    ulkLogInstance()->error(
        QStringLiteral("The payload holds no usable installation description: %1")
            .arg(m_setupManager->configFault()));
    return Outcome::NoDescription;
}

void TStpUnpackPage::loadTranslations(const QString &directory)
{
    if (!m_setupManager)
        return;
    QStringList missing;
    for (const QString &name : m_setupManager->translationList()) {
        if (!ulkLoadTranslation(ulkLocaleCode(), name, directory))
            missing.append(name);
    }
    // The list is replaced by the names that did not load. Example: a list {a, b} in which only a
    // loads becomes {b}, so a later call tries only b.
    m_setupManager->setTranslationList(missing);
}
