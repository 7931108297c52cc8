/*
 * Tests the requirements page, which weighs the install, system and temporary peaks of a
 * requirements document against the free space of the volumes in a mount table. init() makes a
 * fresh InstallFixture and environment guard, then mount() writes a table for "root" and "home",
 * points TMPDIR below home and builds a monitor collection whose monitors report free space the
 * test sets. start() makes the plugin, gives it the description and hands the collection to the
 * action under "FreeSpaceMonitors". Each test then prepares the page (true means shown), builds it
 * into the fixture's frame and reads the heading, message and per-volume rows.
 */
#include "../../foundation/environmentguard.h"
#include "../../foundation/privatesettings.h"
#include "../../foundation/scopedmount.h"
#include "../../payload/filetree.h"
#include "installfixture.h"
#include "stprequirementspage.h"
#include "ulkfreediskspacemonitor.h"
#include "ulkfreediskspacemonitorcollection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <memory>

namespace {

// Peaks and free space are both in bytes: a temporary peak of 2 is reported as "2 bytes" below.
constexpr double GiB = 1024.0 * 1024 * 1024;

// A short volume's free-space label has this WindowText colour, which is how check() tells the
// short rows apart.
const QColor red(QStringLiteral("#FF0000"));

// A volume whose free space and size the test sets.
class FixedMonitor : public TUlkFreeDiskSpaceMonitor
{
public:
    using TUlkFreeDiskSpaceMonitor::TUlkFreeDiskSpaceMonitor;

    // Always succeeds and reports whatever free and size hold at that moment, so a test changes
    // the free space by assigning the field.
    bool sample(double &value, double &total) override
    {
        value = free;
        total = size;
        return true;
    }

    // Free starts at zero. The large size keeps the used fraction near zero unless a test sets it.
    double free = 0;
    double size = 1e12;
};

// Passed to the collection as its factory, so every monitor it makes is a FixedMonitor; volume()
// relies on this for its static_cast.
TUlkFreeDiskSpaceMonitor *newFixedMonitor(const QString &path)
{
    return new FixedMonitor(path);
}

const QString product = QStringLiteral("<product>Foo</product><version>2.0</version>"
                                       "<variant>Pro</variant>");

// Each peak is written in fixed notation with no decimals, so 3 * GiB + 1 appears as the whole
// number 3221225473, never with an exponent.
QString requirements(double install, double system, double temp)
{
    return QStringLiteral("<requirements><storage><install><peak>%1</peak></install>"
                          "<system><peak>%2</peak></system><temp><peak>%3</peak></temp>"
                          "</storage></requirements>")
        .arg(install, 0, 'f', 0)
        .arg(system, 0, 'f', 0)
        .arg(temp, 0, 'f', 0);
}

// Wraps the product, version and variant around the given XML; that is why the headings read "Foo
// 2.0 Pro".
QString description(const QString &inside)
{
    return QStringLiteral("<setup>%1%2</setup>").arg(product, inside);
}

// Heading shown while any peak is unmet; the next one is shown once all are met.
const QString unmetHeading = QStringLiteral("Foo 2.0 Pro cannot be installed at this time because "
                                            "the following resources on this computer are not "
                                            "sufficient:");
const QString metHeading
    = QStringLiteral("The system meets the requirements for installing Foo 2.0 Pro.");
// Appended after the last sentence of the message; it starts with two newlines.
const QString closing = QStringLiteral(
    "\n\nIf you free space now, this page will be updated to show the results. Note that due to "
    "rounding errors and other factors the installation system may require more disk space than "
    "requested here. You can continue the installation without addressing these requirements but "
    "the installation may fail as a result.");

} // namespace

class tst_RequirementsPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void check_data();
    void check();
    void messageNamesThePeaksAndVolumes();
    void shownOnlyWhileShort_data();
    void shownOnlyWhileShort();
    void requirementsSource_data();
    void requirementsSource();
    void volumeRow_data();
    void volumeRow();
    void shownPageFollowsTheTimer();
    void temporaryDirectoryOnATmpfs();
    void textsFromThePayloadsDescription();

private:
    // Two volumes, "root" and "home", in this order, and the system volume
    // "/" after them, with room; the temporary directory lies below the
    // volume named, in a directory of its own, or is "/" itself.
    void mount(const QString &tempVolume);
    // The setup plugin with the volumes and the description; its
    // requirements page.
    TStpRequirementsPage *start(const QString &document, const PackedArchive *archive = nullptr);
    // Index 0 is root, 1 is home and 2 is "/", in the order the collection lists its monitors.
    FixedMonitor *volume(int index) const;
    // The row is the parent of the index-th "title" label; there is one row per monitor, in the
    // same order.
    QWidget *row(int index) const;
    QString path(const QString &name) const;

    std::unique_ptr<InstallFixture> m_fixture;
    std::unique_ptr<EnvironmentGuard> m_environment;
    std::unique_ptr<TUlkFreeDiskSpaceMonitorCollection> m_volumes;
};

// The fixture comes first because mount() builds its paths from it, and the guard comes before
// mount() sets TMPDIR.
void tst_RequirementsPage::init()
{
    m_fixture = std::make_unique<InstallFixture>();
    m_environment = std::make_unique<EnvironmentGuard>();
    mount(QStringLiteral("home"));
}

// The action was given a raw pointer to the collection in start(), so the fixture is released
// before the collection it points to.
void tst_RequirementsPage::cleanup()
{
    m_environment.reset();
    m_fixture.reset();
    m_volumes.reset();
}

TStpRequirementsPage *tst_RequirementsPage::start(
    const QString &document, const PackedArchive *archive)
{
    // Returns nullptr when either step fails; every caller checks the page with QVERIFY.
    if (!m_fixture->makePlugin(archive) || !m_fixture->describe(document))
        return nullptr;
    // The page looks the monitors up by this symbol, so it has to be set before the caller runs
    // prepare().
    m_fixture->action()->setPointerSymbol(QStringLiteral("FreeSpaceMonitors"), m_volumes.get());
    return m_fixture->page<TStpRequirementsPage>("StpRequirementsPage");
}

QString tst_RequirementsPage::path(const QString &name) const
{
    return m_fixture->path(name);
}

void tst_RequirementsPage::mount(const QString &tempVolume)
{
    QString table;
    for (const QString &name : { QStringLiteral("root"), QStringLiteral("home") }) {
        // mkpath makes the volume directory and its tmp directory together, so TMPDIR exists
        // whichever volume a row picks.
        QVERIFY(QDir().mkpath(path(name + QStringLiteral("/tmp"))));
        table += QStringLiteral("/dev/%1 %2 ext4 rw 0 0\n").arg(name, path(name));
    }
    const QString mtab = path(QStringLiteral("mtab"));
    QVERIFY(writeFile(mtab, table.toUtf8()));
    const QString temp
        = tempVolume == QLatin1String("/") ? tempVolume : path(tempVolume + QStringLiteral("/tmp"));
    m_environment->set("TMPDIR", QFile::encodeName(temp));
    m_volumes.reset();
    m_volumes = std::make_unique<TUlkFreeDiskSpaceMonitorCollection>(mtab, newFixedMonitor);
    // No volume of the table holds "/": it gets a monitor of its own.
    QVERIFY(m_volumes->volumeOf(QStringLiteral("/")));
    // Two monitors come from the table and one is added for "/", so index 2 is always the system
    // volume.
    QCOMPARE(m_volumes->monitors().size(), 3);
    // The system volume starts with 1000 free, while root and home keep the FixedMonitor default
    // of zero.
    volume(2)->free = 1000;
}

FixedMonitor *tst_RequirementsPage::volume(int index) const
{
    return static_cast<FixedMonitor *>(m_volumes->monitors().at(index));
}

QWidget *tst_RequirementsPage::row(int index) const
{
    return m_fixture->frame()
        .findChildren<QLabel *>(QStringLiteral("title"))
        .at(index)
        ->parentWidget();
}

void tst_RequirementsPage::check_data()
{
    QTest::addColumn<double>("install");
    QTest::addColumn<double>("system");
    QTest::addColumn<double>("temp");
    QTest::addColumn<double>("rootFree");
    QTest::addColumn<double>("homeFree");
    QTest::addColumn<double>("systemFree");
    QTest::addColumn<QString>("tempVolume");
    QTest::addColumn<bool>("met");
    QTest::addColumn<QStringList>("sentences");
    QTest::addColumn<QStringList>("shortVolumes");

    const QStringList none;
    QTest::newRow("everything fits")
        << 100.0 << 10.0 << 10.0 << 1000.0 << 1000.0 << 1000.0 << "home" << true << none << none;
    // The system peak belongs on the system volume, whatever room others have.
    QTest::newRow("system volume short")
        << 0.0 << 500.0 << 0.0 << 1000.0 << 1000.0 << 100.0 << "home" << false
        << QStringList { "system" } << QStringList { "/" };
    // The system peak of 200 goes on "/", leaving 800. The install peak of 900 then fits neither
    // root (100), home (850) nor "/" (800). No volume is marked short, because the install peak is
    // tied to none.
    QTest::newRow("install fits nowhere once the system peak is placed")
        << 900.0 << 200.0 << 0.0 << 100.0 << 850.0 << 1000.0 << "home" << false
        << QStringList { "installation" } << none;
    // TMPDIR lies below root, which has 400 free for the 300 peak; home and "/" need nothing, so
    // the row is met.
    QTest::newRow("temporary directory below a volume")
        << 0.0 << 0.0 << 300.0 << 400.0 << 100.0 << 0.0 << "root" << true << none << none;
    // The 300 temporary peak sits on home, which has only 100, so home alone is marked short.
    QTest::newRow("temporary volume short")
        << 0.0 << 0.0 << 300.0 << 1000.0 << 100.0 << 1000.0 << "home" << false
        << QStringList { "temporary" } << QStringList { "home" };
    // With TMPDIR at "/", both 300 peaks share the 500 free there. The system peak fits by itself,
    // so only the temporary sentence appears.
    QTest::newRow("temporary peak shares its volume with the system peak")
        << 0.0 << 300.0 << 300.0 << 1000.0 << 1000.0 << 500.0 << "/" << false
        << QStringList { "temporary" } << QStringList { "/" };
    // Every peak is 5000 against 1000 free. root is short as the temporary volume and "/" as the
    // system volume; home carries no peak of its own.
    QTest::newRow("nothing fits") << 5000.0 << 5000.0 << 5000.0 << 1000.0 << 1000.0 << 1000.0
                                  << "root" << false
                                  << QStringList { "installation", "system", "temporary" }
                                  << QStringList { "root", "/" };
}

void tst_RequirementsPage::check()
{
    QFETCH(double, install);
    QFETCH(double, system);
    QFETCH(double, temp);
    QFETCH(double, rootFree);
    QFETCH(double, homeFree);
    QFETCH(double, systemFree);
    QFETCH(QString, tempVolume);
    QFETCH(QStringList, sentences);
    QFETCH(QStringList, shortVolumes);

    // Mounts again so the row's TMPDIR applies; this replaces the collection that init() built.
    mount(tempVolume);
    volume(0)->free = rootFree;
    volume(1)->free = homeFree;
    // Set after mount(), which builds new monitors and resets the system volume to 1000.
    volume(2)->free = systemFree;
    auto *page = start(description(requirements(install, system, temp)));
    QVERIFY(page);
    QFETCH(bool, met);
    // prepare() shows the page exactly when something is unmet.
    QCOMPARE(page->prepare(), !met);
    QVERIFY(m_fixture->build(page));

    QCOMPARE(page->checkRequirements(), met);
    const auto *heading = m_fixture->frame().findChild<QLabel *>(QStringLiteral("fpHead"));
    const QString message
        = m_fixture->frame().findChild<QLabel *>(QStringLiteral("methodMsg"))->text();
    QCOMPARE(heading->text(), sentences.isEmpty() ? metHeading : unmetHeading);
    QCOMPARE(message.isEmpty(), sentences.isEmpty());
    // The install sentence says "required for installation", while the system and temporary
    // sentences say "required on the ... volume". Either phrase counts for each kind.
    for (const char *kind : { "installation", "system", "temporary" })
        QCOMPARE(message.contains(QStringLiteral("required on the %1 volume").arg(kind))
                || message.contains(QStringLiteral("required for %1").arg(kind)),
            sentences.contains(QLatin1String(kind)));
    const QStringList names { QStringLiteral("root"), QStringLiteral("home"), QStringLiteral("/") };
    // When TMPDIR is "/", the system row's title names both roles.
    if (tempVolume == QLatin1String("/"))
        QCOMPARE(row(2)->findChild<QLabel *>(QStringLiteral("title"))->text(),
            QString("System & Temporary (/)"));
    for (int index = 0; index < names.size(); ++index) {
        const bool isShort = shortVolumes.contains(names.at(index));
        // Only short volumes get a visible row, and only their free space is drawn in red.
        QCOMPARE(row(index)->isHidden(), !isShort);
        const auto *freeSpace = row(index)->findChild<QLabel *>(QStringLiteral("freeSpace"));
        QCOMPARE(freeSpace->palette().color(QPalette::WindowText) == red, isShort);
    }
}

void tst_RequirementsPage::messageNamesThePeaksAndVolumes()
{
    // All three volumes have nothing free, so every peak is reported and TMPDIR stays below home,
    // as init() set it.
    volume(0)->free = 0;
    volume(1)->free = 0;
    volume(2)->free = 0;
    // 3 * GiB + 1 bytes is reported as "3 gigabytes", 1536 as "1 kilobyte" and 2 as "2 bytes", as
    // the message below expects.
    auto *page = start(description(requirements(3 * GiB + 1, 1536, 2)));
    QVERIFY(page);
    QVERIFY(page->prepare());
    QVERIFY(m_fixture->build(page));

    // The message names the temporary directory itself, while the row titles below name the volume
    // it lies on.
    const QString temporary = path(QStringLiteral("home/tmp"));
    QCOMPARE(m_fixture->frame().findChild<QLabel *>(QStringLiteral("methodMsg"))->text(),
        QStringLiteral("\n3 gigabytes of disk space are required for installation of the "
                       "software and there are no volumes on this system  that have enough "
                       "free space available. "
                       "\n1 kilobyte of disk space are required on the system volume ( / ) "
                       "\n2 bytes of disk space are required on the temporary volume ( %1 ) ")
                .arg(temporary)
            + closing);
    QCOMPARE(page->title(), QStringLiteral("System Requirements for Foo 2.0 Pro"));
    // root has no role, so its title is the bare path; home's carries "Temporary" because TMPDIR
    // lies below it.
    QCOMPARE(row(0)->findChild<QLabel *>(QStringLiteral("title"))->text(), path("root"));
    QCOMPARE(row(1)->findChild<QLabel *>(QStringLiteral("title"))->text(),
        QStringLiteral("Temporary (%1)").arg(path("home")));
    QCOMPARE(row(2)->findChild<QLabel *>(QStringLiteral("title"))->text(), QString("System (/)"));
}

void tst_RequirementsPage::shownOnlyWhileShort_data()
{
    QTest::addColumn<QString>("inside");
    QTest::addColumn<bool>("shown");

    // No requirements, all-zero peaks and peaks that are not numbers all leave the page out, just
    // as a met set of peaks does.
    QTest::newRow("no requirements") << QString() << false;
    QTest::newRow("all peaks zero") << requirements(0, 0, 0) << false;
    QTest::newRow("peaks that are no numbers")
        << "<requirements><storage><install><peak>lots</peak></install>"
           "<system><peak>inf</peak></system></storage></requirements>"
        << false;
    QTest::newRow("met") << requirements(10, 10, 10) << false;
    QTest::newRow("short") << requirements(5000, 0, 0) << true;
}

void tst_RequirementsPage::shownOnlyWhileShort()
{
    QFETCH(QString, inside);
    QFETCH(bool, shown);

    // With 1000 free on every volume, only the 5000 install peak is unmet.
    volume(0)->free = 1000;
    volume(1)->free = 1000;
    auto *page = start(description(inside));
    QVERIFY(page);

    QCOMPARE(page->prepare(), shown);
    const QList<const SUlkPluginPageRequest *> requests = m_fixture->action()->pendingRequests();
    // A skipped page queues exactly one request, for StpAgreementPage; a shown page queues none.
    QCOMPARE(requests.size(), shown ? 0 : 1);
    if (!shown)
        QCOMPARE(requests.first()->pages, QStringList { "StpAgreementPage" });
}

void tst_RequirementsPage::requirementsSource_data()
{
    QTest::addColumn<QByteArray>("customData");
    QTest::addColumn<QString>("inside");
    QTest::addColumn<bool>("shown");

    const QString custom = requirements(0, 0, 0).replace(
        "<requirements>", "<requirements><heading>Sorry, {product}</heading>");
    // The peaks come from the custom data, because the description alone would be met. The heading
    // still comes from the description, as the check at the end shows.
    QTest::newRow("custom data wins over the description")
        << requirements(5000, 0, 0).toUtf8() << custom << true;
    // The element name is multi-byte UTF-8; the 5000 peak after it must still be read.
    QTest::newRow("custom data read as UTF-8")
        << QByteArray("<requirements><gr\xc3\xb6\xc3\x9f"
                      "e/><storage><install><peak>5000"
                      "</peak></install></storage></requirements>")
        << custom << true;
    // Custom data without a requirements element falls back to the description's 5000 install
    // peak.
    QTest::newRow("custom data without requirements")
        << QByteArray("<other/>") << requirements(5000, 0, 0) << true;
    // The custom data wins even when it is the one that is met: the description's 5000 system peak
    // is ignored.
    QTest::newRow("custom data met, description short")
        << requirements(0, 0, 0).toUtf8() << requirements(0, 5000, 0) << false;
}

void tst_RequirementsPage::requirementsSource()
{
    QFETCH(QByteArray, customData);
    QFETCH(QString, inside);

    volume(0)->free = 1000;
    volume(1)->free = 1000;
    PackedArchive archive(path(QStringLiteral("packed")));
    // The requirements travel as custom data on a file of the payload, not in the description.
    archive.addFile({ "readme", "", "readme.txt", "text" }).setCustomData(customData);
    auto *page = start(description(inside), &archive);
    QVERIFY(page);

    QTEST(page->prepare(), "shown");
    // Only rows whose description carries a heading go on to check it, with {product} expanded to
    // "Foo".
    if (!inside.contains(QLatin1String("<heading>")))
        return;
    QVERIFY(m_fixture->build(page));
    QCOMPARE(m_fixture->frame().findChild<QLabel *>(QStringLiteral("fpHead"))->text(),
        QStringLiteral("Sorry, Foo"));
}

void tst_RequirementsPage::volumeRow_data()
{
    QTest::addColumn<double>("free");
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("used");
    QTest::addColumn<QString>("text");

    // 1.5 of 6 GiB free is 75% used, and 1.5 gigabytes is shown as "1 gigabyte".
    QTest::newRow("a quarter free") << 1.5 * GiB << 6 * GiB << 75 << "1 gigabyte free";
    // 87.5% used shows as 87, and 12.5 as "12 gigabytes": fractions are dropped.
    QTest::newRow("twelve and a half gigabytes")
        << 12.5 * GiB << 100 * GiB << 87 << "12 gigabytes free";
    QTest::newRow("full") << 0.0 << 100.0 << 100 << "0 byte free";
    // A size of zero gives a bar at 0, not a division by zero.
    QTest::newRow("no size") << 0.0 << 0.0 << 0 << "0 byte free";
}

void tst_RequirementsPage::volumeRow()
{
    QFETCH(double, free);
    QFETCH(double, size);

    // The 5000 temporary peak on home, which has nothing free, makes the page shown, so its rows
    // get built.
    auto *page = start(description(requirements(0, 0, 5000)));
    QVERIFY(page);
    QVERIFY(page->prepare());
    QVERIFY(m_fixture->build(page));
    volume(1)->free = free;
    volume(1)->size = size;
    // tick() samples the monitor at once, so the row takes the new figures without waiting for a
    // timer.
    volume(1)->tick();

    QTEST(row(1)->findChild<QProgressBar *>()->value(), "used");
    QTEST(row(1)->findChild<QLabel *>(QStringLiteral("freeSpace"))->text(), "text");
}

void tst_RequirementsPage::shownPageFollowsTheTimer()
{
    // A 10 ms interval lets QTRY_COMPARE see the refresh well within its timeout.
    TUlkResourceMonitor::setInterval(10);
    volume(2)->free = 100;
    auto *page = start(description(requirements(0, 500, 0)));
    QVERIFY(page);
    QVERIFY(page->prepare());
    QVERIFY(m_fixture->build(page));
    QVERIFY(page->showing());
    const auto *heading = m_fixture->frame().findChild<QLabel *>(QStringLiteral("fpHead"));
    const auto *message = m_fixture->frame().findChild<QLabel *>(QStringLiteral("methodMsg"));
    QCOMPARE(heading->text(), unmetHeading);

    // Raising "/" above the 500 system peak turns the page to met on the next sample, and the
    // message empties.
    volume(2)->free = 1000;
    QTRY_COMPARE(heading->text(), metHeading);
    QCOMPARE(message->text(), QString(""));

    QVERIFY(page->hiding());
    volume(2)->free = 100;
    // Once hiding() has run, samples no longer update the page: ten intervals pass and the met
    // heading stays.
    QTest::qWait(100);
    QCOMPARE(heading->text(), metHeading);
}

// The mount table leaves the tmpfs out: its own free space decides, not that
// of the volume it is mounted below.
void tst_RequirementsPage::temporaryDirectoryOnATmpfs()
{
    const QString temp = path(QStringLiteral("root/tmp"));
    // The 2m tmpfs cannot hold the 10 MiB temporary peak used below.
    const TmpfsMount tmpfs(temp, "2m");
    QVERIFY(tmpfs.isMounted());
    const QString mtab = path(QStringLiteral("real-mtab"));
    QVERIFY(writeFile(mtab,
        QFile::encodeName("/dev/root " + path("root") + " ext4 rw 0 0\ntmpfs " + temp
            + " tmpfs rw,size=2m 0 0\n")));
    // No factory is given here, so this collection measures the real file systems instead of
    // FixedMonitor values.
    m_volumes = std::make_unique<TUlkFreeDiskSpaceMonitorCollection>(mtab);
    m_environment->set("TMPDIR", QFile::encodeName(temp));
    auto *page = start(description(requirements(0, 0, 10 * 1024 * 1024)));
    QVERIFY(page);

    QVERIFY(page->prepare());
    QVERIFY(m_fixture->build(page));

    QVERIFY(m_fixture->frame()
                .findChild<QLabel *>(QStringLiteral("methodMsg"))
                ->text()
                .startsWith(QStringLiteral("\n10 megabytes of disk space are required on the "
                                           "temporary volume ( %1 ) ")
                                .arg(temp)));
    const QList<QLabel *> titles = m_fixture->frame().findChildren<QLabel *>("title");
    // The tmpfs gets its own row, titled with its mount path, and it is visible because it is
    // short.
    const auto onTmpfs = std::find_if(titles.cbegin(), titles.cend(),
        [&](const QLabel *title) { return title->text() == "Temporary (" + temp + ")"; });
    QVERIFY(onTmpfs != titles.cend());
    QVERIFY(!(*onTmpfs)->parentWidget()->isHidden());
}

// Before the unpack the manager has no description; the one in the payload
// fills the texts, and a name it does not define reads as empty.
void tst_RequirementsPage::textsFromThePayloadsDescription()
{
    volume(0)->free = 0;
    volume(1)->free = 0;
    PackedArchive archive(path(QStringLiteral("packed")));
    // The description is placed under the config group and carries the 5000 install peak as custom
    // data, so the page is shown.
    archive.addGroup({ "config", "", "", 0 })
        .addFile({ "setup.xml", "config", "",
            "<setup><product>Foo</product><version>2.0</version></setup>" })
        .setCustomData(requirements(5000, 0, 0).toUtf8());
    // describe() is not called, so the setup manager has no description of its own.
    QVERIFY(m_fixture->makePlugin(&archive));
    m_fixture->action()->setPointerSymbol(QStringLiteral("FreeSpaceMonitors"), m_volumes.get());
    auto *page = m_fixture->page<TStpRequirementsPage>("StpRequirementsPage");
    QVERIFY(page);

    QVERIFY(page->prepare());
    QVERIFY(m_fixture->build(page));

    // That description has no variant, so the title ends at "2.0".
    QCOMPARE(page->title(), QString("System Requirements for Foo 2.0"));
    QCOMPARE(m_fixture->frame().findChild<QLabel *>(QStringLiteral("fpHead"))->text(),
        QString("Foo 2.0 cannot be installed at this time because the following resources on "
                "this computer are not sufficient:"));
    // Reading the payload's description for the texts leaves the manager's config root unset.
    QVERIFY(!m_fixture->setupManager()->configRoot());
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_RequirementsPage, QApplication)
#include "tst_requirementspage.moc"
