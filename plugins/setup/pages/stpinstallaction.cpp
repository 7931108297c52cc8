/*
 * Builds the "Install Software" task: the constructor sets its texts, starts free-space monitors
 * and publishes them as the pointer symbol "FreeSpaceMonitors", opens the payload, and adds the
 * pages in an order that depends on whether a payload was opened. bridgeMissingPages then gives
 * each page a way on to the page added after it. The work directory, the unpacked flag and the
 * payload description are state shared with the pages, which the list page reads before and after
 * the run. pageChanging turns Back from a failed unpack toward the temporary-directory page.
 */
#include "stpinstallaction.h"

#include "payerror.h"
#include "stpagreementpage.h"
#include "stpbrowsepage.h"
#include "stpcomponentpage.h"
#include "stplistpage.h"
#include "stpmanager.h"
#include "stppayloaddescription.h"
#include "stpplugin.h"
#include "stprebootpage.h"
#include "stprequirementspage.h"
#include "stptmppathpage.h"
#include "stpunpackpage.h"
#include "tpayload.h"
#include "ulkfiledescriptor.h"
#include "ulkfreediskspacemonitorcollection.h"
#include "ulkglobal.h"
#include "ulklog.h"
#include "ulkpixmap.h"
#include "ulkpluginmanager.h"
#include "ulksubstitute.h"
#include "ulktexthelpers.h"
#include "ulkxmlnode.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Name the opened payload is published under as a pointer symbol.
const char payloadSymbol[] = "__payload__";

// The file the system started, whatever its name has come to lead to since:
// another user who can write to the program's directory may have put a file
// of theirs at that name, or at the name the system reports for a deleted one.
const char executedProgram[] = "/proc/self/exe";

QByteArray payloadPath(const QString &payloadFile)
{
    // An empty payload file name selects the running program itself; any other name is converted
    // with Qt's file name encoding.
    return payloadFile.isEmpty() ? QByteArray(executedProgram) : QFile::encodeName(payloadFile);
}

} // namespace

TStpInstallAction::TStpInstallAction(TStpPlugin *plugin, const QString &payloadFile)
    : TUlkPluginAction(plugin, QStringLiteral("SetupInstallAction"))
    , m_setupPlugin(plugin)
    , m_payloadFile(payloadFile)
{
    m_title = ulkSubstituteParameters(tr("Install Software"), plugin, false);
    TStpManager *setupManager = plugin ? plugin->setupManager() : nullptr;
    m_heading = ulkCleanWhiteSpace(
        ulkSubstituteParameters(
            tr("Welcome to {product} {version} {variant} Setup"), setupManager, false),
        1);
    m_description = ulkSubstituteParameters(tr("Install Software"), plugin, false);
    m_pixmap = ulkLoadPixmap(QStringLiteral("setup.png"));

    // Parented to the action, which deletes it; publishing it lets pages such as the list page
    // find it by name.
    m_monitors = new TUlkFreeDiskSpaceMonitorCollection;
    m_monitors->setParent(this);
    m_monitors->tickAll();
    setPointerSymbol(QStringLiteral("FreeSpaceMonitors"), m_monitors);
    m_monitors->tickAll();
    m_monitors->setInterval(1000);

    ulkLog(QStringLiteral("stpinstall payload at %1")
               .arg(payloadFile.isEmpty() ? QCoreApplication::applicationFilePath() : payloadFile));
    auto *requirements = new TStpRequirementsPage(this);
    auto *agreement = new TStpAgreementPage(this);
    addPage(requirements);
    // Must run before the branch below, which depends on whether m_payload was set.
    openPayload();
    // With a payload the order is requirements, temporary path, agreement, unpack; without one it
    // is requirements, agreement, components. The temporary path page gets no next pages here, so
    // the bridge may lead it to the agreement.
    if (m_payload) {
        addPage(new TStpTmpPathPage(this));
        addPage(agreement);
        addPage(new TStpUnpackPage(this));
        requirements->setNextPages({ QStringLiteral("StpTmpPathPage") });
        agreement->setNextPages({ QStringLiteral("StpUnpackPage") });
    } else {
        requirements->setNextPages({ QStringLiteral("StpAgreementPage") });
        addPage(agreement);
        agreement->setNextPages({ QStringLiteral("StpComponentPage") });
    }
    addPage(new TStpComponentPage(this));
    addPage(new TStpBrowsePage(this));
    addPage(new TStpListPage(this));
    addPage(new TStpRebootPage(this));
    // Runs last because findPage only knows pages that have already been added.
    bridgeMissingPages();
}

// The work directory goes with its member.
TStpInstallAction::~TStpInstallAction()
{
    delete m_payload;
}

// Opened once: the payload keeps the descriptor, so a file put at the path
// later is never what is unpacked.
void TStpInstallAction::openPayload()
{
    // The unique_ptr frees the payload on the early return; only release hands it to m_payload.
    auto payload = std::make_unique<TPayload>(TStr("pAyLodE"));
    const TUlkFileDescriptor descriptor(
        ::open(payloadPath(m_payloadFile).constData(), O_RDONLY | O_CLOEXEC));
    const bool opened = descriptor.isValid() && payload->openDescriptor(descriptor.get());
    // A damaged payload keeps its pages, so that the unpack shows the failure.
    if (!opened && payload->lastError() != PAY_DAMAGED) {
        ulkLog(QStringLiteral("stpinstall payload not loaded"));
        return;
    }
    if (opened) {
        ulkLog(QStringLiteral("stpinstall payload loaded"));
    } else {
        // The reason comes from TPayload's static last message, not from this instance.
        m_payloadDamage = TPayload::lastMessage().toQString();
        ulkLogInstance()->error(
            QStringLiteral("stpinstall payload damaged: %1").arg(m_payloadDamage));
    }
    m_payload = payload.release();
    setPointerSymbol(QLatin1String(payloadSymbol), m_payload);
}

// A page whose next pages are none of this task's goes on to the page added
// after it.
void TStpInstallAction::bridgeMissingPages()
{
    const QList<TUlkPluginPage *> &pages = this->pages();
    // The last page has no follower, so it is never bridged. If a page's names are {"X"} and no
    // page X was added, they become {"X", name of the next page added}.
    for (int i = 0; i + 1 < pages.size(); ++i) {
        const QStringList names = pages[i]->nextPages();
        const bool leadsOn = std::any_of(names.cbegin(), names.cend(),
            [this](const QString &name) { return findPage(name) != nullptr; });
        if (!leadsOn)
            pages[i]->setNextPages(names + QStringList(pages[i + 1]->objectName()));
    }
}

TUlkPluginAction *TStpInstallAction::taskAction()
{
    return this;
}

TStpPlugin *TStpInstallAction::setupPlugin() const
{
    return m_setupPlugin;
}

QString TStpInstallAction::payloadDamage() const
{
    return m_payloadDamage;
}

QString TStpInstallAction::workDirectory()
{
    const QString base = ulkGlobalString(QStringLiteral("tmp_path"));
    // Reused while "tmp_path" is unchanged. A changed or empty base first removes the old
    // directory and the unpacked state; an empty base then gives a null path.
    if (!m_workDirectory.isNull() && base == m_workBase)
        return m_workDirectory.path();
    removeUnpacked();
    if (base.isEmpty())
        return QString();
    if (m_workDirectory.make(base)) {
        m_workBase = base;
        ulkLog(QStringLiteral("stpinstall work directory: %1").arg(m_workDirectory.path()));
    } else {
        ulkLogInstance()->error(QStringLiteral("Cannot make a work directory in %1").arg(base));
    }
    return m_workDirectory.path();
}

int TStpInstallAction::workDescriptor() const
{
    return m_workDirectory.descriptor();
}

TUlkXmlNode *TStpInstallAction::payloadDescription()
{
    // Read once even when nothing is found; the flag set afterwards stops a null result from being
    // read again.
    if (!m_payloadDescriptionRead)
        m_payloadDescription.reset(stpReadPayloadDescription(m_payload));
    m_payloadDescriptionRead = true;
    TUlkXmlNode *description = m_payloadDescription.get();
    // A node that is present but null also counts as no description.
    return description && ulkIsNotNullXmlNode(description) ? description : nullptr;
}

bool TStpInstallAction::isUnpacked() const
{
    return m_unpacked;
}

void TStpInstallAction::setUnpacked(bool unpacked)
{
    m_unpacked = unpacked;
}

void TStpInstallAction::forgetUnpacked()
{
    m_unpacked = false;
    // Clearing the base makes the next workDirectory call see a change, for example "/tmp" against
    // an empty string, so it removes the old directory and makes a new one.
    m_workBase.clear();
}

void TStpInstallAction::removeUnpacked()
{
    m_workDirectory.remove();
    forgetUnpacked();
}

void TStpInstallAction::updatePriority()
{
    const TUlkPluginManager *owner = manager();
    // 50000 when the manager holds exactly one plugin, otherwise 1000; also 1000 without a
    // manager.
    m_priority = owner && owner->pluginCount() == 1 ? 50000 : 1000;
}

// Back from a failed unpack leads to the choice of another temporary directory,
// as the page's message promises.
bool TStpInstallAction::pageChanging(TUlkPluginPage *from, TUlkPluginPage *&to, bool forward)
{
    // Only when going back from the unpack page with nothing unpacked; the base class still
    // receives the redirected target.
    if (!forward && from && from->objectName() == QLatin1String("StpUnpackPage") && !m_unpacked) {
        if (TUlkPluginPage *choice = findPage(QStringLiteral("StpTmpPathPage")))
            to = choice;
    }
    return TUlkPluginAction::pageChanging(from, to, forward);
}
