/*
 * Implements the requirements page. It reads disk-space peaks from a "requirements" element, taken
 * from the payload's custom data or else from the description, and compares them with the free
 * space of each monitored volume. The system and temporary peaks must fit on their own volumes,
 * and the install peak on any one volume. prepare shows the page only when a requirement is unmet.
 * While the page is shown, the monitor timer re-runs the check, so freed space updates the
 * heading, the message and the rows. Each volume row holds a usage bar and a free-space label, and
 * only rows of short volumes are visible.
 */
#include "stprequirementspage.h"

#include "stpmanager.h"
#include "stppagehelpers.h"
#include "tpayload.h"
#include "ulkfilehelpers.h"
#include "ulkframe.h"
#include "ulkfreediskspacemonitor.h"
#include "ulkfreediskspacemonitorcollection.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulksubstitute.h"
#include "ulksystemhelpers.h"
#include "ulktexthelpers.h"
#include "ulkxmlelement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Colour of the free-space label of a volume that cannot hold its share.
const QString shortColour = QStringLiteral("#FF0000");

// Takes the requirement's share of the volume's free space when it fits;
// answers false when it is due here and does not fit.
bool place(double &requirement, double &free)
{
    // A zero requirement is already placed or was never asked for, so it takes no space.
    if (requirement == 0)
        return true;
    if (free < requirement)
        return false;
    // Both values change in place. The caller's free counter shrinks, so a later share on the same
    // volume sees less, and the requirement drops to 0 to mark it placed. For example, with 10 GB
    // free, a system peak of 4 GB and a temp peak of 8 GB on one volume: system leaves 6 GB, then
    // temp does not fit.
    free -= requirement;
    requirement = 0;
    return true;
}

// The text of the custom data up to its first zero byte.
QString customDataText(const TPayload &payload)
{
    const unsigned char *data = nullptr;
    int length = 0;
    payload.customData(&data, &length);
    // No text without data or with a non-positive length.
    if (!data || length <= 0)
        return QString();
    QByteArray bytes(reinterpret_cast<const char *>(data), length);
    // Only the bytes before the first zero byte count as text; with no zero byte the whole block
    // is used.
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromUtf8(bytes);
}

} // namespace

TStpRequirementsPage::TStpRequirementsPage(TUlkPluginAction *action)
    : TStpPage(action, QStringLiteral("StpRequirementsPage"),
        tr("System Requirements for {product} {version} {variant}"), "StpComponentPage")
{
    // These paths fill {system_volume_path} and {temp_volume_path} in the unmet message.
    setString(QStringLiteral("system_volume_path"), ulkSystemVolumePath(), true);
    setString(QStringLiteral("temp_volume_path"), ulkTempDirectory(), true);
    // Plural forms first, then singular ones, each from bytes to terabytes.
    m_freeFormatter.setUnits(
        { tr("%1 bytes free"), tr("%1 kilobytes free"), tr("%1 megabytes free"),
            tr("%1 gigabytes free"), tr("%1 terabytes free") },
        { tr("%1 byte free"), tr("%1 kilobyte free"), tr("%1 megabyte free"),
            tr("%1 gigabyte free"), tr("%1 terabyte free") });
}

TStpRequirementsPage::~TStpRequirementsPage() = default;

QString TStpRequirementsPage::title() const
{
    // Substituted on each call, so the title follows the current description and manager.
    return stpShownText(ulkSubstitute(tr("System Requirements for {product} {version} {variant}"),
        description(), setupManager()));
}

bool TStpRequirementsPage::prepare()
{
    // Loaded once; a later call tries again only while nothing was found.
    if (!m_requirements)
        loadRequirements();
    if (!m_requirements) {
        // Without requirements the page is skipped and the following pages are requested.
        TUlkPluginPage::requestPages();
        return false;
    }
    // The page is shown (true) only when the requirements are not met. When they are met, the next
    // pages are requested and this page is skipped.
    const bool met = checkRequirements();
    if (met)
        TUlkPluginPage::requestPages();
    return !met;
}

void TStpRequirementsPage::loadRequirements()
{
    // The payload's custom data wins over the description's element.
    TUlkXmlNode *element = requirementsFromPayload();
    if (ulkIsNullXmlNode(element))
        element = requirementsFromDescription();
    // m_requirements stays unset on a null node, so prepare skips the page.
    if (ulkIsNotNullXmlNode(element))
        m_requirements = element;
}

TUlkXmlNode *TStpRequirementsPage::requirementsFromPayload()
{
    const auto *payload
        = static_cast<const TPayload *>(action()->pointerSymbol(QStringLiteral("__payload__")));
    if (!payload)
        return ulkNullXmlNode();
    const QString text = customDataText(*payload);
    if (text.isEmpty())
        return ulkNullXmlNode();
    // A throwaway root: the text is parsed below it, the "requirements" child is taken out, and
    // the rest of the tree is deleted.
    auto *document = new TUlkXmlElement(nullptr, QString());
    document->read(text);
    TUlkXmlNode *element = document->takeChild(QStringLiteral("requirements"));
    ulkDeleteXmlTree(document);
    // Kept in m_ownedRequirements, which holds the taken element while m_requirements points to
    // it.
    if (ulkIsNotNullXmlNode(element))
        m_ownedRequirements.reset(element);
    return element;
}

TUlkXmlNode *TStpRequirementsPage::requirementsFromDescription() const
{
    TUlkXmlNode *root = description();
    return root ? root->child(QStringLiteral("requirements")) : ulkNullXmlNode();
}

TUlkFreeDiskSpaceMonitorCollection *TStpRequirementsPage::monitors() const
{
    // Read from the action's symbol "FreeSpaceMonitors"; null when the symbol holds nothing.
    return static_cast<TUlkFreeDiskSpaceMonitorCollection *>(
        action()->pointerSymbol(QStringLiteral("FreeSpaceMonitors")));
}

// Bytes; a peak that is missing or no finite number asks for nothing.
double TStpRequirementsPage::peak(const QString &path) const
{
    bool ok = false;
    const double value = ulkXmlSubstitutedText(path, m_requirements, nullptr).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

TStpRequirementsPage::SVolumes TStpRequirementsPage::volumes() const
{
    TUlkFreeDiskSpaceMonitorCollection *collection = monitors();
    if (!collection)
        return {};
    // Looked up by path; the check samples only after this lookup.
    return { collection->volumeOf(ulkSystemVolumePath()),
        collection->volumeOf(ulkTempDirectory()) };
}

bool TStpRequirementsPage::checkRequirements()
{
    TUlkFreeDiskSpaceMonitorCollection *collection = monitors();
    // A volume added for a directory is sampled with the others.
    const SVolumes found = volumes();
    // Each monitor is sampled before its last value is read below.
    if (collection)
        collection->tickAll();
    const double install = peak(QStringLiteral("storage.install.peak"));
    double system = peak(QStringLiteral("storage.system.peak"));
    double temp = peak(QStringLiteral("storage.temp.peak"));
    // A zero install peak needs no volume, so it counts as placed at once.
    bool installPlaced = install == 0;
    // With no temporary directory known, the temp peak may go on any volume: each monitor is tried
    // in turn until it fits.
    const bool anyTemp = ulkTempDirectory().isEmpty();
    // Formatted before the loop, since place sets the placed peaks to 0.
    setString(QStringLiteral("install_peak"), m_peakFormatter.format(install), true);
    setString(QStringLiteral("system_peak"), m_peakFormatter.format(system), true);
    setString(QStringLiteral("temp_peak"), m_peakFormatter.format(temp), true);

    const QList<TUlkFreeDiskSpaceMonitor *> volumes
        = collection ? collection->monitors() : QList<TUlkFreeDiskSpaceMonitor *>();
    // Volumes are visited in the collection's order. The system share is taken first, so a temp
    // share on the same volume competes for what is left.
    for (TUlkFreeDiskSpaceMonitor *monitor : volumes) {
        double free = monitor->lastSampleValue();
        bool isShort = false;
        if (monitor == found.system)
            isShort |= !place(system, free);
        if (anyTemp || monitor == found.temp)
            isShort |= !place(temp, free);
        // Compared with what is left after this volume's system and temp shares, but never
        // subtracted: any single volume with room is enough.
        if (free >= install)
            installPlaced = true;
        markRow(monitor, isShort);
    }

    // Met only when every peak found room: the install flag is set, and place has set system and
    // temp to 0.
    const bool met = installPlaced && system == 0 && temp == 0;
    if (met) {
        const QString heading = requirementsValue(QStringLiteral("heading"),
            tr("The system meets the requirements for installing {product} {version} "
               "{variant}."));
        m_heading = stpShownText(ulkSubstitute(heading, description(), plugin()));
        // An empty message, not a null one, so the label is cleared.
        m_message = QStringLiteral("");
    } else {
        m_heading = notMetHeading();
        // A placed install peak is passed as 0, so its sentence is left out; system and temp are
        // non-zero here only when unplaced.
        m_message = unmetMessage(installPlaced ? 0 : install, system, temp);
    }
    // The labels exist only after build; until then the texts wait in m_heading and m_message.
    if (m_headingLabel) {
        m_headingLabel->setText(m_heading);
        m_messageLabel->setText(m_message);
    }
    return met;
}

QString TStpRequirementsPage::requirementsValue(
    const QString &key, const QString &defaultValue) const
{
    TStpManager *manager = setupManager();
    // Without a manager the built-in text is used. With one, the requirements component's value
    // under the key is asked for, with the built-in text passed as its default.
    if (!manager)
        return defaultValue;
    return manager->componentValue(QStringLiteral("requirements"), key, defaultValue);
}

QString TStpRequirementsPage::notMetHeading() const
{
    const QString heading = requirementsValue(QStringLiteral("heading"),
        tr("{product} {version} {variant} cannot be installed at this time because the "
           "following resources on this computer are not sufficient:"));
    // Placeholders that the substitution could not fill are dropped from the heading.
    return ulkDropUnfilledNames(ulkSubstitute(heading, description(), plugin()));
}

// The unplaced peaks are not 0.
QString TStpRequirementsPage::unmetMessage(double install, double system, double temp)
{
    TUlkXmlNode *root = description();
    QStringList sentences;
    if (install != 0)
        sentences.append(tr("{install_peak} of disk space are required for installation of the "
                            "software and there are no volumes on this system  that have enough "
                            "free space available. "));
    if (system != 0)
        sentences.append(tr("{system_peak} of disk space are required on the system volume ( "
                            "{system_volume_path} ) "));
    if (temp != 0)
        sentences.append(tr("{temp_peak} of disk space are required on the temporary volume ( "
                            "{temp_volume_path} ) "));
    QString message;
    // Each sentence starts on a new line. Its placeholders are filled from the description and
    // from this page's strings, such as {system_peak} set in checkRequirements.
    for (const QString &sentence : std::as_const(sentences))
        message += QLatin1Char('\n') + ulkDropUnfilledNames(ulkSubstitute(sentence, root, this));
    message += QStringLiteral("\n\n")
        + ulkSubstitute(tr("If you free space now, this page will be updated to show the "
                           "results. Note that due to rounding errors and other factors the "
                           "installation system may require more disk space than requested "
                           "here. You can continue the installation without addressing these "
                           "requirements but the installation may fail as a result."),
            root, this);
    return message;
}

void TStpRequirementsPage::markRow(TUlkFreeDiskSpaceMonitor *monitor, bool isShort)
{
    // Only monitors that build gave a row have a bar; other monitors are skipped.
    QProgressBar *bar = m_rows.value(monitor);
    if (!bar)
        return;
    QWidget *row = bar->parentWidget();
    // A short volume shows its row, and the other rows are hidden.
    row->setVisible(isShort);
    auto *freeSpace = row->findChild<QLabel *>(QStringLiteral("freeSpace"));
    if (!isShort) {
        // A default palette restores the normal colour once a volume is no longer short.
        freeSpace->setPalette(QPalette());
        return;
    }
    QPalette palette = freeSpace->palette();
    palette.setColor(QPalette::WindowText, QColor(shortColour));
    freeSpace->setPalette(palette);
}

bool TStpRequirementsPage::build(TUlkFrame *frame)
{
    TUlkPluginPage::build(frame);
    QVBoxLayout *layout = stpNewMainLayout(frame);
    // Starts with the unmet text; the checkRequirements call at the end of build replaces it.
    m_headingLabel = stpNewTextLabel(frame, QStringLiteral("fpHead"),
        stpShownText(notMetHeading()), QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(m_headingLabel);
    TUlkFreeDiskSpaceMonitorCollection *collection = monitors();
    const SVolumes found = volumes();
    if (collection) {
        for (TUlkFreeDiskSpaceMonitor *monitor : collection->monitors())
            layout->addWidget(newRow(monitor, found, frame));
    }
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Starts with the requirements component's "message" value or "...".
    m_messageLabel = stpNewTextLabel(frame, QStringLiteral("methodMsg"),
        requirementsValue(QStringLiteral("message"), QStringLiteral("...")), QSizePolicy::Preferred,
        QSizePolicy::Minimum);
    layout->addWidget(m_messageLabel);
    if (collection)
        collection->tickAll();
    checkRequirements();
    return true;
}

QWidget *TStpRequirementsPage::newRow(
    TUlkFreeDiskSpaceMonitor *monitor, const SVolumes &found, TUlkFrame *frame)
{
    auto *row = new QWidget(frame);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(rowTitle(monitor, found), row);
    title->setObjectName(QStringLiteral("title"));
    title->setMinimumWidth(100);
    layout->addWidget(title);
    auto *bar = new QProgressBar(row);
    bar->setRange(0, 100);
    layout->addWidget(bar);
    auto *freeSpace = new QLabel(row);
    freeSpace->setObjectName(QStringLiteral("freeSpace"));
    freeSpace->setMinimumWidth(120);
    layout->addWidget(freeSpace);
    // Each update of the monitor refreshes this row's bar and free-space label through
    // monitorTick.
    connect(monitor, &TUlkResourceMonitor::updated, this, &TStpRequirementsPage::monitorTick);
    // Keyed by monitor; the row is found again later as the bar's parent widget.
    m_rows.insert(monitor, bar);
    return row;
}

QString TStpRequirementsPage::rowTitle(
    const TUlkFreeDiskSpaceMonitor *monitor, const SVolumes &found) const
{
    const QString path = monitor->path();
    const bool system = monitor == found.system;
    const bool holdsTemp = monitor == found.temp;
    // A volume that is both the system and the temporary one gets the combined title.
    if (system && holdsTemp)
        return tr("System & Temporary (%1)").arg(path);
    if (system)
        return tr("System (%1)").arg(path);
    if (holdsTemp)
        return tr("Temporary (%1)").arg(path);
    return path;
}

void TStpRequirementsPage::monitorTick()
{
    // The sender tells which monitor ticked; a monitor without a row is ignored.
    auto *monitor = qobject_cast<TUlkFreeDiskSpaceMonitor *>(sender());
    QProgressBar *bar = m_rows.value(monitor);
    if (!bar)
        return;
    const double free = monitor->lastSampleValue();
    const double total = monitor->total();
    // A volume that reports no size shows an empty bar.
    const qint64 used = total > 0 ? ulkTruncatedToInt64(100 - 100 * free / total) : 0;
    // Clamped, since a sample above the total or below zero would fall outside the 0 to 100 range.
    bar->setValue(int(std::clamp<qint64>(used, 0, 100)));
    bar->parentWidget()
        ->findChild<QLabel *>(QStringLiteral("freeSpace"))
        ->setText(m_freeFormatter.format(free));
}

bool TStpRequirementsPage::showing()
{
    // The shared monitor timer re-runs the check while the page is visible. Qt::UniqueConnection
    // keeps repeated showings from connecting it twice.
    if (QTimer *timer = TUlkResourceMonitor::timer())
        connect(timer, &QTimer::timeout, this, &TStpRequirementsPage::checkRequirements,
            Qt::UniqueConnection);
    // The stored message from the latest check is shown again.
    if (m_messageLabel)
        m_messageLabel->setText(m_message);
    return true;
}

bool TStpRequirementsPage::shown()
{
    emit background(false);
    return true;
}

bool TStpRequirementsPage::hiding()
{
    if (QTimer *timer = TUlkResourceMonitor::timer())
        disconnect(timer, &QTimer::timeout, this, &TStpRequirementsPage::checkRequirements);
    return true;
}

// Nothing to commit: the page only reports on disk space.
void TStpRequirementsPage::commit()
{ }
