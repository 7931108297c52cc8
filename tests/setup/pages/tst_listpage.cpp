/*
 * Tests the install task's list page, which runs each component's handler and then shows the
 * outcome: item pictures, heading, message text, button captions and whether the wizard moves on.
 * Most tests write a setup.xml description in the fixture's cwd and then call run(). run() makes
 * the plugin, enters the wizard, waits until button 3 gets a caption, and then reads the page's
 * widgets into a Run record. Components use the scripted handler, and the child tags in the
 * description make them succeed, fail, cancel, warn, print lines or be skipped. Other tests check
 * the statistics file, the removal of unpacked files and the ending of processes an installer left
 * running.
 */
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "../../payload/filetree.h"
#include "frmkivrelwiz.h"
#include "installfixture.h"
#include "rootonly.h"
#include "scriptedhandler.h"
#include "stpimages.h"
#include "stpinstexehandler.h"
#include "stpinstrpmhandler.h"
#include "stplistpage.h"
#include "stprunend.h"
#include "stprunoutcome.h"
#include "ulkframe.h"
#include "ulkfreediskspacemonitor.h"
#include "ulkfreediskspacemonitorcollection.h"
#include "ulkpixmap.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

namespace {

// Wraps component XML in a setup document for product Tool; topLevel goes before the components
// and carries settings such as display_status or version.
QByteArray description(const QByteArray &components, const QByteArray &topLevel = QByteArray())
{
    return "<setup><product>Tool</product>" + topLevel + components + "</setup>";
}

// One component run by the scripted handler, with its display name the same as its name; children
// are passed through as the handler's instructions, such as <succeeds/>.
QByteArray scripted(const char *name, const QByteArray &children = QByteArray())
{
    return QByteArray("<component name=\"") + name + "\"><handler>scripted</handler><display_name>"
        + name + "</display_name>" + children + "</component>";
}

// The picture an item shows, by its name in the setup collection.
QString pictureOf(const QTreeWidgetItem *item)
{
    // Compares pixel images at 32x32 in Disabled mode. The first of the five setup pictures that
    // matches wins; if none matches, a null string is returned, so a list comparison fails with a
    // visible empty entry.
    const QImage shown = item->icon(0).pixmap(32, 32, QIcon::Disabled).toImage();
    for (const char *name : { "setup_uninstalled.png", "setup_installing.png", "setup_pending.png",
             "setup_ok.png", "setup_fail.png" }) {
        if (ulkLoadPixmap(QLatin1String(name)).toImage() == shown)
            return QLatin1String(name);
    }
    return QString();
}

// What the page's message reads each time it is painted under the wait
// cursor with its first line in view.
class WaitingTexts : public QObject
{
public:
    QStringList painted;

    // Only records and never consumes: returning false lets every event go on to the label. The
    // label counts as in view when its top-left point (0,0) lies in its visible region.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        const auto *label = qobject_cast<QLabel *>(watched);
        if (event->type() == QEvent::Paint && label
            && label->objectName() == QLatin1String("methodMsg") && cursor
            && cursor->shape() == Qt::WaitCursor && label->visibleRegion().contains(QPoint()))
            painted.append(label->text());
        return false;
    }
};

} // namespace

// Each slot builds its own fixture, so widgets, files and spies never carry from one test to the
// next.
class tst_ListPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void outcome_data();
    void outcome();
    void rebootLeadsOn();
    void messagesListedAndLogged();
    void refusedComponentSaysWhy();
    void longOutputKeepsTheWindowOnScreen_data();
    void longOutputKeepsTheWindowOnScreen();
    void unpackedFilesGoWhileThePageShows();
    void waitsForWhatIsLeftRunningInView();
    void statisticsFile();
    void statisticsPathRefused_data();
    void statisticsPathRefused();

private:
    // A description beside the program's working directory and the run of
    // the list page, the task's only page without a payload.
    struct Run
    {
        QStringList items;
        QStringList pictures;
        QString heading;
        QString message;
        QStringList captions;
        // True when the wizard neither moved on nor shut down and still shows the list page.
        bool stayed;
        // What the page itself reports; false when a reboot page follows.
        bool lastPage;
    };
    // Drives one whole list-page run; with reboot set, the manager needs a reboot before the page
    // is entered.
    static Run run(InstallFixture &fixture, const QByteArray &setup, bool reboot = false);
};

void tst_ListPage::initTestCase()
{
    qInitImages_plugins_setup();
    stpRegisterDefaultHandler();
    // Components name their handler by string: scripted maps to newScriptedHandler, and the exe
    // and rpm registrations provide instexe and instrpm for the tests below.
    stpRegisterHandlerFactory("scripted", newScriptedHandler);
    stpRegisterExeHandler();
    stpRegisterRpmHandler();
}

// Each test is a program's run of its own.
void tst_ListPage::init()
{
    // init runs before every test function and every data row, so the run-end state, which
    // stpRunIsEnding reports, starts afresh each time.
    stpResetRunEnd();
}

tst_ListPage::Run tst_ListPage::run(InstallFixture &fixture, const QByteArray &setup, bool reboot)
{
    // makePlugin is given no payload file here, so the description beside the working directory is
    // the one read.
    writeFile(fixture.path("cwd/setup.xml"), setup);
    fixture.makePlugin();
    if (reboot)
        QMetaObject::invokeMethod(fixture.setupManager(), "setNeedReboot");
    // The spies are set up before enter() so that no signal of the run is missed.
    QSignalSpy captions(&fixture.widget(), &TUlkPluginWidget::buttonCaption);
    QSignalSpy next(&fixture.widget(), &TUlkPluginWidget::enableNext);
    QSignalSpy shutdown(&fixture.widget(), &TUlkPluginWidget::shutdown);
    auto *page = fixture.page<TStpListPage>("StpListPage");
    QSignalSpy moved(page, &TUlkPluginPage::moveNext);
    fixture.enter();
    // QTRY_VERIFY returns from the function it is in when it fails; the lambda keeps run() able to
    // return a Run. It waits for a caption on button 3, the one that reads Done or Next >.
    [&] { QTRY_VERIFY(!captions.isEmpty() && captions.last().first().toInt() == 3); }();

    Run result;
    const TUlkFrame *frame = page->frame();
    const auto *list = frame->findChild<QTreeWidget *>("handlerlist");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        result.items.append(list->topLevelItem(i)->text(0));
        result.pictures.append(pictureOf(list->topLevelItem(i)));
    }
    result.heading = frame->findChild<QLabel *>("fpHead")->text();
    result.message = frame->findChild<QLabel *>("methodMsg")->text();
    // Each caption signal carries the button index and its text, flattened here to strings such as
    // "1 Cancel".
    for (const QList<QVariant> &caption : std::as_const(captions))
        result.captions.append(caption.at(0).toString() + ' ' + caption.at(1).toString());
    result.stayed = moved.isEmpty() && shutdown.isEmpty()
        && fixture.currentPage() == QLatin1String("StpListPage");
    result.lastPage = page->isLastPage();
    // Next waits for the end of the run.
    if (!next.isEmpty())
        [&] { QCOMPARE(next.last().first().toBool(), true); }();
    return result;
}

void tst_ListPage::outcome_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QString>("ended");

    // ended is the part of the log line that follows "The installation run ended: ".
    const QString finished = "Tool Setup has finished installing the following software.";
    const QString notAll = "Tool Setup could not install all of the following software.";
    const QString ok = "setup_ok.png";
    const QString failed = "setup_fail.png";
    const QString installedCode = "installed, exit code 0";
    const QString failedCode = "failed, exit code 2";
    // stays is whether the page is left showing the outcome rather than the wizard moving on; a
    // failure or display_status always keeps it.
    QTest::newRow("installed") << description(scripted("a", "<succeeds/>")) << false << finished
                               << QStringList { ok } << installedCode;
    // The display_status value is matched without regard to case.
    QTest::newRow("always shown") << description(
        scripted("a", "<succeeds/>"), "<display_status>AlWaYs</display_status>")
                                  << true << finished << QStringList { ok } << installedCode;
    // a lacks <succeeds/>, so it fails; b still runs and succeeds, so an early failure does not
    // stop the components after it.
    QTest::newRow("early failure") << description(scripted("a") + scripted("b", "<succeeds/>"))
                                   << true << notAll << QStringList { failed, ok } << failedCode;
    // A disabled component gets no item, so only one picture remains.
    QTest::newRow("last one skipped")
        << description(scripted("a", "<succeeds/>") + scripted("b", "<disabled/>")) << false
        << finished << QStringList { ok } << installedCode;
    QTest::newRow("failure, last one skipped")
        << description(scripted("a") + scripted("b", "<disabled/>")) << true << notAll
        << QStringList { failed } << failedCode;
    // A component whose start reports Ok counts as nothing to do: the heading says the product is
    // up to date and the exit code stays 0.
    QTest::newRow("nothing to do")
        << description(scripted("a", "<start>Ok</start>")) << false << "Tool is up to date."
        << QStringList { ok } << "nothing to do, exit code 0";
    // No handler tag here; the plain default handler also honours <fail>short</fail>.
    QTest::newRow("short failure of the plain kind")
        << description(
               "<component name=\"p\"><display_name>p</display_name><fail>short</fail></component>")
        << true << notAll << QStringList { failed } << failedCode;
    // After a short failure, b is never checked, so it keeps the uninstalled picture.
    QTest::newRow("a short failure leaves the rest unchecked")
        << description(scripted("a", "<fail>short</fail>") + scripted("b", "<succeeds/>")) << true
        << notAll << QStringList { failed, "setup_uninstalled.png" } << failedCode;
    // The quiet component gets no item, yet its failure still marks the run failed.
    QTest::newRow("quiet failure")
        << description(scripted("q", "<ui>quiet</ui>") + scripted("b", "<succeeds/>")) << true
        << notAll << QStringList { ok } << failedCode;
    // The second component never started: the run did not install all.
    QTest::newRow("cancelled")
        << description(scripted("a", "<succeeds/><cancels/>") + scripted("b", "<succeeds/>"))
        << false << "Tool Setup was stopped before it installed all of the following software."
        << QStringList { ok, "setup_uninstalled.png" } << "cancelled, exit code 3";
    // Without <product>, the heading drops the name and keeps "Setup".
    QTest::newRow("no product named")
        << "<setup>" + scripted("a", "<succeeds/>") + "</setup>" << false
        << "Setup has finished installing the following software." << QStringList { ok }
        << installedCode;
    QTest::newRow("failure, no product named")
        << "<setup>" + scripted("a") + "</setup>" << true
        << "Setup could not install all of the following software." << QStringList { failed }
        << failedCode;
}

void tst_ListPage::outcome()
{
    QFETCH(QByteArray, setup);
    QFETCH(bool, stays);
    QFETCH(QString, heading);
    QFETCH(QStringList, pictures);
    QFETCH(QString, ended);

    InstallFixture fixture;
    const LogCapture log;
    const Run result = run(fixture, setup);

    QCOMPARE(result.stayed, stays);
    QCOMPARE(result.heading, heading);
    QCOMPARE(result.pictures, pictures);
    // Exactly one end line must be logged for each run.
    QCOMPARE(log.lines().filter("The installation run ended: "),
        QStringList("The installation run ended: " + ended));
    // Cancel first, then Done on button 3 once the run is over.
    QCOMPARE(result.captions, QStringList({ "1 Cancel", "3 Done" }));
    QVERIFY(result.lastPage);
}

void tst_ListPage::rebootLeadsOn()
{
    InstallFixture fixture;
    const Run result = run(fixture, description(scripted("a", "<succeeds/>")), true);

    // With a reboot needed, button 3 reads Next > and the wizard goes on to StpRebootPage, so the
    // list page is not the last.
    QCOMPARE(result.captions, QStringList({ "1 Cancel", "3 Next >" }));
    QVERIFY(!result.lastPage);
    QCOMPARE(fixture.currentPage(), QString("StpRebootPage"));
}

// Warnings are shown one per line and logged; they do not fail the run.
void tst_ListPage::messagesListedAndLogged()
{
    InstallFixture fixture;
    const LogCapture log;
    const Run result = run(fixture,
        description(scripted("a", "<succeeds/><chatty/>") + scripted("b", "<succeeds/><chatty/>")));

    // <chatty/> makes each component warn "careful"; the page joins the two warnings with a
    // newline.
    QCOMPARE(result.message, QString("careful\ncareful"));
    // Each warning is logged once, so two components give two log lines.
    QCOMPARE(log.lines().filter("!!!! ExceptionMessage(1):careful").size(), 2);
    QVERIFY(!result.stayed);
}

// A command line that would run a shell as root never reaches rpm; the
// page says why, as the log does.
void tst_ListPage::refusedComponentSaysWhy()
{
    // Skips the test unless it runs as root.
    ULK_REQUIRE_ROOT("rpm's command line is checked for root only");
    InstallFixture fixture;
    const LogCapture log;
    const Run result = run(fixture,
        description("<component name=\"r\"><handler>instrpm</handler><display_name>r"
                    "</display_name><installer>rpm</installer><command_line>--eval=%(true)"
                    "</command_line></component>"));

    QVERIFY(result.stayed);
    QCOMPARE(result.pictures, QStringList { "setup_fail.png" });
    // The %(...) form in the command line is refused before rpm starts. The page's whole message
    // is the reason, and the ERROR line in the log repeats it word for word.
    QVERIFY2(result.message.contains("runs a shell through %(...)"), qPrintable(result.message));
    const QStringList failed = log.lines().filter("ERROR Component \"r\" failed: ");
    QCOMPARE(failed, QStringList { "ERROR Component \"r\" failed: " + result.message });
    // The handler's running line never appears, so rpm was never started.
    QVERIFY(!log.text().contains("instrpm: running"));
}

void tst_ListPage::longOutputKeepsTheWindowOnScreen_data()
{
    QTest::addColumn<QByteArray>("setup");

    const QByteArray says = "<says>200</says>";
    QTest::newRow("failed") << description(scripted("a", says));
    QTest::newRow("installed, always shown") << description(
        scripted("a", says + "<succeeds/>"), "<display_status>always</display_status>");
}

// However much the installers print, the wizard's window stays on the
// screen with Done in reach, and the page keeps every line.
void tst_ListPage::longOutputKeepsTheWindowOnScreen()
{
    QFETCH(QByteArray, setup);

    InstallFixture fixture;
    writeFile(fixture.path("cwd/setup.xml"), setup);
    // The real wizard window is used rather than the fixture's widget, because the test checks its
    // geometry on the screen.
    frmKivrelWiz window;
    window.start();
    new TStpPlugin(window.pluginWidget()->manager(), "Setup");
    auto *done = window.findChild<QPushButton *>("pbNext");
    // pbNext is the button that reads Done once the run is over.
    QTRY_VERIFY(done->text() == "Done" && done->isEnabled());

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    // frameGeometry includes the window's decorations, so the whole window, not just its contents,
    // must fit in the available area.
    QVERIFY2(screen.contains(frame), qPrintable(QDebug::toString(frame)));
    const QPoint doneCentre = done->mapToGlobal(done->rect().center());
    QVERIFY(screen.contains(doneCentre));
    // widgetAt confirms that nothing covers Done at its centre.
    QCOMPARE(QApplication::widgetAt(doneCentre), done);
    QStringList lines;
    for (int line = 1; line <= 200; ++line)
        lines.append(QString("line %1").arg(line));
    const auto *message = window.findChild<QLabel *>("methodMsg");
    QCOMPARE(message->text(), lines.join('\n'));
    // Room for every line, and the newest in view.
    QVERIFY(message->height() >= message->heightForWidth(message->width()));
    // The visible part of the label ends at the label's own bottom, so its last line is what
    // shows.
    QCOMPARE(message->visibleRegion().boundingRect().bottom(), message->rect().bottom());
}

// The action removes them as well when it ends; the page does so before the
// user reads the outcome.
void tst_ListPage::unpackedFilesGoWhileThePageShows()
{
    // runs() outlives each test, so it is cleared first; afterwards it must name only a.
    ScriptedHandler::runs().clear();
    InstallFixture fixture;
    const QByteArray setup
        = description(scripted("a", "<succeeds/>"), "<display_status>always</display_status>");
    // The payload carries one extra file, so there is something unpacked to remove.
    QVERIFY(fixture.makePlugin(fixture.pack(setup, { { "data/file.txt", "", "", "content" } })));
    QSignalSpy captions(&fixture.widget(), &TUlkPluginWidget::buttonCaption);
    fixture.enter();
    QTRY_VERIFY(!captions.isEmpty() && captions.last().first().toInt() == 3);

    QCOMPARE(fixture.currentPage(), QString("StpListPage"));
    QCOMPARE(ScriptedHandler::runs(), QStringList { "a" });
    // rootPath still names the unpacked directory after it is gone, which lets the test check that
    // it no longer exists.
    const QString unpacked = fixture.setupManager()->rootPath();
    QVERIFY(unpacked.startsWith(fixture.path("tmp/")));
    QVERIFY(!QFileInfo::exists(unpacked));
    QVERIFY(!fixture.action()->isUnpacked());
}

// An installer leaves a helper running from the unpacked files. While the
// run ends it, the page says so under the wait cursor, in view below what
// an installer before printed, and then shows again what it showed. The
// text is painted at once: no events are handled meanwhile, since one may
// end the program in the middle of the end.
void tst_ListPage::waitsForWhatIsLeftRunningInView()
{
    InstallFixture fixture;
    const QByteArray leaves
        = "<component name=\"leaves\"><handler>instexe</handler><display_name>Leaves</display_name>"
          "<installer>leave.sh</installer></component>";
    const QByteArray setup = description(scripted("says", "<says>200</says><succeeds/>") + leaves,
        "<display_status>always</display_status>");
    // The script starts a detached sleep in a session of its own, which writes its pid to
    // left.pid, and it waits until that file is non-empty. So the helper is surely running when
    // the installer returns.
    const QByteArray script
        = "#!/bin/sh\n"
          "setsid sh -c 'echo $$ > left.pid; exec sleep 30' </dev/null >/dev/null "
          "2>&1 &\n"
          "while [ ! -s left.pid ]; do sleep 0.01; done\n";
    QVERIFY(fixture.makePlugin(fixture.pack(setup, { { "leave.sh", "", "", script, 0755 } })));
    QSignalSpy captions(&fixture.widget(), &TUlkPluginWidget::buttonCaption);
    auto *page = fixture.page<TStpListPage>("StpListPage");
    // Painted as the wizard's window is, on screen.
    fixture.widget().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.widget()));
    WaitingTexts waiting;
    // Installed on the application, so the paint events of every label pass through the filter.
    qApp->installEventFilter(&waiting);
    bool eventsWhileEnding = false;
    QTimer watch;
    // A zero-interval timer fires only while the event loop runs, so if it ever sees
    // stpRunIsEnding() true, events were handled during the end.
    connect(&watch, &QTimer::timeout, [&] { eventsWhileEnding |= stpRunIsEnding(); });
    watch.start(0);
    const LogCapture log;
    fixture.enter();
    QTRY_VERIFY(!captions.isEmpty() && captions.last().first().toInt() == 3);
    watch.stop();
    qApp->removeEventFilter(&waiting);

    // The log names the ended processes as "pid (name)"; the same text must have been painted in
    // the waiting message.
    const QRegularExpression ended(
        "^Processes left running from .* are ended: (\\d+ \\(sleep\\))$");
    const QRegularExpressionMatch helper = ended.match(log.lines().filter(ended).value(0));
    QVERIFY2(helper.hasMatch(), qPrintable(log.text()));
    QVERIFY2(waiting.painted.contains(
                 "Waiting for the programs left running to end: " + helper.captured(1)),
        qPrintable(waiting.painted.join('\n')));
    QVERIFY(!eventsWhileEnding);
    // After the wait the message shows the earlier output again, ending with its last line.
    QVERIFY(page->frame()->findChild<QLabel *>("methodMsg")->text().endsWith("\nline 200"));
    // The wait cursor is gone once the run has ended.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_ListPage::statisticsFile()
{
    InstallFixture fixture;
    fixture.makePlugin();
    // A two-line mtab puts tmp and cwd on separate devices, giving two monitors whose order the
    // loop below relies on.
    QVERIFY(writeFile(fixture.path("mtab"),
        QFile::encodeName("/dev/one " + fixture.path("tmp") + " ext4 rw 0 0\n/dev/two "
            + fixture.path("cwd") + " ext4 rw 0 0\n")));
    TUlkFreeDiskSpaceMonitorCollection monitors(fixture.path("mtab"));
    // Two ticks give each monitor two samples, the 2 that ends each data line.
    monitors.tickAll();
    monitors.tickAll();
    // describe() supplies the product and version that the header line names.
    QVERIFY(fixture.describe(description(QByteArray(), "<version>2.0</version>")));
    auto *page = fixture.page<TStpListPage>("StpListPage");

    QVERIFY(page->writeStatistics(fixture.path("stats.txt"), &monitors));

    const QStringList lines
        = QString::fromLocal8Bit(readFile(fixture.path("stats.txt"))).split('\n');
    // A header, two data lines, and the empty string after the final newline.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[0].startsWith(
                 "# This file contains disk file usage statistics for Tool 2.0 # to generate "),
        qPrintable(lines[0]));
    QVERIFY(lines[0].contains(" # 6) lowest sample value # 7) number of samples #---"));
    QVERIFY(lines[0].endsWith("#---------------------------------------"));
    // Group 1 is the monitor's path and group 5 its last sample value; the trailing 2 is the
    // sample count after two ticks.
    static const QRegularExpression line(
        "^(\\S+) (\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d) (\\d+) (\\S+) (\\d+) (\\d+) 2$");
    for (int i = 0; i < 2; ++i) {
        const QRegularExpressionMatch match = line.match(lines[i + 1]);
        QVERIFY2(match.hasMatch(), qPrintable(lines[i + 1]));
        QCOMPARE(match.captured(1), monitors.monitors()[i]->path());
        QCOMPARE(
            match.captured(5), QString::number(qint64(monitors.monitors()[i]->lastSampleValue())));
    }
    QCOMPARE(lines[3], QString());
}

void tst_ListPage::statisticsPathRefused_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("missing directory") << "missing";
    QTest::newRow("link to another file") << "link";
    QTest::newRow("FIFO") << "fifo";
}

// Nothing is written through the path, nothing waits on it, and only the
// log tells.
void tst_ListPage::statisticsPathRefused()
{
    QFETCH(QString, kind);

    InstallFixture fixture;
    fixture.makePlugin();
    const QString target = fixture.path("cwd/precious");
    QVERIFY(writeFile(target, "precious"));
    // The "missing" kind puts the file in a directory that does not exist; "link" and "fifo" put
    // something at stats.txt before the call.
    const QString stats = fixture.path(kind == "missing" ? "missing/stats.txt" : "stats.txt");
    if (kind == "link")
        QVERIFY(QFile::link(target, stats));
    if (kind == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(stats).constData(), 0600), 0);
    // The mtab path does not exist, so the collection has nothing to monitor; writing must fail
    // because of the path alone.
    TUlkFreeDiskSpaceMonitorCollection monitors(fixture.path("no-mtab"));
    auto *page = fixture.page<TStpListPage>("StpListPage");
    const LogCapture log;

    QVERIFY(!page->writeStatistics(stats, &monitors));

    // The link's target keeps its contents, and exactly one ERROR line names the path.
    QCOMPARE(readFile(target), QByteArray("precious"));
    QCOMPARE(
        log.lines().filter("ERROR Cannot write the statistics file " + stats + ": ").size(), 1);
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_ListPage, QApplication)
#include "tst_listpage.moc"
