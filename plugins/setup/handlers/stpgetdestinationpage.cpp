/*
 * Drives the page where the user picks the directory the documentation is installed into. prepare
 * and showing reset the held destination to initialDestination. build lays out the heading, the
 * destination label and a Change button, and connects newDestination both to validateDestination
 * and to that label, so each emission checks the path and shows it. changeDestination lets the
 * user pick a directory and emits newDestination. validateDestination uses refusal to show a red
 * reason and disable Next, or enables Next, with a warning when the directory already holds
 * entries. hiding stores the shown path as the action's "destination_path".
 */
#include "stpgetdestinationpage.h"

#include "stpfiledialog.h"
#include "stpmanager.h"
#include "stppagehelpers.h"
#include "stppathhelpers.h"
#include "ulkdiskspace.h"
#include "ulkfilehelpers.h"
#include "ulkfiletrust.h"
#include "ulkframe.h"
#include "ulklog.h"
#include "ulkpluginaction.h"
#include "ulksubstitute.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char titleText[] = QT_TRANSLATE_NOOP(
    "TStpGetDestinationPage", "Select destination for {product} {version} {variant}");

// No name filter and all entry kinds, sorted by name with case ignored; used both to hold the
// destination and to test a path for emptiness.
QDir listing(const QString &path)
{
    return QDir(path, QString(), QDir::Name | QDir::IgnoreCase, QDir::AllEntries);
}

} // namespace

TStpGetDestinationPage::TStpGetDestinationPage(TUlkPluginAction *action)
    : TStpPage(action, QStringLiteral("StpGetDestinationPage"), tr(titleText), "StpListPage")
{ }

TStpGetDestinationPage::~TStpGetDestinationPage() = default;

QString TStpGetDestinationPage::title() const
{
    return stpManagerTitle(tr(titleText), setupManager());
}

QString TStpGetDestinationPage::destinationText() const
{
    return QDir::toNativeSeparators(m_destination.absolutePath());
}

QString TStpGetDestinationPage::defaultDestination() const
{
    // "{version}" is filled in from the setup manager and "Help" is appended, so when the version
    // is 5 the result is /usr/qv/pelaro5/Help.
    const QString base
        = ulkSubstituteParameters(QStringLiteral("/usr/qv/pelaro{version}"), setupManager());
    return QDir::toNativeSeparators(QDir(base).absoluteFilePath(QStringLiteral("Help")));
}

QString TStpGetDestinationPage::homeDestination() const
{
    return QDir::toNativeSeparators(
        QDir(QDir::homePath()).absoluteFilePath(QStringLiteral("Help")));
}

QString TStpGetDestinationPage::initialDestination() const
{
    const QString destination = defaultDestination();
    // An empty default, or one that cannot be created, falls back to Help in the home directory,
    // with a debug line naming the refused path.
    if (!destination.isEmpty() && ulkCanCreateDirectory(destination, false))
        return destination;
    qDebug("%s: destination does not exist or is not writable; defaulting to homedir",
        qPrintable(destination));
    return homeDestination();
}

bool TStpGetDestinationPage::ulkFileSystemFreeSpace(const QString &path, int needed, int *free)
{
    *free = ulkAvailableDiskSpace(stpNearestExistingPath(path), 1024 * 1024);
    return needed <= *free;
}

bool TStpGetDestinationPage::prepare()
{
    setDestination(initialDestination());
    return true;
}

bool TStpGetDestinationPage::build(TUlkFrame *frame)
{
    TUlkPluginPage::build(frame);
    QVBoxLayout *mainLayout = stpNewMainLayout(frame);
    m_heading = stpNewTextLabel(frame, QStringLiteral("fpHead"),
        ulkDropUnfilledNames(ulkSubstituteParameters(
            tr("Select the directory where you would like to install the {product} "
               "documentation.  You must have permission to write to this directory."),
            setupManager())));
    mainLayout->addWidget(m_heading);

    auto *selectLayout = new QHBoxLayout();
    selectLayout->setObjectName(QStringLiteral("selectDestLayout"));
    selectLayout->setSpacing(6);
    mainLayout->addLayout(selectLayout);
    auto *destinationLayout = new QVBoxLayout();
    destinationLayout->setSpacing(0);
    selectLayout->addLayout(destinationLayout);
    destinationLayout->addWidget(new QLabel(
        stpManagerTitle(tr("Install the {product} {version} {variant} to:"), setupManager()),
        frame));
    auto *indicator = new QLabel(destinationText(), frame);
    indicator->setObjectName(QStringLiteral("destIndicator"));
    indicator->setTextFormat(Qt::PlainText);
    indicator->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    destinationLayout->addWidget(indicator);
    connect(this, &TStpGetDestinationPage::newDestination, this,
        &TStpGetDestinationPage::validateDestination);
    connect(this, &TStpGetDestinationPage::newDestination, indicator, &QLabel::setText);

    selectLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_changeButton = new QPushButton(tr("&Change"), frame);
    m_changeButton->setObjectName(QStringLiteral("fpPushButton"));
    selectLayout->addWidget(m_changeButton);
    connect(
        m_changeButton, &QPushButton::clicked, this, &TStpGetDestinationPage::changeDestination);

    m_message = stpNewTextLabel(frame, QStringLiteral("fpMsg"));
    mainLayout->addWidget(m_message);
    mainLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    return true;
}

bool TStpGetDestinationPage::showing()
{
    // Each showing discards an earlier choice and starts again from the initial destination; the
    // emission runs validation and updates the label.
    setDestination(initialDestination());
    emit newDestination(destinationText());
    return true;
}

bool TStpGetDestinationPage::hiding()
{
    // Stores the absolute path with native separators, the same text the label shows.
    action()->setString(QStringLiteral("destination_path"), destinationText(), true);
    return true;
}

void TStpGetDestinationPage::setDestination(const QString &path)
{
    m_destination = listing(path);
}

void TStpGetDestinationPage::changeDestination()
{
    QFileDialog dialog(frame(), tr("Select writable destination..."), destinationText());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const QString chosen = stpRunFileDialog(dialog);
    // A null answer leaves the destination as it is and emits nothing.
    if (chosen.isNull())
        return;
    // Made absolute before it is held, so the text emitted and validated is the held path.
    setDestination(QDir(chosen).absolutePath());
    emit newDestination(destinationText());
}

QString TStpGetDestinationPage::refusal(const QString &path)
{
    // Judged first, so that nothing is tried through another user's link.
    const SUlkDirectoryPath way = ulkOpenDirectoryPath(path, true);
    if (way.controlledByOthers) {
        ulkLog(QStringLiteral("destination %1 refused: %2").arg(path, way.fault));
        return tr("The path %1 leads through a directory or link that other users can change, "
                  "so the documentation cannot be installed there safely. Please choose another "
                  "destination.")
            .arg(path);
    }
    if (!ulkCanCreateDirectory(path, false))
        return tr("You do not have permission to write to %1").arg(path);
    // Megabytes, as the handler stored them from the config's size.
    const int needed = action()->intValue(QStringLiteral("src_size"));
    int free = 0;
    if (!ulkFileSystemFreeSpace(path, needed, &free)) {
        // arg fills the lowest-numbered placeholders first, so free goes into %2 and needed into
        // %3: 120 free and 500 needed read "has 120 MB free; 500 MB are required". Parameter names
        // such as {product} are substituted afterwards.
        return ulkSubstituteParameters(
            tr("The path is on a filesystem which does not have enough free space to "
               "accommodate the documentation. The filesystem has %2 MB free; %3 MB are "
               "required.")
                .arg(QString::number(free), QString::number(needed)),
            setupManager());
    }
    return QString();
}

bool TStpGetDestinationPage::validateDestination(const QString &path)
{
    const QString refused = refusal(path);
    if (!refused.isNull()) {
        // m_message exists only once build has run; before that only the held destination and
        // enableNext change.
        if (m_message)
            m_message->setText(stpRedMessage(refused));
        setDestination(initialDestination());
        emit enableNext(false);
        return false;
    }
    // A missing path, or the default destination, is never reported as non-empty; the warning does
    // not block Next.
    const bool notEmpty
        = QFileInfo::exists(path) && path != defaultDestination() && !ulkIsDirEmpty(listing(path));
    if (m_message) {
        m_message->setText(notEmpty
                ? stpRedMessage(tr("The directory %1 is not empty.  Select Next if you would like "
                                   "to install to this destination anyway, or Change to choose "
                                   "an alternate destination.")
                                    .arg(path))
                : QString());
    }
    emit enableNext(true);
    return true;
}
