/*
 * Lets the user pick a target file or directory with a file dialog, validates each new target, and
 * stores the last one on the setup manager when the page hides. prepare goes on only when the
 * manager has a "browser" element: it takes the stored browse path as the initial path and finds a
 * validator, using the manager's "browsevalidator" symbol or else one of its own. build lays out
 * the heading, target label, browse button and message label, and wires newTarget to both
 * validation and the label. showing validates the initial path, and a new choice through
 * changeTarget validates again; a refused target falls back to the initial path.
 */
#include "stpbrowsepage.h"

#include "stpbrowsevalidator.h"
#include "stpfiledialog.h"
#include "stpmanager.h"
#include "stppagehelpers.h"
#include "ulkframe.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulksubstitute.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Marked for translation under the page's context and translated by tr where it is used.
const char titleText[]
    = QT_TRANSLATE_NOOP("TStpBrowsePage", "{product} {version} {variant} Installer");

} // namespace

TStpBrowsePage::TStpBrowsePage(TUlkPluginAction *action)
    : TStpPage(action, QStringLiteral("StpBrowsePage"), tr(titleText), "StpListPage")
{ }

TStpBrowsePage::~TStpBrowsePage() = default;

QString TStpBrowsePage::title() const
{
    return stpManagerTitle(tr(titleText), setupManager());
}

QString TStpBrowsePage::initialPath() const
{
    return m_initialPath;
}

void TStpBrowsePage::setInitialPath(const QString &path)
{
    m_initialPath = path;
}

QString TStpBrowsePage::browserValue(const QString &key, const QString &defaultValue) const
{
    // Values come from the manager's "browser" component, with the default used without a manager,
    // and then get the plugin's parameters substituted.
    const QString value = setupManager()
        ? setupManager()->componentValue(QStringLiteral("browser"), key, defaultValue)
        : defaultValue;
    return ulkSubstituteParameters(value, plugin());
}

bool TStpBrowsePage::prepare()
{
    // Next stays off until a target has passed validation.
    action()->enableNext(false);
    if (!setupManager() || !setupManager()->hasConfigElement(QStringLiteral("browser"))) {
        requestPages();
        return false;
    }
    const QString browsePath = setupManager()->browsePath();
    // Without a stored browse path the initial path keeps its earlier value.
    if (!browsePath.isNull())
        m_initialPath = QDir::toNativeSeparators(browsePath);
    // A validator found once is kept; otherwise the page owns one through m_ownValidator, which
    // m_validator then points to.
    if (!m_validator) {
        m_validator = static_cast<TStpBrowseValidator *>(
            setupManager()->pointerSymbol(QStringLiteral("browsevalidator")));
    }
    if (!m_validator) {
        m_ownValidator = std::make_unique<TStpBrowseValidator>();
        m_validator = m_ownValidator.get();
    }
    return true;
}

bool TStpBrowsePage::build(TUlkFrame *frame)
{
    TUlkPluginPage::build(frame);
    m_heading = stpNewTextLabel(frame, QStringLiteral("fpHead"),
        browserValue(QStringLiteral("heading"), QStringLiteral("Browse file system.")));
    QVBoxLayout *mainLayout = stpNewMainLayout(frame);
    mainLayout->addWidget(m_heading);
    mainLayout->addSpacing(5);

    auto *group = new QGroupBox(frame);
    group->setObjectName(QStringLiteral("targetGroupBox"));
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->setObjectName(QStringLiteral("targetGroupBoxLayout"));
    groupLayout->setContentsMargins(6, 6, 6, 6);
    groupLayout->setSpacing(6);
    // The label starts with the current target and later follows newTarget.
    auto *targetLabel = new QLabel(target(), group);
    targetLabel->setObjectName(QStringLiteral("targetPath"));
    targetLabel->setTextFormat(Qt::PlainText);
    targetLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    groupLayout->addWidget(targetLabel);
    auto *buttonLayout = new QHBoxLayout();
    buttonLayout->setObjectName(QStringLiteral("targetButtonLayout"));
    buttonLayout->setContentsMargins(6, 6, 6, 6);
    buttonLayout->setSpacing(6);
    groupLayout->addLayout(buttonLayout);
    m_browseButton = new QPushButton(group);
    m_browseButton->setObjectName(QStringLiteral("fpPushButton"));
    buttonLayout->addWidget(m_browseButton);
    buttonLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // "&Change" when a path is already known, "&Browse" otherwise.
    setBrowseButtonText(m_initialPath.isNull() ? tr("&Browse") : tr("&Change"));

    mainLayout->addWidget(group);
    mainLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_message = stpNewTextLabel(frame, QStringLiteral("fpMsg"));
    mainLayout->addWidget(m_message);

    connect(m_browseButton, &QPushButton::clicked, this, &TStpBrowsePage::changeTarget);
    connect(
        this, &TStpBrowsePage::changeBrowseButtonText, this, &TStpBrowsePage::setBrowseButtonText);
    // Slots run in connection order, so the target is validated before the label shows it.
    connect(this, &TStpBrowsePage::newTarget, this, &TStpBrowsePage::validateTarget);
    connect(this, &TStpBrowsePage::newTarget, targetLabel, &QLabel::setText);
    return true;
}

bool TStpBrowsePage::showing()
{
    // With no initial path nothing can be validated, and Next waits for a choice.
    if (m_initialPath.isNull()) {
        emit enableNext(false);
        return true;
    }
    // The initial path is validated again on every showing.
    setTarget(m_initialPath);
    emit newTarget(m_initialPath);
    return true;
}

bool TStpBrowsePage::shown()
{
    emit background(false);
    return true;
}

bool TStpBrowsePage::hiding()
{
    // The target is stored with native separators, or as the initial path when validation refused
    // the choice.
    if (setupManager())
        setupManager()->setBrowsePath(target());
    return true;
}

void TStpBrowsePage::setBrowseButtonText(const QString &text)
{
    if (m_browseButton)
        m_browseButton->setText(text);
}

QString TStpBrowsePage::selectTarget()
{
    // A mode other than these two leaves the dialog's default file mode.
    const QString mode = browserValue(QStringLiteral("mode"), QStringLiteral("existing_dir"));
    const QString filter = browserValue(QStringLiteral("filter"), QString());
    QFileDialog dialog(frame(), QString(), m_initialPath, filter);
    dialog.setObjectName(QStringLiteral("fileDialog"));
    dialog.setModal(true);
    if (mode == QLatin1String("existing_file")) {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setWindowTitle(QStringLiteral("Browse to an existing file..."));
    } else if (mode == QLatin1String("existing_dir")) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setWindowTitle(QStringLiteral("Browse to an existing directory..."));
    }
    // changeTarget treats a null result as no choice.
    return stpRunFileDialog(dialog);
}

void TStpBrowsePage::setTarget(const QString &path)
{
    m_target = path;
}

QString TStpBrowsePage::target() const
{
    return QDir::toNativeSeparators(m_target);
}

void TStpBrowsePage::changeTarget()
{
    const QString path = selectTarget();
    if (path.isNull())
        return;
    setTarget(path);
    // Listeners receive the native-separator form, not the raw dialog path.
    emit newTarget(target());
    emit changeBrowseButtonText(tr("&Change"));
}

bool TStpBrowsePage::validateTarget(const QString &path)
{
    // Without a validator every path passes and no message is shown.
    const bool ok = !m_validator || m_validator->validate(path);
    const QString text = m_validator ? m_validator->message() : QString();
    // A refused path puts the initial path back as the target that hiding will store.
    if (!ok)
        setTarget(m_initialPath);
    if (m_message) {
        m_message->setText(text.isNull()
                ? QString()
                : stpRedMessage(QCoreApplication::translate("TStpBrowsePage", text.toUtf8())));
    }
    emit enableNext(ok);
    return ok;
}
