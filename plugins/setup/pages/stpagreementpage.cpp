/*
 * Prepares and shows the agreement text that the wizard description names, and enables Next only
 * while "accept" is chosen. prepare finds a description, then loadAgreement either reads one text
 * per locale or reads an index of country entries and every country's text. When the agreement
 * names a payload group, loadAgreement unpacks that group into the work directory first and
 * removes it once reading is done. Every read goes through readText, which confines files to
 * m_textDirectory and caps them at 4 MiB; a failed read stores a failure message and sets
 * m_loadFailed. build creates the view, an optional country combo and the accept and reject
 * buttons. Accepting opens only when the text has been scrolled to its end (unless noscroll is
 * set) and the text was loaded; later country choices take their texts from m_countryTexts.
 */
#include "stpagreementpage.h"

#include "stpinstallaction.h"
#include "stpmanager.h"
#include "stppagehelpers.h"
#include "tpayload.h"
#include "ulkframe.h"
#include "ulklocale.h"
#include "ulklog.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulksubstitute.h"
#include "ulkxmlnode.h"
#include "ulkxmlpath.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Ids of the two radio buttons in the group; decision compares the clicked id with AcceptId.
constexpr int AcceptId = 0;
constexpr int RejectId = 1;
// After each section header of the index, this many following lines are taken as its fields,
// whatever they hold.
constexpr int IndexEntryLines = 4;
// Laying out a longer text would freeze the window for minutes.
constexpr qint64 MaximumAgreementBytes = 4 * 1024 * 1024;

// Used as the default entry when the group holds this entry's file; its licence name becomes a
// file name through licencePath.
const SStpAgreementEntry builtInEntry { QStringLiteral("US Canada.htm"),
    QStringLiteral("United States"), QStringLiteral("1033"), QStringLiteral("en_US") };

// A name from outside the description must stay a name inside the group.
bool isPlainName(const QString &name)
{
    // Any "..", even inside a name such as "a..b.htm", refuses it; an empty name passes.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."));
}

// Stored and shown as plain text in place of the agreement; showText never renders it as rich
// text.
QString failureText(const QString &file)
{
    return QStringLiteral("Could not load license agreement from %1").arg(file);
}

// The file's real path when it lies below the directory, links resolved, so
// that a name with ".." or a link cannot lead out of it; else null.
QString pathBelow(const QString &file, const QString &directory)
{
    // canonicalFilePath is empty for a file that does not exist, so a missing file or directory
    // answers null.
    const QString real = QFileInfo(file).canonicalFilePath();
    const QString top = QFileInfo(directory).canonicalFilePath();
    if (real.isEmpty() || top.isEmpty())
        return QString();
    // Example: with top "/w", the path "/w/g/a.htm" gives "g/a.htm" and is inside. "/w" itself
    // gives "." and "/x" gives "../x", and both are refused. A path that cannot be reached
    // relatively stays absolute and fails isRelativePath.
    const QString relative = QDir(top).relativeFilePath(real);
    const bool inside = relative != QLatin1String(".") && relative != QLatin1String("..")
        && !relative.startsWith(QLatin1String("../")) && QDir::isRelativePath(relative);
    return inside ? real : QString();
}

// The first of the field names found anywhere in the line decides the field.
void readIndexField(SStpAgreementEntry &entry, const QString &line)
{
    // The prefixes are tried in this order, so a line holding both "LicenseFile=" and "ISO=" sets
    // only the licence.
    const struct
    {
        const char *name;
        QString SStpAgreementEntry::*field;
    } fields[] = {
        { "LicenseFile=", &SStpAgreementEntry::licence },
        { "Country=", &SStpAgreementEntry::country },
        { "LCID=", &SStpAgreementEntry::lcid },
        { "ISO=", &SStpAgreementEntry::iso },
    };
    for (const auto &field : fields) {
        const QLatin1String name(field.name);
        if (!line.contains(name))
            continue;
        // Every occurrence of the prefix is removed and the rest is trimmed, e.g. " Country=United
        // States " gives "United States".
        entry.*field.field = QString(line).remove(name).trimmed();
        return;
    }
}

// The licence's text below the group; an empty group adds nothing in front.
QString licencePath(const QString &group, const QString &licence)
{
    // Each ".rtf" in the name becomes ".htm", e.g. group "lic" and licence "a.rtf" give
    // "lic/a.htm".
    const QString file = QString(licence).replace(QLatin1String(".rtf"), QLatin1String(".htm"));
    return group.isEmpty() ? file : group + QLatin1Char('/') + file;
}

// A read-only combo box selects the matching item; without one the current
// item takes the text.
void setCurrentText(QComboBox *combo, const QString &text)
{
    // findText needs an exact match; an empty combo has current index -1 and is left unchanged.
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else if (combo->currentIndex() >= 0)
        combo->setItemText(combo->currentIndex(), text);
}

} // namespace

// The built-in entry is the default until an index is read and defaultEntry replaces it.
TStpAgreementPage::TStpAgreementPage(TStpInstallAction *action)
    : TStpPage(action, QStringLiteral("StpAgreementPage"), tr("License Agreement"), nullptr)
    , m_installAction(action)
    , m_defaultEntry(builtInEntry)
{ }

TStpAgreementPage::~TStpAgreementPage() = default;

TPayload *TStpAgreementPage::payload() const
{
    // The action's "__payload__" symbol is cast without a check, so it must hold a TPayload when
    // set.
    return static_cast<TPayload *>(action()->pointerSymbol(QStringLiteral("__payload__")));
}

QString TStpAgreementPage::unpackDirectory() const
{
    // Without an install action the directory is null, and descriptionAndDirectory then gives no
    // description.
    return m_installAction ? m_installAction->workDirectory() : QString();
}

bool TStpAgreementPage::prepare()
{
    TStpManager *manager = setupManager();
    // Names are taken relative to the current directory unless the description comes from the
    // payload.
    QString directory = QStringLiteral(".");
    TUlkXmlNode *root = descriptionAndDirectory(directory);
    bool answer = false;
    // Labels and the agreement node are read only from a description that exists and is not a null
    // node.
    if (root && ulkIsNotNullXmlNode(root)) {
        ulkLog(QStringLiteral("Checking whether we need to display an agreement"));
        TUlkXmlNode *agreement = ulkXmlFind(root, QStringLiteral("agreement"));
        if (manager) {
            m_acceptLabel = manager->configValue(agreement, QStringLiteral("text_agree"));
            m_rejectLabel = manager->configValue(agreement, QStringLiteral("text_reject"));
        }
        // Only an agreement node that exists but yields no text is logged as an error; a
        // description without one is not.
        if (ulkIsNotNullXmlNode(agreement)) {
            answer = loadAgreement(agreement, directory);
            if (!answer)
                logNothingLoaded();
        }
    }
    // Whenever nothing was loaded, requestPages is called and prepare answers false.
    if (!answer)
        TUlkPluginPage::requestPages();
    ulkLog(QStringLiteral("AgreementPage prepare returning %1").arg(answer ? 1 : 0));
    return answer;
}

// The manager's description, else the one read from the payload, which
// moves the working directory to the private work directory.
TUlkXmlNode *TStpAgreementPage::descriptionAndDirectory(QString &directory)
{
    // The manager's description leaves the directory at ".".
    TUlkXmlNode *root = configRoot();
    if (root)
        return root;
    ulkLog(QStringLiteral("setup manager does not have a configuration... Checking Payload"));
    root = description();
    // A description read from the payload is discarded when the work directory cannot be had.
    directory = root ? unpackDirectory() : QString();
    return directory.isEmpty() ? nullptr : root;
}

// The names are relative to the working directory, or to the work
// directory when the texts come from the payload; the files must lie below
// the working directory, or below the directory of the unpacked group.
bool TStpAgreementPage::loadAgreement(TUlkXmlNode *agreement, QString directory)
{
    m_triedFiles.clear();
    // Any non-empty noscroll value, "0" included, lifts the need to scroll.
    m_mustScroll = agreement->attribute(QStringLiteral("noscroll")).isEmpty();
    const QString group = agreement->attribute(QStringLiteral("group"));
    // The payload is consulted only when a group is named.
    TPayload *archive = group.isEmpty() ? nullptr : payload();
    if (archive) {
        directory = unpackDirectory();
        // A failed unpack is logged, but loading goes on below the directory as long as it is not
        // null.
        const bool unpacked = !directory.isEmpty()
            && archive->unpackAt(group, directory, m_installAction->workDescriptor());
        const QString line = unpacked ? QStringLiteral("unpacked group %1 to %2")
                                      : QStringLiteral("could not unpack group %1 to %2");
        ulkLog(line.arg(group, directory));
        if (directory.isEmpty())
            return false;
    }
    // All later reads are confined below this: the group's directory inside the work directory, or
    // the plain directory without a payload.
    m_textDirectory = archive ? archive->groupPath(group, directory).toQString() : directory;
    const QString path = ulkXmlText(agreement, QStringLiteral("path"));
    bool answer = false;
    if (agreement->attribute(QStringLiteral("location")) != QLatin1String("inifile")) {
        // The process locale is tried first, then "en_US"; takeText stores each attempt, so the
        // last one tried stays as the page's text.
        answer = loadAgreementText(ulkLocaleCode(), path, directory)
            || loadAgreementText(QStringLiteral("en_US"), path, directory);
    } else {
        // The order matters. The index must fill m_entries before defaultEntry and
        // keepCountryTexts read them, and the country texts must be read before the group is
        // removed. m_countryMode is still false here, so loadCountryAgreement takes the locale's
        // entry.
        const bool index = loadIniFile(path, directory);
        m_defaultEntry = defaultEntry(group, directory);
        keepCountryTexts(group, directory);
        const bool text = loadCountryAgreement(group, directory);
        const QString country = localeEntry().country;
        // The locale's country gets its loaded text when no index entry held it, e.g. when the
        // default entry's country is not in the index.
        if (!m_countryTexts.contains(country))
            m_countryTexts.insert(country, { m_agreementText, m_textContext, !m_loadFailed });
        m_countryMode = true;
        answer = index && text;
    }
    // The unpacked files are removed whatever the result; every text needed later is already in
    // memory.
    if (archive)
        archive->removeUnpackedAt(group, directory, m_installAction->workDescriptor());
    return answer;
}

// A description that names an agreement wants it shown: going on without one
// is an error, whatever the cause.
void TStpAgreementPage::logNothingLoaded() const
{
    const QString tried
        = m_triedFiles.isEmpty() ? QStringLiteral("none") : m_triedFiles.join(QLatin1String(", "));
    ulkLogInstance()->error(
        QStringLiteral("No license agreement could be loaded; files tried: %1").arg(tried));
}

bool TStpAgreementPage::loadAgreementText(
    const QString &code, const QString &path, const QString &directory)
{
    // The locale code is set as a parameter so that the path's substitution can place it.
    setString(QStringLiteral("locale"), code, true);
    const QString name = ulkSubstituteParameters(path, this);
    // An empty name leaves the file null, which readText refuses and m_triedFiles does not record.
    const QString file = name.isEmpty() ? QString() : QDir(directory).filePath(name);
    // The locale code, not the substituted name, is what isPlainName checks here; the name itself
    // is confined only by pathBelow.
    return loadText(file, code);
}

bool TStpAgreementPage::loadText(const QString &file, const QString &untrustedName)
{
    ulkLog(QStringLiteral("Trying to load agreement text from %1").arg(file));
    if (!file.isEmpty())
        m_triedFiles.append(file);
    return takeText(readText(file, untrustedName));
}

bool TStpAgreementPage::loadIniFile(const QString &path, const QString &directory)
{
    const QString name = QDir(directory).filePath(ulkSubstituteParameters(path, this));
    m_triedFiles.append(name);
    // A path outside m_textDirectory gives a null name, the open fails, and no entries are added.
    QFile file(pathBelow(name, m_textDirectory));
    if (file.open(QIODevice::ReadOnly)) {
        QTextStream stream(&file);
        // The index is decoded in the system encoding, while the texts are read as UTF-8.
        stream.setEncoding(QStringConverter::System);
        while (!stream.atEnd()) {
            const QString line = stream.readLine();
            // Any line with both brackets starts a section. Its key is the line without brackets,
            // e.g. "[Canada]" gives "Canada"; a repeated key replaces the earlier entry.
            if (!line.contains(QLatin1Char('[')) || !line.contains(QLatin1Char(']')))
                continue;
            SStpAgreementEntry entry;
            for (int field = 0; field < IndexEntryLines && !stream.atEnd(); ++field)
                readIndexField(entry, stream.readLine());
            m_entries.insert(
                QString(line).remove(QLatin1Char('[')).remove(QLatin1Char(']')), entry);
        }
    }
    // Entries held from earlier calls count too.
    return !m_entries.isEmpty();
}

SStpAgreementEntry TStpAgreementPage::localeEntry() const
{
    // The whole match is used, e.g. "en_US.UTF-8" gives "en_US". It is found as a substring of
    // each entry's iso, in the map's key order, and the first match wins.
    static const QRegularExpression languageCountry(QStringLiteral("(\\w\\w)_(\\w\\w)"));
    const QRegularExpressionMatch match = languageCountry.match(ulkToolkitLocaleName());
    if (!match.hasMatch())
        return m_defaultEntry;
    const QString code = match.captured(0);
    for (const SStpAgreementEntry &entry : m_entries) {
        if (entry.iso.contains(code))
            return entry;
    }
    return m_defaultEntry;
}

// The built-in entry while the group holds its text, else the index's first:
// a locale that no entry names still gets an agreement to read.
SStpAgreementEntry TStpAgreementPage::defaultEntry(const QString &group, const QString &directory)
{
    const QString builtIn = countryFile(group, directory, builtInEntry.licence);
    // The built-in entry also wins when the index gave no entries; otherwise the first entry is
    // the one with the lowest section key.
    if (m_entries.isEmpty() || !pathBelow(builtIn, m_textDirectory).isEmpty())
        return builtInEntry;
    return m_entries.first();
}

QString TStpAgreementPage::countryFile(
    const QString &group, const QString &directory, const QString &licence)
{
    // For example, group "lic", licence "US Canada.rtf" and directory "/w" give "/w/lic/US
    // Canada.htm" after substitution.
    return QDir(directory).filePath(ulkSubstituteParameters(licencePath(group, licence), this));
}

bool TStpAgreementPage::loadCountryAgreement(const QString &group, const QString &directory)
{
    SStpAgreementEntry chosen = localeEntry();
    // Once the page is built, the combo's country decides. A country that no entry names leaves an
    // empty entry and so an empty licence name.
    if (m_countryMode) {
        chosen = SStpAgreementEntry();
        const QString country = m_countryCombo ? m_countryCombo->currentText() : QString();
        // The first entry of the country; a second one names another text.
        for (const SStpAgreementEntry &entry : std::as_const(m_entries)) {
            if (entry.country == country) {
                chosen = entry;
                break;
            }
        }
    }
    return loadText(countryFile(group, directory, chosen.licence), chosen.licence);
}

// Every country's text, while the group's files are there, for the
// choices made after they are gone.
void TStpAgreementPage::keepCountryTexts(const QString &group, const QString &directory)
{
    for (const SStpAgreementEntry &entry : std::as_const(m_entries)) {
        // The first entry for a country keeps its text, and a country read by an earlier prepare
        // is not read again.
        if (m_countryTexts.contains(entry.country))
            continue;
        m_countryTexts.insert(
            entry.country, readText(countryFile(group, directory, entry.licence), entry.licence));
    }
}

TStpAgreementPage::SText TStpAgreementPage::readText(
    const QString &file, const QString &untrustedName) const
{
    // A name with "/" or ".." is refused before its path is checked against m_textDirectory.
    const QString real = isPlainName(untrustedName) ? pathBelow(file, m_textDirectory) : QString();
    QFile text(real);
    if (real.isEmpty() || !text.open(QIODevice::ReadOnly))
        return { failureText(file), QString(), false };
    // Reading one byte past the cap (4 MiB, i.e. 4194304 bytes) tells an oversized file apart
    // without reading it whole; getting 4194305 bytes means it is too large.
    const QByteArray bytes = text.read(MaximumAgreementBytes + 1);
    if (bytes.size() > MaximumAgreementBytes) {
        ulkLog(QStringLiteral("Agreement text %1 is too large to show: %2 bytes")
                   .arg(file, QString::number(text.size())));
        return { failureText(file), QString(), false };
    }
    // The context is the file's directory as given, later used as the base for relative links and
    // images.
    return { QString::fromUtf8(bytes), QFileInfo(file).absolutePath(), true };
}

bool TStpAgreementPage::takeText(const SText &text)
{
    m_agreementText = text.text;
    m_textContext = text.context;
    // A failure text is stored like any other, so m_loadFailed records which one is shown.
    m_loadFailed = !text.loaded;
    return text.loaded;
}

QStringList TStpAgreementPage::countryNames(const QMap<QString, SStpAgreementEntry> &entries) const
{
    QStringList names;
    // Names come in the map's key order, and a country named by several entries appears once per
    // entry.
    for (const SStpAgreementEntry &entry : entries)
        names.append(entry.country);
    return names;
}

bool TStpAgreementPage::build(TUlkFrame *frame)
{
    TUlkPluginPage::build(frame);
    QVBoxLayout *layout = stpNewMainLayout(frame);
    if (m_countryMode) {
        auto *row = new QHBoxLayout;
        auto *label
            = new QLabel(ulkSubstituteParameters(tr("Country or Region: "), plugin()), frame);
        label->setObjectName(QStringLiteral("fpCountryLabel"));
        label->setTextFormat(Qt::PlainText);
        row->addWidget(label);
        m_countryCombo = new QComboBox(frame);
        // The combo starts at the locale's country. When the list lacks it, setCurrentText renames
        // the current item instead.
        m_countryCombo->addItems(countryNames(m_entries));
        setCurrentText(m_countryCombo, localeEntry().country);
        row->addWidget(m_countryCombo);
        layout->addLayout(row);
        connect(
            m_countryCombo, &QComboBox::textActivated, this, &TStpAgreementPage::countryChanged);
    } else {
        // The heading follows the scrolling rule: the longer text asks the user to scroll.
        const QString heading = m_mustScroll
            ? tr("A condition of SETUP requires You scroll through the Corvane Software License "
                 "Agreement (\"Agreement\"), and then select \"I ACCEPT\" to confirm your "
                 "acceptance of, and agreement to be legally bound by, all terms of the "
                 "Agreement.")
            : tr("In order to continue, setup requires that you indicate your agreement to the "
                 "following terms and conditions");
        m_headingLabel = stpNewTextLabel(frame, QStringLiteral("fpHead"),
            ulkDropUnfilledNames(ulkSubstituteParameters(heading, plugin())));
        m_headingLabel->setTextFormat(Qt::PlainText);
        layout->addWidget(m_headingLabel);
    }

    m_textView = new QTextEdit(frame);
    m_textView->setReadOnly(true);
    // The prepared text is shown through the same path a country change uses, with its directory
    // as base.
    showText({ m_agreementText, m_textContext, !m_loadFailed });
    m_viewport = m_textView->viewport();
    // Show and resize events of the viewport tell when a text that fits needs no scrolling.
    m_viewport->installEventFilter(this);

    auto *buttons = new QWidget(frame);
    auto *column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    m_acceptButton = new QRadioButton(
        m_acceptLabel.isNull() ? tr("I accept the terms and conditions.") : m_acceptLabel, buttons);
    m_rejectButton = new QRadioButton(
        m_rejectLabel.isNull() ? tr("I reject the terms and conditions.") : m_rejectLabel, buttons);
    column->addWidget(m_acceptButton);
    column->addWidget(m_rejectButton);
    m_buttonGroup = new QButtonGroup(buttons);
    m_buttonGroup->setExclusive(true);
    m_buttonGroup->addButton(m_acceptButton, AcceptId);
    m_buttonGroup->addButton(m_rejectButton, RejectId);
    // The buttons start disabled unless the text counts as read already.
    updateButtons();

    connect(m_buttonGroup, &QButtonGroup::idClicked, this, &TStpAgreementPage::decision);
    QScrollBar *bar = m_textView->verticalScrollBar();
    // Scrolling needs something to scroll: while a new text replaces the
    // old one the bar passes through an empty range.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (bar->maximum() > 0)
            textMoving(0, value);
    });
    // A range change, e.g. after layout, may reveal that the text now fits.
    connect(bar, &QScrollBar::rangeChanged, this, &TStpAgreementPage::checkTextEnd);
    layout->addWidget(m_textView);
    layout->addWidget(buttons);
    return true;
}

void TStpAgreementPage::showText(const SText &text)
{
    // Only a text that was read may be rich text; a failure names a path.
    if (!text.loaded || !Qt::mightBeRichText(text.text)) {
        m_textView->setPlainText(text.text);
        return;
    }
    m_textView->document()->setBaseUrl(
        text.context.isNull() ? QUrl() : QUrl::fromLocalFile(text.context + QLatin1Char('/')));
    m_textView->setHtml(text.text);
}

bool TStpAgreementPage::mayAccept() const
{
    // Rejecting needs only the reading rule; accepting also needs a loaded text.
    return (!m_mustScroll || m_scrolled) && !m_loadFailed;
}

// The buttons open once the text has been read to its end; accepting also
// needs a text that could be loaded.
void TStpAgreementPage::updateButtons()
{
    // Before build there are no buttons to update.
    if (!m_acceptButton)
        return;
    const bool read = !m_mustScroll || m_scrolled;
    m_acceptButton->setEnabled(read && !m_loadFailed);
    m_rejectButton->setEnabled(read);
}

bool TStpAgreementPage::showing()
{
    // A choice made before the page was hidden counts again when it is shown; Back is always
    // disabled here.
    emit enableNext(m_acceptButton && m_acceptButton->isChecked() && mayAccept());
    emit enableBack(false);
    return true;
}

bool TStpAgreementPage::shown()
{
    emit background(false);
    return true;
}

bool TStpAgreementPage::hiding()
{
    return true;
}

void TStpAgreementPage::decision(int id)
{
    // Choosing reject, or accept before the text may be accepted, disables Next.
    emit enableNext(id == AcceptId && mayAccept());
}

void TStpAgreementPage::textMoving(int, int y)
{
    // Only the bar at its maximum counts as the end; m_scrolled stays set once reached.
    if (!m_textView || y < m_textView->verticalScrollBar()->maximum())
        return;
    m_scrolled = true;
    updateButtons();
}

// A text that fits sends no scroll event: once the view is laid out on
// screen, the prepared text counts as read when there is nothing to scroll.
// A country's text is read only by scrolling it to its end.
void TStpAgreementPage::checkTextEnd()
{
    if (m_textView && m_textView->isVisible() && !m_countryChosen)
        textMoving(0, m_textView->verticalScrollBar()->value());
}

bool TStpAgreementPage::eventFilter(QObject *watched, QEvent *event)
{
    // The check is queued so that it runs after this event is handled and the bar has its new
    // range.
    const bool laidOut = event->type() == QEvent::Show || event->type() == QEvent::Resize;
    if (laidOut && watched == m_viewport)
        QMetaObject::invokeMethod(this, &TStpAgreementPage::checkTextEnd, Qt::QueuedConnection);
    return TUlkPluginPage::eventFilter(watched, event);
}

void TStpAgreementPage::countryChanged(const QString &)
{
    const QString country = m_countryCombo ? m_countryCombo->currentText() : QString();
    // The group's files are gone by now, so only kept texts can be shown; a country without one
    // gets the failure text naming it. The context is cleared so that no base points into the
    // removed directory.
    SText text = m_countryTexts.value(country, { failureText(country), QString(), false });
    text.context = QString();
    takeText(text);
    // From now on a text that fits no longer counts as read by checkTextEnd.
    m_countryChosen = true;
    if (m_textView)
        showText(text);
    updateButtons();
    // Next follows the new text at once, since a failed text cannot be accepted.
    emit enableNext(m_acceptButton && m_acceptButton->isChecked() && mayAccept());
}
