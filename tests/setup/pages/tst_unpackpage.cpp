/*
 * Tests for the unpack page of Setup. Most cases build a fixture holding a packed payload, point
 * the global tmp_path at a directory, build the page into a frame and call unpack directly. They
 * then check the files written, the log lines, the setup manager's state and the navigation
 * signals the page sends. Failures show in the frame's fpHead label and leave a standing failure
 * that a later successful unpack clears. The last cases check that the payload opened at the start
 * is the one unpacked, and that a work directory swapped for a link is neither written through nor
 * emptied.
 */
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "../../payload/filetree.h"
#include "installfixture.h"
#include "stphandler.h"
#include "stprunoutcome.h"
#include "stpunpackpage.h"
#include "ulkframe.h"
#include "ulklocale.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// A description with two component elements; a manager configured from it reports a handler count
// of 2, as the successful cases check.
const QByteArray twoComponents = "<setup><product>Packed</product>"
                                 "<component name=\"a\"/><component name=\"b\"/></setup>";

} // namespace

class tst_UnpackPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsTheUnpackedDescription();
    void payloadsDescriptionDecidesTheOutcome_data();
    void payloadsDescriptionDecidesTheOutcome();
    void leavesAConfiguredManagerAlone();
    void loadsMissingTranslations();
    void failureStaysWithItsMessage();
    void failureIsTheOutcomeUntilMended();
    void backAfterFailureChoosesAnotherDirectory();
    void unpacksTheProgramItOpened();
    void workDirectorySwappedForALink();

private:
    // The page and the frame it was built into; the frame is where the fpHead heading label is
    // looked up.
    struct Unpacking
    {
        TStpUnpackPage *page;
        TUlkFrame *frame;
    };
    static Unpacking builtPage(InstallFixture &fixture);
};

void tst_UnpackPage::initTestCase()
{
    // Registers the default handler once, before any test slot runs.
    stpRegisterDefaultHandler();
}

// Takes the unpack page from the fixture by its name and builds it into a new frame over the
// fixture's widget; every direct call to unpack here goes through this.
tst_UnpackPage::Unpacking tst_UnpackPage::builtPage(InstallFixture &fixture)
{
    auto *page = fixture.page<TStpUnpackPage>("StpUnpackPage");
    auto *frame = new TUlkFrame(&fixture.widget(), page);
    page->build(frame);
    return { page, frame };
}

void tst_UnpackPage::readsTheUnpackedDescription()
{
    InstallFixture fixture;
    // One data file beside the description, so both the unpacked tree and the handler count can be
    // checked.
    fixture.makePlugin(fixture.pack(twoComponents, { { "data/file.txt", "", "", "content" } }));
    // tmp_path decides where the payload is unpacked, so each test sets it before unpack runs.
    ulkSetGlobalString("tmp_path", fixture.path("tmp"), false);
    const Unpacking unpacking = builtPage(fixture);
    QSignalSpy moved(unpacking.page, &TUlkPluginPage::moveNext);
    // Captures log lines from here on, so only the unpack's own messages are searched.
    const LogCapture log;

    unpacking.page->unpack();

    const QString work = fixture.action()->workDirectory();
    QCOMPARE(readFile(work + "/data/file.txt"), QByteArray("content"));
    QVERIFY(log.lines().contains("asking payload to unpack to: " + work));
    QVERIFY(fixture.action()->isUnpacked());
    TStpManager *manager = fixture.setupManager();
    QVERIFY(manager->isConfigured());
    QCOMPARE(manager->rootPath(), work);
    QCOMPARE(manager->handlerCount(), 2);
    // A successful unpack moves on to the next page exactly once.
    QCOMPARE(moved.count(), 1);
}

void tst_UnpackPage::payloadsDescriptionDecidesTheOutcome_data()
{
    // Mode of the packed setup.xml, none when the payload has none.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("description");
    // Why nothing can be installed, {file} standing for the unpacked
    // setup.xml; empty when the page moves on.
    QTest::addColumn<QString>("fault");

    // Mode 0664 still configures the manager: the unpacked files are used whoever may write to
    // them.
    QTest::newRow("writable by its group") << 0664 << twoComponents << QString();
    // Mode 0 keeps setup.xml out of the archive altogether, rather than packing it with no
    // permissions.
    QTest::newRow("missing") << 0 << QByteArray() << "{file} is missing";
    // Dropping the last character leaves the closing tag without its '>', so the XML cannot be
    // parsed.
    QTest::newRow("not well formed")
        << 0644 << twoComponents.chopped(1) << "{file} is not well formed";
    // Well-formed XML whose top element is not setup is refused as well.
    QTest::newRow("another top-level element")
        << 0644 << QByteArray("<install/>") << "{file} has no \"setup\" element";
}

// The unpacked files are the payload's own, whoever may write to them; when
// they give no usable description, nothing can be installed and the page
// leaves only Close.
void tst_UnpackPage::payloadsDescriptionDecidesTheOutcome()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, description);
    QFETCH(QString, fault);

    InstallFixture fixture;
    PackedArchive archive(fixture.path("packing"));
    archive.addGroup({ "config", "", "", 0 });
    if (mode != 0)
        archive.addFile({ "setup.xml", "config", "", description, mode_t(mode) });
    // readme.txt is packed in every row, so even the missing row has a payload to unpack.
    archive.addFile({ "readme.txt", "", "", "read me" });
    fixture.makePlugin(&archive);
    ulkSetGlobalString("tmp_path", fixture.path("tmp"), false);
    const Unpacking unpacking = builtPage(fixture);
    QSignalSpy moved(unpacking.page, &TUlkPluginPage::moveNext);
    QSignalSpy next(unpacking.page, &TUlkPluginPage::enableNext);
    QSignalSpy back(unpacking.page, &TUlkPluginPage::enableBack);
    const LogCapture log;

    unpacking.page->unpack();

    const QString file = fixture.action()->workDirectory() + "/setup.xml";
    // Each check follows from whether a fault is expected: configured, moved once and Next on, or
    // unconfigured, not moved, Next off and a standing failure.
    QCOMPARE(fixture.setupManager()->isConfigured(), fault.isEmpty());
    QCOMPARE(moved.count(), fault.isEmpty() ? 1 : 0);
    QCOMPARE(next.last().first().toBool(), fault.isEmpty());
    QCOMPARE(stpFailureStands(), !fault.isEmpty());
    if (fault.isEmpty()) {
        QCOMPARE(fixture.setupManager()->handlerCount(), 2);
        return;
    }
    // {file} becomes the full path of the unpacked setup.xml, as both the heading and the log
    // spell it.
    fault.replace("{file}", file);
    // Back is off as well, leaving only Close.
    QCOMPARE(back.last().first().toBool(), false);
    QCOMPARE(unpacking.frame->findChild<QLabel *>("fpHead")->text(),
        "The setup files hold no installation description that Setup can use: " + fault
            + ". Nothing can be installed; click 'Close' to leave Setup.");
    QVERIFY2(log.lines().contains(
                 "ERROR The payload holds no usable installation description: " + fault),
        qPrintable(log.text()));
}

// A setup.xml in the fixture's cwd directory configures the manager before the page is built; the
// unpack still writes the payload's setup.xml, but the manager keeps the local root path, the
// product "Local" and zero handlers.
void tst_UnpackPage::leavesAConfiguredManagerAlone()
{
    InstallFixture fixture;
    QVERIFY(writeFile(fixture.path("cwd/setup.xml"), "<setup><product>Local</product></setup>"));
    fixture.makePlugin(fixture.pack(twoComponents));
    ulkSetGlobalString("tmp_path", fixture.path("tmp"), false);
    const QString rootPath = fixture.setupManager()->rootPath();
    const Unpacking unpacking = builtPage(fixture);

    unpacking.page->unpack();

    QVERIFY(QFileInfo::exists(fixture.action()->workDirectory() + "/setup.xml"));
    QCOMPARE(fixture.setupManager()->rootPath(), rootPath);
    QCOMPARE(fixture.setupManager()->stringValue("product"), QString("Local"));
    QCOMPARE(fixture.setupManager()->handlerCount(), 0);
}

// Names that loaded are not tried again; the others stay in their order.
void tst_UnpackPage::loadsMissingTranslations()
{
    InstallFixture fixture;
    // The locale is set first, so the de_DE file packed under l10n is the translation looked for;
    // only "second" has one.
    ulkSetLocaleCode("de_DE");
    fixture.makePlugin(fixture.pack("<setup/>",
        { { "second.de_DE.qm", "", "l10n/second.de_DE.qm", readFile(ULK_TRANSLATION_FIXTURE) } }));
    ulkSetGlobalString("tmp_path", fixture.path("tmp"), false);
    // first and third have no file in the payload, so they stay in the list, in their order, after
    // the unpack.
    fixture.setupManager()->setTranslationList({ "first", "second", "third" });
    const Unpacking unpacking = builtPage(fixture);

    unpacking.page->unpack();
    // The locale is cleared once the unpack is done, yet the translation loaded stays in use, as
    // the German string below shows.
    ulkSetLocaleCode(QString());

    QCOMPARE(fixture.setupManager()->translationList(), QStringList({ "first", "third" }));
    QCOMPARE(QCoreApplication::translate("TStpUnpackPage", "Unpacking software"),
        QString("Software wird entpackt"));
}

// A half-done unpack is never installed: the page keeps Next off and says
// where it failed.
void tst_UnpackPage::failureStaysWithItsMessage()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack(twoComponents));
    // An empty regular file named file means no directory can be made at file/below, so the unpack
    // fails.
    QVERIFY(QFile(fixture.path("file")).open(QIODevice::WriteOnly));
    const QString base = fixture.path("file/below");
    ulkSetGlobalString("tmp_path", base, false);
    const Unpacking unpacking = builtPage(fixture);
    QSignalSpy moved(unpacking.page, &TUlkPluginPage::moveNext);
    QSignalSpy next(unpacking.page, &TUlkPluginPage::enableNext);

    unpacking.page->unpack();

    QCOMPARE(moved.count(), 0);
    // Next is sent just once, switched off, and the page never moves on.
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.first().first().toBool(), false);
    QCOMPARE(unpacking.frame->findChild<QLabel *>("fpHead")->text(),
        "There was an error unpacking the setup files to " + base
            + ". Please verify that that path exists and is writable. You can click 'Back' to "
              "specify a new path and try again.");
    QVERIFY(!fixture.setupManager()->isConfigured());
    QVERIFY(!fixture.action()->isUnpacked());
}

// Closed now, the run has failed; unpacked at a second try, it has not.
void tst_UnpackPage::failureIsTheOutcomeUntilMended()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack(twoComponents));
    QVERIFY(QFile(fixture.path("file")).open(QIODevice::WriteOnly));
    const Unpacking unpacking = builtPage(fixture);
    // tmp_path is set only after the page is built; the second unpack below succeeds with a new
    // value, so unpack reads it each time it runs.
    ulkSetGlobalString("tmp_path", fixture.path("file/below"), false);
    unpacking.page->unpack();
    QVERIFY(stpFailureStands());

    // A writable tmp_path on the same page lifts the standing failure.
    ulkSetGlobalString("tmp_path", fixture.path("tmp"), false);
    unpacking.page->unpack();

    QVERIFY(fixture.action()->isUnpacked());
    QVERIFY(!stpFailureStands());
}

// The payload is cut short after it was opened, so its files cannot be read.
// Until the unpack has ended, Next and Back are off.
void tst_UnpackPage::backAfterFailureChoosesAnotherDirectory()
{
    InstallFixture fixture;
    const QString payload
        = fixture.pack(twoComponents, { { "big.bin", "", "", QByteArray(4096, 'x') } });
    fixture.makePlugin(payload);
    // Cut to 100 bytes after makePlugin has opened it, so the 4096-byte big.bin cannot be read in
    // full.
    QVERIFY(QFile::resize(payload, 100));
    bool nextOn = true;
    bool backOn = true;
    // Both flags start true and follow the widget's signals, so the checks show the states the
    // wizard itself was given.
    QObject::connect(&fixture.widget(), &TUlkPluginWidget::enableNext,
        [&nextOn](bool enable) { nextOn = enable; });
    QObject::connect(&fixture.widget(), &TUlkPluginWidget::enableBack,
        [&backOn](bool enable) { backOn = enable; });
    const LogCapture log;
    // No unpack line is logged yet when enter returns, so the unpack runs later; QTRY_VERIFY waits
    // for its error.
    fixture.enter();
    QCOMPARE(fixture.currentPage(), QString("StpUnpackPage"));
    QVERIFY(!log.text().contains("asking payload to unpack"));
    QVERIFY(!nextOn);
    QVERIFY(!backOn);
    QTRY_VERIFY(log.text().contains("ERROR Unpacking to "));
    QVERIFY(!fixture.action()->isUnpacked());
    QVERIFY(!nextOn);
    QVERIFY(backOn);

    // Going back from the failed unpack returns to the page where tmp_path is chosen.
    fixture.widget().back();

    QCOMPARE(fixture.currentPage(), QString("StpTmpPathPage"));
}

// Another file put at the payload's path after the start, with its data at
// the same places, is not what is unpacked.
void tst_UnpackPage::unpacksTheProgramItOpened()
{
    InstallFixture fixture;
    const QString payload
        = fixture.pack(twoComponents, { { "data/file.txt", "", "", "original" } });
    fixture.makePlugin(payload);
    // The started payload is moved away, and a new pack with other content is made at the very
    // same path.
    QVERIFY(QFile::rename(payload, fixture.path("started.bin")));
    QCOMPARE(fixture.pack(twoComponents, { { "data/file.txt", "", "", "replaced" } }), payload);
    ulkSetGlobalString("tmp_path", fixture.path("tmp"), false);
    const Unpacking unpacking = builtPage(fixture);

    unpacking.page->unpack();

    QCOMPARE(
        readFile(fixture.action()->workDirectory() + "/data/file.txt"), QByteArray("original"));
}

// Once the work directory is made (as the agreement page does), it is renamed
// away and a link to a directory of root's takes its name: the unpack goes
// to the directory made, and the removal at the end empties that one and
// leaves the link and what it leads to alone.
void tst_UnpackPage::workDirectorySwappedForALink()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack(twoComponents, { { "data/file.txt", "", "", "unpacked" } }));
    ulkSetGlobalString("tmp_path", fixture.path("tmp"), false);
    // The work directory already exists once it is read here, since the rename below needs it.
    const QString work = fixture.action()->workDirectory();
    const QString victim = fixture.path("victim");
    QVERIFY(writeFile(victim + "/data/file.txt", "root's"));
    QVERIFY(writeFile(victim + "/other.txt", "root's too"));
    const QString moved = fixture.path("moved");
    QVERIFY(QFile::rename(work, moved));
    // work now names a link to victim, whose two files must keep their content.
    QVERIFY(QFile::link(victim, work));
    const Unpacking unpacking = builtPage(fixture);
    const LogCapture log;

    unpacking.page->unpack();

    QCOMPARE(readFile(moved + "/data/file.txt"), QByteArray("unpacked"));
    QCOMPARE(readFile(victim + "/data/file.txt"), QByteArray("root's"));
    // Removal empties moved, the directory made, and leaves the link and victim's files as they
    // were.
    fixture.action()->removeUnpacked();
    QCOMPARE(readFile(victim + "/data/file.txt"), QByteArray("root's"));
    QCOMPARE(readFile(victim + "/other.txt"), QByteArray("root's too"));
    QVERIFY(QFileInfo(work).isSymLink());
    QVERIFY(QDir(moved).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QVERIFY2(log.text().contains("ERROR The work directory " + work
                 + " no longer leads to the directory made; it is left alone"),
        qPrintable(log.text()));
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_UnpackPage, QApplication)
#include "tst_unpackpage.moc"
