/*
 * Finds and checks the temporary directory the payload is unpacked below. prepare sets the
 * free-space minimum (the global "min_free_space", or the payload's group size when that is 0) and
 * asks for a suggested location. A found location is stored as "tmp_path" at once; the page is
 * asked for only when none is found or the DEBUG level is 100 or more. While the page is shown,
 * each edit of the path line runs pathChange, which sorts the path through checkPath, shows a
 * message and enables or disables Next. hiding writes the final text back to "tmp_path".
 */
#include "stptmppathpage.h"

#include "stppagehelpers.h"
#include "stppayloaddescription.h"
#include "stptmplocation.h"
#include "tpayload.h"
#include "ulkdiskspace.h"
#include "ulkfiletrust.h"
#include "ulkframe.h"
#include "ulkglobal.h"
#include "ulklog.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulksubstitute.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These are the only codes checkPath returns, so 2 and 4 never occur; pathChange treats
// PathMissing, like any code it does not list, as an incomplete path.
enum PathCode {
    PathUsable = 0,
    PathMissing = 1,
    PathRemote = 3,
    PathTooSmall = 5,
    PathShared = 6,
    PathNoexec = 7
};

// A modal directory dialog of Qt's own widgets, so that it has buttons to
// reach. Qt names none of them: the one that accepts becomes "OK". The
// detail view stands in for the information preview Qt no longer has.
QFileDialog *newDirectoryDialog(QWidget *parent, const QString &name)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    dialog->setModal(true);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setViewMode(QFileDialog::Detail);
    // The button box is looked up only after the options are set. If none is found, no button is
    // named "OK", build's lookup of m_dialogOk gives null, and doEnableBrowseOk then does nothing.
    if (const auto *box = dialog->findChild<QDialogButtonBox *>()) {
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->setObjectName(QStringLiteral("OK"));
        }
    }
    return dialog;
}

} // namespace

TStpTmpPathPage::TStpTmpPathPage(TUlkPluginAction *action)
    : TUlkPluginPage(action, QStringLiteral("StpTmpPathPage"),
        tr("Please choose a directory for temporary files"), "StpAgreementPage")
{ }

int TStpTmpPathPage::checkPath(const QString &path, int &freeKiB)
{
    // freeKiB is cleared first, so a remote path reports 0 free; such a path is refused before its
    // base is judged at all.
    freeKiB = 0;
    if (!ulkIsLocalFileSystem(path))
        return PathRemote;
    // Judged against m_minimumKiB, which is 0 until prepare has run. Example: a verdict of
    // TooSmall returns 5 and keeps the free space the judge measured.
    const SStpTmpBase base = stpJudgeTmpBase(path, m_minimumKiB);
    freeKiB = base.freeKiB;
    switch (base.verdict) {
    case EStpTmpBase::Usable:
        return PathUsable;
    case EStpTmpBase::Shared:
        return PathShared;
    case EStpTmpBase::TooSmall:
        return PathTooSmall;
    case EStpTmpBase::Noexec:
        return PathNoexec;
    // Missing and NotWritable both fall through to PathMissing.
    case EStpTmpBase::Missing:
    case EStpTmpBase::NotWritable:
        break;
    }
    return PathMissing;
}

const TPayload *TStpTmpPathPage::payload() const
{
    // The payload is looked up by name in the action's symbols on every call, and is null when no
    // "__payload__" was set.
    return static_cast<const TPayload *>(action()->pointerSymbol(QStringLiteral("__payload__")));
}

bool TStpTmpPathPage::runsPayloadInstallers() const
{
    return stpRunsPayloadInstallers(stpSetupManager(this), stpDescription(this), payload());
}

bool TStpTmpPathPage::prepare()
{
    m_minimumKiB = ulkGlobalInt(QStringLiteral("min_free_space"));
    ulkLog(QStringLiteral("tmp path free min: %1").arg(m_minimumKiB));
    // With no payload the minimum stays 0.
    if (m_minimumKiB == 0 && payload())
        m_minimumKiB = payload()->groupSize(TStr::null, 1024);

    m_currentPath = stpFindTmpLocation(m_minimumKiB, runsPayloadInstallers());
    ulkLog(QStringLiteral("tmp path suggested: %1").arg(m_currentPath));
    // needed is true only when no location was found; Next then stays off until pathChange finds a
    // usable path.
    const bool needed = m_currentPath.isEmpty();
    if (needed) {
        action()->enableNext(false);
    } else {
        requestPages();
        ulkLog(QStringLiteral("tmp path using: %1").arg(m_currentPath));
        ulkSetGlobalString(QStringLiteral("tmp_path"), m_currentPath, true);
    }
    ulkLog(QStringLiteral("tmp path prompting: %1").arg(m_currentPath));
    // Records whether the user is being asked, as 1 or 0.
    action()->setInt(QStringLiteral("tmp_path_shown"), needed ? 1 : 0, true);
    // The DEBUG level of 100 or more shows the page even when a location was found.
    return needed || ulkGlobalInt(QStringLiteral("DEBUG")) >= 100;
}

bool TStpTmpPathPage::build(TUlkFrame *frame)
{
    TUlkPluginPage::build(frame);
    QVBoxLayout *mainLayout = stpNewMainLayout(frame);

    m_heading = stpNewTextLabel(frame, QStringLiteral("fpHead"),
        ulkSubstituteParameters(
            tr("Setup needs to unpack some files to begin installing software. None of the "
               "common temporary areas on your system is writable or has enough space to unpack "
               "these files. These files will be removed from your system once the software has "
               "been installed. Please choose a directory that Setup can use to store temporary "
               "files."),
            plugin()));
    mainLayout->addWidget(m_heading);

    auto *fieldBox = new QVBoxLayout;
    auto *fieldRow = new QHBoxLayout;
    fieldRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Maximum));
    auto *label = new QLabel(tr("Temporary Directory:"), frame);
    label->setObjectName(QStringLiteral("lblFile"));
    QSizePolicy labelPolicy = label->sizePolicy();
    labelPolicy.setHorizontalPolicy(QSizePolicy::Maximum);
    labelPolicy.setVerticalPolicy(QSizePolicy::Fixed);
    label->setSizePolicy(labelPolicy);
    label->setMinimumSize(100, 0);
    fieldRow->addWidget(label);
    m_pathLine = new QLineEdit(frame);
    m_pathLine->setObjectName(QStringLiteral("pathLine"));
    fieldRow->addWidget(m_pathLine);
    m_browse = new QPushButton(tr("Browse..."), frame);
    m_browse->setObjectName(QStringLiteral("pbBrowse"));
    fieldRow->addWidget(m_browse);
    fieldRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    fieldBox->addLayout(fieldRow);
    mainLayout->addLayout(fieldBox);

    // The text is set before textChanged is connected, so building does not run pathChange;
    // showing runs it explicitly.
    m_pathLine->setText(m_currentPath);
    connect(m_pathLine, &QLineEdit::textChanged, this, &TStpTmpPathPage::pathChange);

    m_message = stpNewTextLabel(frame, QStringLiteral("fileMsg"));
    mainLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding));
    mainLayout->addWidget(m_message);

    connect(m_browse, &QPushButton::clicked, this, &TStpTmpPathPage::browsePath);

    m_dialog = newDirectoryDialog(frame, tr("Browse for temporary directory"));
    // Found by the name newDirectoryDialog gives the accept button, and null when no such button
    // exists.
    m_dialogOk = m_dialog->findChild<QPushButton *>(QStringLiteral("OK"));
    return true;
}

bool TStpTmpPathPage::showing()
{
    // Runs the check even when the text has not changed, so the message and Next match the current
    // path each time the page is shown.
    pathChange(m_currentPath);
    if (m_pathLine)
        m_pathLine->setText(m_currentPath);
    return true;
}

bool TStpTmpPathPage::shown()
{
    emit background(false);
    return true;
}

bool TStpTmpPathPage::hiding()
{
    // The page was never built, so there is no typed path to store.
    if (!m_pathLine)
        return true;
    // Every path of the run is built from the base as it was checked.
    const QString text = m_pathLine->text();
    const SUlkDirectoryPath base
        = text.isEmpty() ? SUlkDirectoryPath() : ulkOpenDirectoryPath(text);
    // Example: an empty line stores an empty string; text whose directory opens stores the opened
    // base's path; any other text is stored as typed.
    ulkSetGlobalString(
        QStringLiteral("tmp_path"), base.directory.isValid() ? base.path : text, true);
    return true;
}

QString TStpTmpPathPage::chooseDirectory(const QString &start)
{
    return QFileDialog::getExistingDirectory(
        frame(), tr("Choose a directory"), start, QFileDialog::ShowDirsOnly);
}

void TStpTmpPathPage::browsePath()
{
    // The chosen text goes into the line, whose textChanged signal then checks it through
    // pathChange.
    m_currentPath = chooseDirectory(m_currentPath);
    m_pathLine->setText(m_currentPath);
}

void TStpTmpPathPage::enableBrowseOk(bool enabled)
{
    m_okEnabled = enabled;
    // Deferred to the event loop, and the flag is read only when the timer fires. Example:
    // enableBrowseOk(true) and then enableBrowseOk(false) in the same pass leave the button
    // disabled both times.
    QTimer::singleShot(0, this, &TStpTmpPathPage::doEnableBrowseOk);
}

void TStpTmpPathPage::doEnableBrowseOk()
{
    if (m_dialogOk)
        m_dialogOk->setEnabled(m_okEnabled);
}

// The names the messages use: the installation as its description names it,
// and the installer, as its window is captioned.
void TStpTmpPathPage::nameInstallation()
{
    const QString package = QStringLiteral("{product} {version} {variant}");
    setString(QStringLiteral("package"),
        stpShownText(ulkSubstitute(package, stpDescription(this), nullptr)), false);
    const QString caption = frame() ? frame()->window()->windowTitle() : QString();
    // An uncaptioned window, or no frame, names the installer "Setup".
    setString(QStringLiteral("application"), caption.isEmpty() ? tr("Setup") : caption, false);
}

void TStpTmpPathPage::pathChange(const QString &path)
{
    int freeKiB = 0;
    const int code = checkPath(path, freeKiB);
    QString message;
    bool usable = true;
    switch (code) {
    case PathUsable:
        message = tr("The path you have entered is writable and contains enough space to install "
                     "{package}");
        break;
    case PathRemote:
        // A remote path is still accepted, so Next stays enabled.
        message = tr("The path you have entered exists but is located on a remote computer. "
                     "{application} cannot be sure that it will work. click 'next' only if you "
                     "are sure that this path exists and that you can create files there.");
        break;
    case PathShared:
        message = tr("The path you have entered can be changed by other users, so Setup cannot "
                     "unpack there safely. Please choose a directory that only you can "
                     "change, or one with the sticky bit set such as /tmp.");
        usable = false;
        break;
    case PathNoexec:
        message = tr("The path you have entered is on a file system mounted noexec. The "
                     "installers cannot be started from a directory on a file system mounted "
                     "noexec.");
        // Refused only when a component starts programs from the unpacked files.
        usable = !runsPayloadInstallers();
        break;
    case PathTooSmall:
        message = tr("The path you have entered is on a filesystem which does not have enough "
                     "free space for {application} to unpack the files required to install "
                     "{package}. The filesystem has %1 free kilobytes but %2 are required.");
        usable = false;
        break;
    default:
        message = tr("The path you have entered is incomplete or cannot be created.");
        usable = false;
        break;
    }
    // Sets the {package} and {application} names before the message is substituted.
    nameInstallation();
    message = ulkDropUnfilledNames(ulkSubstituteParameters(message, this));
    if (code == PathTooSmall)
        message = message.arg(QString::number(freeKiB), QString::number(m_minimumKiB));
    if (m_message)
        m_message->setText(message);
    // Emitted even when the message label does not exist yet.
    emit enableNext(usable);
}
