/*
 * Tests TStpUnpackPage on an InstallFixture. Each test packs a description, and sometimes files,
 * into a payload, points tmp_path at a fixture directory and either calls unpack on a page built
 * into a frame or enters the task. The checks cover the work directory's contents, whether the
 * setup manager took the unpacked description, the translations, the page's signals and its
 * failure text.
 */
#include "../foundation/logcapture.h"
#include "../foundation/privatesettings.h"
#include "../payload/filetree.h"
#include "installfixture.h"
#include "stphandler.h"
#include "stpunpackpage.h"
#include "ulkframe.h"
#include "ulklocale.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// Two components, so a handler count of 2 shows that the manager read this unpacked description.
const QByteArray twoComponents = "<setup><product>Packed</product>"
                                 "<component name=\"a\"/><component name=\"b\"/></setup>";

} // namespace

class tst_UnpackPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsTheUnpackedDescription();
    void leavesAConfiguredManagerAlone();
    void loadsMissingTranslations();
    void failureStaysWithItsMessage();
    void backAfterFailureChoosesAnotherDirectory();

private:
    struct Unpacking
    {
        TStpUnpackPage *page;
        TUlkFrame *frame;
    };
    static Unpacking builtPage(InstallFixture &fixture);
};

void tst_UnpackPage::initTestCase()
{
    // Registered once, so the manager can make handlers for the components in twoComponents.
    stpRegisterDefaultHandler();
}

tst_UnpackPage::Unpacking tst_UnpackPage::builtPage(InstallFixture &fixture)
{
    auto *page = fixture.page<TStpUnpackPage>("StpUnpackPage");
    // The frame is a child of the fixture's widget; build fills it, including the fpHead label
    // that failureStaysWithItsMessage reads.
    auto *frame = new TUlkFrame(&fixture.widget(), page);
    page->build(frame);
    return { page, frame };
}

void tst_UnpackPage::readsTheUnpackedDescription()
{
    InstallFixture fixture;
    // The payload carries data/file.txt holding "content", which must appear under the work
    // directory after unpacking.
    fixture.makePlugin(fixture.pack(twoComponents, { { "data/file.txt", "", "", "content" } }));
    ulkSetGlobalString("tmp_path", fixture.path("tmp"), false);
    const Unpacking unpacking = builtPage(fixture);
    QSignalSpy moved(unpacking.page, &TUlkPluginPage::moveNext);
    const LogCapture log;

    unpacking.page->unpack();

    const QString work = fixture.action()->workDirectory();
    QCOMPARE(readFile(work + "/data/file.txt"), QByteArray("content"));
    QVERIFY(log.lines().contains("asking payload to unpack to: " + work));
    QVERIFY(fixture.action()->isUnpacked());
    TStpManager *manager = fixture.setupManager();
    QVERIFY(manager->isConfigured());
    // The manager is rooted at the work directory the payload unpacked into, and moveNext fires
    // exactly once.
    QCOMPARE(manager->rootPath(), work);
    QCOMPARE(manager->handlerCount(), 2);
    QCOMPARE(moved.count(), 1);
}

void tst_UnpackPage::leavesAConfiguredManagerAlone()
{
    InstallFixture fixture;
    // A setup.xml in the current directory configures the manager before unpacking. The test
    // expects it to stay in force even though the payload's own setup.xml still lands in the work
    // directory.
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
    // The locale is set before the plugin is made and cleared after unpack.
    ulkSetLocaleCode("de_DE");
    // Only the catalogue for "second" is in the payload, under l10n, so "first" and "third" cannot
    // load.
    fixture.makePlugin(fixture.pack("<setup/>",
        { { "second.de_DE.qm", "", "l10n/second.de_DE.qm", readFile(ULK_TRANSLATION_FIXTURE) } }));
    ulkSetGlobalString("tmp_path", fixture.path("tmp"), false);
    fixture.setupManager()->setTranslationList({ "first", "second", "third" });
    const Unpacking unpacking = builtPage(fixture);

    unpacking.page->unpack();
    ulkSetLocaleCode(QString());

    QCOMPARE(fixture.setupManager()->translationList(), QStringList({ "first", "third" }));
    // The loaded catalogue now translates the page's own text.
    QCOMPARE(QCoreApplication::translate("TStpUnpackPage", "Unpacking software"),
        QString("Software wird entpackt"));
}

// A half-done unpack is never installed: the page keeps Next off and says
// where it failed.
void tst_UnpackPage::failureStaysWithItsMessage()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack(twoComponents));
    // A regular file named "file" means "file/below" can never be created, so unpacking there must
    // fail.
    QVERIFY(QFile(fixture.path("file")).open(QIODevice::WriteOnly));
    const QString base = fixture.path("file/below");
    ulkSetGlobalString("tmp_path", base, false);
    const Unpacking unpacking = builtPage(fixture);
    QSignalSpy moved(unpacking.page, &TUlkPluginPage::moveNext);
    QSignalSpy next(unpacking.page, &TUlkPluginPage::enableNext);

    unpacking.page->unpack();

    QCOMPARE(moved.count(), 0);
    // Next is switched off exactly once, and moveNext never fires.
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.first().first().toBool(), false);
    QCOMPARE(unpacking.frame->findChild<QLabel *>("fpHead")->text(),
        "There was an error unpacking the setup files to " + base
            + ". Please verify that that path exists and is writable. You can click 'Back' to "
              "specify a new path and try again.");
    // A failed unpack leaves the manager unconfigured and the task not unpacked.
    QVERIFY(!fixture.setupManager()->isConfigured());
    QVERIFY(!fixture.action()->isUnpacked());
}

// The payload is cut short after it was opened, so its files cannot be read.
void tst_UnpackPage::backAfterFailureChoosesAnotherDirectory()
{
    InstallFixture fixture;
    const QString payload
        = fixture.pack(twoComponents, { { "big.bin", "", "", QByteArray(4096, 'x') } });
    fixture.makePlugin(payload);
    // The payload is truncated to 100 bytes after the plugin took it, so the 4096-byte file inside
    // cannot be read.
    QVERIFY(QFile::resize(payload, 100));
    const LogCapture log;
    fixture.enter();
    QCOMPARE(fixture.currentPage(), QString("StpUnpackPage"));
    // Entering runs the unpack while events are processed, so the check polls until the error
    // shows in the log.
    QTRY_VERIFY(log.text().contains("ERROR Unpacking to "));
    QVERIFY(!fixture.action()->isUnpacked());

    fixture.widget().back();

    // After the failure, Back leads to the page where another temporary path is chosen.
    QCOMPARE(fixture.currentPage(), QString("StpTmpPathPage"));
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_UnpackPage, QApplication)
#include "tst_unpackpage.moc"
