/*
 * Tests the setup plugin's agreement page. Each test gets a fresh InstallFixture plus environment
 * and parameter guards of its own. A test writes agreement texts below "cwd" or packs them into a
 * "EULA" group, starts the plugin with a description and runs prepare through preparedPage. It
 * then builds the page into the fixture's frame and checks the text view, the accept and reject
 * radio buttons, the country combo and the enableNext signals. A LogCapture made after start holds
 * only prepare's lines, so the files tried and the reasons for skipping the page can be compared
 * exactly. Two modes are covered: a direct path with {locale}, and an index file
 * (location="inifile") that maps countries to texts.
 */
#include "../../foundation/environmentguard.h"
#include "../../foundation/globalparameters.h"
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "../../payload/filetree.h"
#include "installfixture.h"
#include "stpagreementpage.h"
#include "ulklocale.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

#include <memory>

namespace {

using File = PackedArchive::File;

QString agreement(const QString &attributes, const QString &path)
{
    // Empty attributes still give a valid element, "<agreement >", which is how rows without
    // noscroll are built.
    return QStringLiteral("<setup><product>Foo</product><agreement %1><path>%2</path></agreement>"
                          "</setup>")
        .arg(attributes, path);
}

// The index lies in the payload group "EULA" with noscroll set, so no scrolling gates acceptance
// in the index tests that use it.
const QString indexedAgreement
    = agreement(QStringLiteral("location=\"inifile\" group=\"EULA\" noscroll=\"1\""),
        QStringLiteral("EULA/index.ini"));

// The texts are looked for as .htm files: FR's "FR.rtf" is tried as "EULA/FR.htm", which
// agreements() does not pack, so France fails to load. Z3 checks trimming and a path leaving the
// group. Z1 and Z2 give the same country twice. The combo shows entries in section order (DE, FR,
// US, Z1, Z2, Z3), not file order.
const QByteArray countryIndex = "[US]\n"
                                "LicenseFile=US.rtf\n"
                                "Country=United States\n"
                                "LCID=1033\n"
                                "ISO=en_US en_CA\n"
                                "\n"
                                "[DE]\n"
                                "LicenseFile=DE.rtf\n"
                                "Country=Deutschland\n"
                                "LCID=1031\n"
                                "ISO=de_DE de_AT\n"
                                "[FR]\n"
                                "LicenseFile=FR.rtf\n"
                                "Country=France\n"
                                "\n"
                                "\n"
                                // Four lines belong to an entry, whatever they hold.
                                "[Z1]\n"
                                "LicenseFile=AT1.htm\n"
                                "Country=Österreich\n"
                                "[ignored]\n"
                                "ISO=de_AT\n"
                                "[Z2]\n"
                                "Country=Österreich\n"
                                "LicenseFile=AT2.htm\n"
                                "\n"
                                "\n"
                                "[Z3]\n"
                                "  LicenseFile=../outside.htm  \n"
                                "Country=Outside";

// Long enough to need scrolling in a small view.
QByteArray longText(const QByteArray &word)
{
    // The 200 paragraphs "<p>word n</p>" overflow the small frames that the tests use.
    QByteArray text;
    for (int line = 0; line < 200; ++line)
        text += "<p>" + word + ' ' + QByteArray::number(line) + "</p>";
    return text;
}

QByteArray utf16WithMark(const QByteArray &text)
{
    const QString decoded = QString::fromUtf8(text);
    // Writes the two-byte mark, then the QString's UTF-16 code units as they lie in memory, each
    // taking two bytes.
    QByteArray bytes("\xff\xfe", 2);
    bytes.append(reinterpret_cast<const char *>(decoded.utf16()), decoded.size() * 2);
    return bytes;
}

} // namespace

class tst_AgreementPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void scrollGating_data();
    void scrollGating();
    void textMode_data();
    void textMode();
    void labelsFromTheDescription();
    void indexMode_data();
    void indexMode();
    void countryChoiceAfterTheFilesAreGone();
    void countryChangeLeavesTheTextUnread_data();
    void countryChangeLeavesTheTextUnread();
    void emptyGroupStaysBelowTheWorkingDirectory();
    void descriptionFromThePayload();
    void textsStayBelowTheGroup_data();
    void textsStayBelowTheGroup();
    void linkOutOfTheWorkingDirectoryRefused();
    void skipped_data();
    void skipped();

private:
    QString path(const QString &name) const;
    void writeFile(const QString &name, const QByteArray &data);
    // The group "EULA" with the index and the texts of the countries, and
    // the built-in entry's text unless told otherwise.
    PackedArchive agreements(const QByteArray &indexFile, bool builtInText = true) const;
    // The setup plugin with the description, when there is one.
    bool start(const QString &document, const PackedArchive *archive = nullptr);
    TStpAgreementPage *preparedPage(bool expected);
    QString work() const;
    QTextEdit *view() const;
    QRadioButton *button(int position) const;

    // Made in init in this order and reset in cleanup in the reverse order.
    std::unique_ptr<InstallFixture> m_fixture;
    std::unique_ptr<EnvironmentGuard> m_environment;
    std::unique_ptr<GlobalParameters> m_parameters;
};

void tst_AgreementPage::init()
{
    // The fixture must exist first, since path() below reads its directory.
    m_fixture = std::make_unique<InstallFixture>();
    m_environment = std::make_unique<EnvironmentGuard>();
    m_parameters = std::make_unique<GlobalParameters>();
    // Chosen on the temporary-directory page before this one.
    m_parameters->set(QStringLiteral("tmp_path"), path(QStringLiteral("tmp")));
}

void tst_AgreementPage::cleanup()
{
    m_parameters.reset();
    m_environment.reset();
    m_fixture.reset();
    // The locale code set by textMode and descriptionFromThePayload is cleared, so it cannot carry
    // over into the next test.
    ulkSetLocaleCode(QString());
}

QString tst_AgreementPage::path(const QString &name) const
{
    return m_fixture->path(name);
}

void tst_AgreementPage::writeFile(const QString &name, const QByteArray &data)
{
    // QVERIFY only returns from this helper, not from the calling test.
    QVERIFY(::writeFile(path(name), data));
}

PackedArchive tst_AgreementPage::agreements(const QByteArray &indexFile, bool builtInText) const
{
    PackedArchive archive(path(QStringLiteral("packed")));
    // No FR text is packed. "US Canada.htm" is the built-in entry's text: it is shown when no
    // index entry matches the locale.
    archive.addGroup({ "EULA", "EULA", "" })
        .addFile({ "index", "EULA", "index.ini", indexFile })
        .addFile({ "us", "EULA", "US.htm", "<p>American</p>" })
        .addFile({ "de", "EULA", "DE.htm", "<p>Deutsch</p>" })
        .addFile({ "at1", "EULA", "AT1.htm", "<p>Erste</p>" })
        .addFile({ "at2", "EULA", "AT2.htm", "<p>Zweite</p>" });
    if (builtInText)
        archive.addFile({ "canada", "EULA", "US Canada.htm", "<p>Canadian</p>" });
    return archive;
}

bool tst_AgreementPage::start(const QString &document, const PackedArchive *archive)
{
    // makePlugin's pointer converts to the result. A null document skips describe, so the plugin
    // must find its description in the payload or have none.
    return m_fixture->makePlugin(archive) && (document.isNull() || m_fixture->describe(document));
}

TStpAgreementPage *tst_AgreementPage::preparedPage(bool expected)
{
    auto *page = m_fixture->page<TStpAgreementPage>("StpAgreementPage");
    // The page comes back only when prepare's result matches expected, so QVERIFY(page) catches
    // both a missing page and a wrong prepare result.
    return page && page->prepare() == expected ? page : nullptr;
}

QString tst_AgreementPage::work() const
{
    return m_fixture->action()->workDirectory();
}

QTextEdit *tst_AgreementPage::view() const
{
    return m_fixture->frame().findChild<QTextEdit *>();
}

QRadioButton *tst_AgreementPage::button(int position) const
{
    // Position 0 is the accept button and position 1 the reject button, as scrollGating's texts
    // show.
    return m_fixture->frame().findChildren<QRadioButton *>().at(position);
}

void tst_AgreementPage::scrollGating_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("openAtOnce");

    QTest::addColumn<bool>("mustScroll");

    // Any non-empty noscroll value, even "0" or "false", opens the buttons at once. Only an empty
    // or absent attribute asks for scrolling.
    QTest::newRow("noscroll 0") << "noscroll=\"0\"" << 200 << true << false;
    QTest::newRow("noscroll false") << "noscroll=\"false\"" << 200 << true << false;
    QTest::newRow("noscroll x") << "noscroll=\"x\"" << 200 << true << false;
    QTest::newRow("empty noscroll, long text") << "noscroll=\"\"" << 200 << false << true;
    QTest::newRow("long text") << QString() << 200 << false << true;
    // Without noscroll the heading still asks for scrolling, but a text that fits enables accept
    // without any.
    QTest::newRow("text that fits") << QString() << 1 << true << true;
}

void tst_AgreementPage::scrollGating()
{
    QFETCH(QString, attributes);
    QFETCH(int, lines);
    QFETCH(bool, openAtOnce);

    QByteArray text;
    for (int line = 0; line < lines; ++line)
        text += "Terms and conditions, line " + QByteArray::number(line) + "\n";
    // Written in "cwd", the working directory, which the page resolves the plain path against.
    writeFile(QStringLiteral("cwd/license.txt"), text);
    QVERIFY(start(agreement(attributes, QStringLiteral("license.txt"))));
    TStpAgreementPage *page = preparedPage(true);
    QVERIFY(page);
    QVERIFY(m_fixture->build(page));
    // 300 by 100 is small enough that 200 lines need a scroll bar. Waiting for exposure lets the
    // scroll bar get its range first.
    m_fixture->frame().resize(300, 100);
    QVERIFY(QTest::qWaitForWindowExposed(&m_fixture->frame()));
    QSignalSpy next(page, &TUlkPluginPage::enableNext);
    QSignalSpy back(page, &TUlkPluginPage::enableBack);
    // showing() disables both Next and Back until a choice is made.
    QVERIFY(page->showing());
    QCOMPARE(next.takeLast().first().toBool(), false);
    QCOMPARE(back.takeLast().first().toBool(), false);
    QCOMPARE(button(0)->text(), QString("I accept the terms and conditions."));
    QCOMPARE(button(1)->text(), QString("I reject the terms and conditions."));
    QFETCH(bool, mustScroll);
    const auto *heading = m_fixture->frame().findChild<QLabel *>(QStringLiteral("fpHead"));
    QCOMPARE(
        heading->text().startsWith("A condition of SETUP requires You scroll through"), mustScroll);

    if (openAtOnce) {
        QTRY_VERIFY(button(0)->isEnabled());
    } else {
        // The wait gives any deferred enabling time to happen, so the negative checks below mean
        // something.
        QTest::qWait(50);
        QVERIFY(!button(0)->isEnabled());
        QVERIFY(!button(1)->isEnabled());
        QScrollBar *bar = view()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Scrolling half way is not enough; only the end of the text enables accept.
        bar->setValue(bar->maximum() / 2);
        QVERIFY(!button(0)->isEnabled());
        bar->setValue(bar->maximum());
        QVERIFY(button(0)->isEnabled());
    }
    QVERIFY(button(1)->isEnabled());
    // Rejecting disables Next; accepting enables it.
    button(1)->click();
    QCOMPARE(next.takeLast().first().toBool(), false);
    button(0)->click();
    QCOMPARE(next.takeLast().first().toBool(), true);
    // Showing the page again keeps the acceptance: Next stays enabled.
    QVERIFY(page->showing());
    QCOMPARE(next.takeLast().first().toBool(), true);
}

void tst_AgreementPage::textMode_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("textPath");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("tried");

    // {locale} takes the locale code. The fr_FR text is tried first, then en_US as the fallback.
    // Both are logged relative to "./".
    QTest::newRow("own locale missing, English shown")
        << "fr_FR"
        << "license_{locale}.htm" << QStringList { "cwd/license_en_US.htm" } << "English"
        << QStringList { "./license_fr_FR.htm", "./license_en_US.htm" };
    QTest::newRow("own locale") << "fr_FR"
                                << "license_{locale}.htm"
                                << QStringList { "cwd/license_fr_FR.htm", "cwd/license_en_US.htm" }
                                << "Français" << QStringList { "./license_fr_FR.htm" };
    // "./../outside.htm" is tried but refused even though "outside.htm" exists one level above
    // "cwd"; the en_US fallback is shown.
    QTest::newRow("locale code leaving the directory refused")
        << "../outside"
        << "{locale}.htm" << QStringList { "outside.htm", "cwd/en_US.htm" } << "English"
        << QStringList { "./../outside.htm", "./en_US.htm" };
    // With no file at all prepare returns false.
    QTest::newRow("nothing to load")
        << "fr_FR"
        << "license_{locale}.htm" << QStringList() << QString()
        << QStringList { "./license_fr_FR.htm", "./license_en_US.htm" };
}

void tst_AgreementPage::textMode()
{
    QFETCH(QString, locale);
    QFETCH(QString, textPath);
    QFETCH(QStringList, files);
    QFETCH(QString, shown);
    QFETCH(QStringList, tried);

    for (const QString &file : files) {
        // Files named for en_US get the English text; the others get the text the rows expect as
        // "Français".
        const bool english = file.contains(QLatin1String("en_US"));
        writeFile(file,
            english ? "<p>English</p>"
                    : "<p>Fran\xc3\xa7"
                      "ais</p>");
    }
    ulkSetLocaleCode(locale);
    QVERIFY(start(agreement(QStringLiteral("noscroll=\"1\""), textPath)));
    // Captured after start, so only prepare's lines are seen.
    const LogCapture log;
    TStpAgreementPage *page = preparedPage(!shown.isNull());
    QVERIFY(page);

    QStringList lines = log.lines().filter(QStringLiteral("Trying to load"));
    for (QString &line : lines)
        line.remove(QStringLiteral("Trying to load agreement text from "));
    QCOMPARE(lines, tried);
    // The last line reports prepare's result as 1 or 0.
    QCOMPARE(log.lines().last(),
        QStringLiteral("AgreementPage prepare returning %1").arg(shown.isNull() ? 0 : 1));
    if (shown.isNull()) {
        // A skipped agreement leaves a request for the component page as the next step.
        QCOMPARE(m_fixture->action()->pendingRequests().first()->pages,
            QStringList { "StpComponentPage" });
        return;
    }
    QVERIFY(m_fixture->build(page));
    QCOMPARE(view()->toPlainText(), shown);
    // The text can be read but not edited.
    QVERIFY(view()->isReadOnly());
    // Pictures named in the text are found beside it.
    QCOMPARE(view()->document()->baseUrl(), QUrl::fromLocalFile(QDir::currentPath() + "/"));
}

void tst_AgreementPage::labelsFromTheDescription()
{
    writeFile(QStringLiteral("cwd/license.htm"), "<p>Terms</p>");
    // {product} in text_agree is replaced by the product element, here "Foo".
    QVERIFY(start(QStringLiteral("<setup><product>Foo</product><agreement noscroll=\"1\">"
                                 "<path>license.htm</path><text_agree>I take {product}</text_agree>"
                                 "<text_reject>I leave it</text_reject></agreement></setup>")));
    TStpAgreementPage *page = preparedPage(true);
    QVERIFY(page);
    QVERIFY(m_fixture->build(page));

    QCOMPARE(button(0)->text(), QString("I take Foo"));
    QCOMPARE(button(1)->text(), QString("I leave it"));
    const auto *heading = m_fixture->frame().findChild<QLabel *>(QStringLiteral("fpHead"));
    // With noscroll set, the heading carries no request to scroll.
    QCOMPARE(heading->text(),
        QString("In order to continue, setup requires that you indicate your agreement to the "
                "following terms and conditions"));
}

void tst_AgreementPage::indexMode_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QByteArray>("indexFile");
    QTest::addColumn<bool>("builtInText");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("country");

    // de_AT appears in DE's ISO list, so LANG="de_AT.UTF-8" selects Deutschland.
    QTest::newRow("second locale of an entry")
        << QByteArray("de_AT.UTF-8") << countryIndex << true << "Deutsch"
        << "Deutschland";
    // The same index as UTF-16 behind a byte-order mark must parse the same way.
    QTest::newRow("index in UTF-16")
        << QByteArray("de_AT.UTF-8") << utf16WithMark(countryIndex) << true << "Deutsch"
        << "Deutschland";
    // With no matching entry, the built-in text is shown and the combo selects United States.
    QTest::newRow("locale without an entry")
        << QByteArray("ja_JP.UTF-8") << countryIndex << true << "Canadian"
        << "United States";
    QTest::newRow("no locale") << QByteArray() << countryIndex << true << "Canadian"
                               << "United States";
    // Without the built-in entry's text the index's first entry is shown.
    QTest::newRow("C locale, no built-in text")
        << QByteArray("C.UTF-8") << countryIndex << false << "Deutsch"
        << "Deutschland";
    QTest::newRow("no locale, no built-in text")
        << QByteArray() << countryIndex << false << "Deutsch"
        << "Deutschland";
}

void tst_AgreementPage::indexMode()
{
    QFETCH(QByteArray, lang);
    QFETCH(QByteArray, indexFile);
    QFETCH(bool, builtInText);
    QFETCH(QString, shown);
    QFETCH(QString, country);

    // An empty row unsets LANG instead of setting it empty.
    if (lang.isEmpty())
        m_environment->unset("LANG");
    else
        m_environment->set("LANG", lang);
    const PackedArchive archive = agreements(indexFile, builtInText);
    QVERIFY(start(indexedAgreement, &archive));
    TStpAgreementPage *page = preparedPage(true);
    QVERIFY(page);
    // The work directory stays after prepare, but the unpacked index and texts are already gone.
    QVERIFY(QDir(work()).exists());
    QVERIFY(!QFile::exists(work() + QStringLiteral("/EULA/index.ini")));
    QVERIFY(!QFile::exists(work() + QStringLiteral("/EULA/DE.htm")));

    QVERIFY(m_fixture->build(page));
    QCOMPARE(view()->toPlainText(), shown);
    const auto *combo = m_fixture->frame().findChild<QComboBox *>();
    QCOMPARE(combo->currentText(), country);
    QCOMPARE(m_fixture->frame().findChild<QLabel *>(QStringLiteral("fpCountryLabel"))->text(),
        QString("Country or Region: "));
    // No heading label is built in index mode.
    QVERIFY(!m_fixture->frame().findChild<QLabel *>(QStringLiteral("fpHead")));
}

void tst_AgreementPage::countryChoiceAfterTheFilesAreGone()
{
    // The texts are gone once prepare returns, so every country switch below must use what prepare
    // read.
    m_environment->set("LANG", "en_US.UTF-8");
    const PackedArchive archive = agreements(countryIndex);
    QVERIFY(start(indexedAgreement, &archive));
    TStpAgreementPage *page = preparedPage(true);
    QVERIFY(page);
    QVERIFY(m_fixture->build(page));
    auto *combo = m_fixture->frame().findChild<QComboBox *>();
    QStringList items;
    for (int item = 0; item < combo->count(); ++item)
        items.append(combo->itemText(item));
    QCOMPARE(items,
        QStringList(
            { "Deutschland", "France", "United States", "Österreich", "Österreich", "Outside" }));
    QSignalSpy next(page, &TUlkPluginPage::enableNext);
    // noscroll is set, so one click accepts, and the acceptance carries over to later countries.
    button(0)->click();
    QCOMPARE(next.takeLast().first().toBool(), true);

    const auto choose = [&](const QString &country) {
        combo->setCurrentIndex(combo->findText(country));
        // setCurrentIndex alone does not emit textActivated, so the test emits it as a user's
        // choice would.
        emit combo->textActivated(country);
    };
    // A text that fails to load puts this message and the tried path into the view.
    const QString failed = "Could not load license agreement from " + work();
    const struct
    {
        const char *country;
        QString shown;
        bool acceptable;
    } choices[] = {
        { "Deutschland", "Deutsch", true },
        { "France", failed + "/EULA/FR.htm", false },
        { "Österreich", "Erste", true },
        { "Outside", failed + "/EULA/../outside.htm", false },
        { "United States", "American", true },
    };
    for (const auto &choice : choices) {
        choose(QString::fromUtf8(choice.country));
        QCOMPARE(view()->toPlainText(), choice.shown);
        QCOMPARE(button(0)->isEnabled(), choice.acceptable);
        QCOMPARE(next.takeLast().first().toBool(), choice.acceptable);
    }
}

void tst_AgreementPage::countryChangeLeavesTheTextUnread_data()
{
    QTest::addColumn<bool>("halfWay");

    QTest::newRow("before any scrolling") << false;
    QTest::newRow("scrolled half way") << true;
}

// Only scrolling the shown text to its end makes it acceptable; putting
// another country's text in the view is no scrolling.
void tst_AgreementPage::countryChangeLeavesTheTextUnread()
{
    QFETCH(bool, halfWay);

    m_environment->set("LANG", "en_US.UTF-8");
    // Only US and DE are packed, both long enough to need scrolling, and noscroll is absent.
    PackedArchive archive(path(QStringLiteral("packed")));
    archive.addGroup({ "EULA", "EULA", "" })
        .addFile({ "index", "EULA", "index.ini", countryIndex })
        .addFile({ "us", "EULA", "US.htm", longText("American") })
        .addFile({ "de", "EULA", "DE.htm", longText("Deutsch") });
    QVERIFY(start(agreement(QStringLiteral("location=\"inifile\" group=\"EULA\""),
                      QStringLiteral("EULA/index.ini")),
        &archive));
    TStpAgreementPage *page = preparedPage(true);
    QVERIFY(page);
    QVERIFY(m_fixture->build(page));
    // 300 by 200 keeps the 200-paragraph texts scrollable.
    m_fixture->frame().resize(300, 200);
    QVERIFY(QTest::qWaitForWindowExposed(&m_fixture->frame()));
    QSignalSpy next(page, &TUlkPluginPage::enableNext);
    QVERIFY(page->showing());
    QTest::qWait(50);
    QVERIFY(!button(0)->isEnabled());
    QScrollBar *bar = view()->verticalScrollBar();
    // Half way shows that partial progress on the old text counts for nothing after the switch.
    if (halfWay)
        bar->setValue(bar->maximum() / 2);

    auto *combo = m_fixture->frame().findChild<QComboBox *>();
    combo->setCurrentIndex(combo->findText(QStringLiteral("Deutschland")));
    emit combo->textActivated(combo->currentText());
    QTest::qWait(50);
    QVERIFY(view()->toPlainText().startsWith(QStringLiteral("Deutsch 0")));
    // Both buttons are disabled again for the new text, and Next goes off.
    QVERIFY(!button(0)->isEnabled());
    QVERIFY(!button(1)->isEnabled());
    QCOMPARE(next.takeLast().first().toBool(), false);

    QVERIFY(bar->maximum() > 0);
    // Scrolling the new text to its end re-enables accept.
    bar->setValue(bar->maximum());
    QVERIFY(button(0)->isEnabled());
    button(0)->click();
    QCOMPARE(next.takeLast().first().toBool(), true);
}

void tst_AgreementPage::emptyGroupStaysBelowTheWorkingDirectory()
{
    m_environment->set("LANG", "en_US.UTF-8");
    writeFile(QStringLiteral("cwd/index.ini"), countryIndex);
    writeFile(QStringLiteral("cwd/US.htm"), "<p>Here</p>");
    // No group attribute: the index and its texts are read relative to the working directory.
    QVERIFY(start(agreement(
        QStringLiteral("location=\"inifile\" noscroll=\"1\""), QStringLiteral("index.ini"))));
    const LogCapture log;
    TStpAgreementPage *page = preparedPage(true);
    QVERIFY(page);
    // US.htm is looked for in "./", that is "cwd", and not in any work directory.
    QVERIFY(log.lines().contains("Trying to load agreement text from ./US.htm"));
}

void tst_AgreementPage::descriptionFromThePayload()
{
    ulkSetLocaleCode(QStringLiteral("en_US"));
    PackedArchive archive(path(QStringLiteral("packed")));
    // The payload carries the description itself in group "config", so start passes a null
    // document and describe is skipped.
    archive.addGroup({ "config", "", "" })
        .addGroup({ "EULA", "EULA", "" })
        .addFile({ "setup", "config", "setup.xml",
            agreement(QStringLiteral("group=\"EULA\""), QStringLiteral("EULA/license_{locale}.htm"))
                .toUtf8() })
        .addFile({ "license", "EULA", "license_en_US.htm", "<p>From the payload</p>" });
    QVERIFY(start(QString(), &archive));
    const LogCapture log;

    TStpAgreementPage *page = preparedPage(true);
    QVERIFY(page);
    const QString work = this->work();
    // The work directory lies below "tmp", the tmp_path that init set.
    QCOMPARE(QFileInfo(work).absolutePath(), path(QStringLiteral("tmp")));
    // Read once into a directory of its own, which is gone again.
    const QStringList unpacked = log.lines().filter(QRegularExpression("^unpacked config to "));
    QCOMPARE(unpacked.size(), 1);
    const QString config = unpacked.first().mid(QStringLiteral("unpacked config to ").size());
    // The config directory named in the log has already been removed.
    QVERIFY(!QFileInfo::exists(config));
    const QStringList expected { "setup manager does not have a configuration... Checking Payload",
        "unpacked config to " + config,
        "Successfully loaded configuration from " + config + "/setup.xml",
        "stpinstall work directory: " + work, "Checking whether we need to display an agreement",
        "unpacked group EULA to " + work,
        "Trying to load agreement text from " + work + "/EULA/license_en_US.htm",
        "AgreementPage prepare returning 1" };
    // The search for the base has its own lines, told apart by their start.
    QCOMPARE(log.lines().filter(QRegularExpression("^(?!tmppath findlocation )")), expected);
    // The text file was removed after reading, and the manager keeps no config root.
    QVERIFY(!QFile::exists(work + QStringLiteral("/EULA/license_en_US.htm")));
    QVERIFY(!m_fixture->setupManager()->configRoot());

    QVERIFY(m_fixture->build(page));
    QCOMPARE(view()->toPlainText(), QString("From the payload"));
}

void tst_AgreementPage::textsStayBelowTheGroup_data()
{
    QTest::addColumn<QString>("textPath");
    QTest::addColumn<QByteArray>("groupText");
    QTest::addColumn<QString>("refusal");

    const QByteArray terms = "<p>Terms</p>";
    QTest::newRow("inside the group") << "EULA/license.htm" << terms << QString();
    // Three ".." steps climb out of the group to "outside.htm", so prepare returns 0.
    QTest::newRow("leaving the group with ..")
        << "EULA/../../../outside.htm" << terms << "AgreementPage prepare returning 0";
    // Replaced by the absolute path of the file beside the work directory.
    QTest::newRow("absolute path") << "@OUTSIDE@" << terms << "AgreementPage prepare returning 0";
    QTest::newRow("above the size limit")
        << "EULA/license.htm" << QByteArray(4 * 1024 * 1024 + 1, 'x')
        << "is too large to show: 4194305 bytes";
}

// Only what the payload's group unpacked is shown, whatever the path says.
void tst_AgreementPage::textsStayBelowTheGroup()
{
    QFETCH(QString, textPath);
    QFETCH(QByteArray, groupText);
    QFETCH(QString, refusal);

    // Written at the fixture's root, outside both "cwd" and the work directory, as a target the
    // page must not reach.
    writeFile(QStringLiteral("outside.htm"), "<p>Outside</p>");
    PackedArchive archive(path(QStringLiteral("packed")));
    archive.addGroup({ "EULA", "EULA", "" })
        .addFile({ "license", "EULA", "license.htm", groupText });
    // The absolute path is known only at run time, so the row carries a placeholder.
    textPath.replace(QStringLiteral("@OUTSIDE@"), path(QStringLiteral("outside.htm")));
    QVERIFY(start(agreement(QStringLiteral("group=\"EULA\" noscroll=\"1\""), textPath), &archive));
    const LogCapture log;

    // A refusal row expects prepare to return false.
    TStpAgreementPage *page = preparedPage(refusal.isNull());
    QVERIFY(page);

    if (!refusal.isNull()) {
        // On failure the whole log is printed to show what was logged instead.
        QVERIFY2(!log.lines().filter(refusal).isEmpty(), qPrintable(log.text()));
        return;
    }
    QVERIFY(m_fixture->build(page));
    QCOMPARE(view()->toPlainText(), QString("Terms"));
}

void tst_AgreementPage::linkOutOfTheWorkingDirectoryRefused()
{
    writeFile(QStringLiteral("outside.htm"), "<p>Outside</p>");
    // A link inside "cwd" whose target lies outside it.
    QVERIFY(
        QFile::link(path(QStringLiteral("outside.htm")), path(QStringLiteral("cwd/license.htm"))));
    QVERIFY(start(agreement(QStringLiteral("noscroll=\"1\""), QStringLiteral("license.htm"))));

    // The link's target is outside the working directory, so prepare returns false.
    QVERIFY(preparedPage(false));
}

void tst_AgreementPage::skipped_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("reason");
    // A named agreement that is not shown is an error.
    QTest::addColumn<QStringList>("errors");

    // With neither description nor payload there is no agreement and no error.
    QTest::newRow("no description and no payload")
        << QString() << "Payload could not unpack configuration" << QStringList();
    QTest::newRow("no agreement element")
        << "<setup><product>Foo</product></setup>"
        << "Checking whether we need to display an agreement" << QStringList();
    // A missing index falls back to the built-in text, which is missing too. The error then lists
    // both paths.
    QTest::newRow("index without entries")
        << agreement(QStringLiteral("location=\"inifile\""), QStringLiteral("missing.ini"))
        << "Trying to load agreement text from ./US Canada.htm"
        << QStringList { "ERROR No license agreement could be loaded; files tried: "
                         "./missing.ini, ./US Canada.htm" };
    // The error lists "./missing.htm" twice: it was tried twice.
    QTest::newRow("text that cannot be loaded")
        << agreement(QString(), QStringLiteral("missing.htm"))
        << "Trying to load agreement text from ./missing.htm"
        << QStringList { "ERROR No license agreement could be loaded; files tried: "
                         "./missing.htm, ./missing.htm" };
}

void tst_AgreementPage::skipped()
{
    QFETCH(QString, document);
    QFETCH(QString, reason);
    QFETCH(QStringList, errors);

    // A null document skips describe entirely.
    QVERIFY(start(document));
    const LogCapture log;
    TStpAgreementPage *page = preparedPage(false);
    QVERIFY(page);
    QVERIFY(log.lines().contains(reason));
    QCOMPARE(log.lines().filter(QRegularExpression(QStringLiteral("^ERROR "))), errors);
    QCOMPARE(log.lines().last(), QString("AgreementPage prepare returning 0"));
    // Exactly one request follows, and it names the component page.
    QCOMPARE(m_fixture->action()->pendingRequests().size(), 1);
    QCOMPARE(
        m_fixture->action()->pendingRequests().first()->pages, QStringList { "StpComponentPage" });
}

// Runs the tests under a QApplication with a settings store of their own.
ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_AgreementPage, QApplication)
#include "tst_agreementpage.moc"
