#include "stpunpackpage.h"

#include "stpexitcode.h"
#include "stpinstallaction.h"
#include "stpmanager.h"
#include "stppagehelpers.h"
#include "stpplugin.h"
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

bool TStpUnpackPage::showing()
{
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

void TStpUnpackPage::unpack()
{
    bool failed = false;
    if (action()->pointerSymbol(QStringLiteral("__payload__"))) {
        const QString destination = m_installAction->workDirectory();
        failed = !unpackInto(destination);
        if (failed)
            showFailure();
        if (!destination.isNull())
            loadTranslations(destination);
    }
    progressEnd();
    if (failed) {
        emit enableNext(false);
        emit enableBack(true);
        return;
    }
    emit moveNext();
}

// A damaged payload also says why; as it can never be installed, the run
// has failed.
void TStpUnpackPage::showFailure()
{
    QString message
        = tr("There was an error unpacking the setup files to %1. Please verify that that path "
             "exists and is writable. You can click 'Back' to specify a new path and try again.")
              .arg(ulkGlobalString(QStringLiteral("tmp_path")));
    const QString damage = m_installAction->payloadDamage();
    if (!damage.isEmpty()) {
        message += QLatin1Char(' ') + damage;
        stpSetExitCode(TStpExitCode::Failed);
    }
    m_heading->setText(message);
}

// Any file that could not be unpacked fails the whole unpack: a half-unpacked
// payload must not be installed.
bool TStpUnpackPage::unpackInto(const QString &destination)
{
    auto *payload = static_cast<TPayload *>(action()->pointerSymbol(QStringLiteral("__payload__")));
    m_installAction->setUnpacked(false);
    if (destination.isNull())
        return false;
    if (!payload->isLoaded())
        return false;
    ulkLog(QStringLiteral("asking payload to unpack to: %1").arg(destination));
    if (!payload->unpackAt(TStr::null, TStr(destination), m_installAction->workDescriptor())) {
        ulkLogInstance()->error(QStringLiteral("Unpacking to %1 failed: %2")
                                    .arg(destination)
                                    .arg(payload->lastError()));
        return false;
    }
    m_installAction->setUnpacked(true);
    if (m_setupManager && !m_setupManager->isConfigured()) {
        m_setupManager->setRootPath(destination);
        m_setupManager->setConfigPath(QString());
    }
    return true;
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
    m_setupManager->setTranslationList(missing);
}
