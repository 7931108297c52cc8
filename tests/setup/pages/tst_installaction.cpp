/*
 * Tests the setup plugin's install action. It checks which pages the action builds with and
 * without a packed payload, how the plugin registers itself, and the action's texts and priority.
 * It also checks how the action picks, makes, checks and removes its private work directory below
 * the tmp_path base. Each test builds its own InstallFixture, makes the plugin (from a payload
 * packed with fixture.pack where one is needed) and then drives the action directly. LogCapture
 * records the lines the action logs, so tests can check the reasons it gives. The work-directory
 * tests set tmp_path before the first workDirectory call, since that value chooses the base.
 */
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "../../payload/filetree.h"
#include "installfixture.h"
#include "stphandler.h"
#include "stpimages.h"
#include "ulkplugin.h"
#include "ulkxmlnode.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// "sticky/link", a link of the owner given in a directory that everybody
// may write to, leads to root's own "real".
bool makeLinkedBase(const InstallFixture &fixture, uid_t owner)
{
    // All three paths sit in the fixture's scratch tree; encodeName turns them into the local
    // 8-bit form that the POSIX calls take.
    const QByteArray sticky = QFile::encodeName(fixture.path("sticky"));
    const QByteArray real = QFile::encodeName(fixture.path("real"));
    const QByteArray link = QFile::encodeName(fixture.path("sticky/link"));
    // The chain stops at the first failing call. chmod follows mkdir because the umask may strip
    // bits from mkdir's mode; 01777 makes the directory world-writable with the sticky bit set.
    // lchown changes the link itself and not "real", and gid_t(-1) leaves the group as it is.
    // Giving a link to an owner other than the caller normally needs privilege.
    return mkdir(sticky.constData(), 0700) == 0 && chmod(sticky.constData(), 01777) == 0
        && mkdir(real.constData(), 0755) == 0 && symlink(real.constData(), link.constData()) == 0
        && lchown(link.constData(), owner, gid_t(-1)) == 0;
}

} // namespace

// Qt Test case: the test main runs each private slot in the order declared, and a _data slot feeds
// rows to the slot of the same name without the suffix.
class tst_InstallAction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesFollowEachOther_data();
    void pagesFollowEachOther();
    void pluginHoldsManagerAndTask();
    void texts();
    void imperativeOnlyAlone();
    void workDirectoryIsPrivate();
    void workDirectoryFollowsTheBase();
    void workDirectoryNeedsUsableBase_data();
    void workDirectoryNeedsUsableBase();
    void workDirectoryMustBePrivateWhenOpened();
    void workDirectoryThroughALink_data();
    void workDirectoryThroughALink();
    void payloadDescriptionBelowAUsableBase();
};

void tst_InstallAction::initTestCase()
{
    // Runs once, before the first test, so every fixture's plugin finds the default handler
    // registered.
    qInitImages_plugins_setup();
    stpRegisterDefaultHandler();
}

void tst_InstallAction::pagesFollowEachOther_data()
{
    QTest::addColumn<bool>("withPayload");
    QTest::addColumn<QStringList>("pages");

    // With a payload the task gains StpTmpPathPage and StpUnpackPage; the other six pages and
    // their order are the same in both rows.
    QTest::newRow("payload") << true
                             << QStringList { "StpRequirementsPage", "StpTmpPathPage",
                                    "StpAgreementPage", "StpUnpackPage", "StpComponentPage",
                                    "StpBrowsePage", "StpListPage", "StpRebootPage" };
    QTest::newRow("none") << false
                          << QStringList { "StpRequirementsPage", "StpAgreementPage",
                                 "StpComponentPage", "StpBrowsePage", "StpListPage",
                                 "StpRebootPage" };
}

// Each page's first next page that the task holds is the page after it.
void tst_InstallAction::pagesFollowEachOther()
{
    QFETCH(bool, withPayload);
    QFETCH(QStringList, pages);

    InstallFixture fixture;
    const LogCapture log;
    // An empty file name asks makePlugin for a plugin with no payload file; the action then looks
    // at the running program itself, as the log check below shows.
    const QString payloadFile = withPayload ? fixture.pack("<setup/>") : QString();
    fixture.makePlugin(payloadFile);
    TStpInstallAction *action = fixture.action();

    QStringList names;
    for (const TUlkPluginPage *page : action->pages())
        names.append(page->objectName());
    QCOMPARE(names, pages);
    // For each page but the last, the first name in nextPages that findPage resolves is taken.
    // Names that resolve to no page in this row are skipped, so a page may list pages that only
    // exist when there is a payload.
    for (int i = 0; i + 1 < action->pages().size(); ++i) {
        TUlkPluginPage *next = nullptr;
        for (const QString &name : action->pages()[i]->nextPages())
            if ((next = action->findPage(name)))
                break;
        QCOMPARE(next, action->pages()[i + 1]);
    }
    QVERIFY(action->pages().last()->nextPages().isEmpty());

    // Without a payload file, the path the action looks at is the test executable's own, and the
    // log says nothing was loaded.
    const QString opened = withPayload ? payloadFile : QCoreApplication::applicationFilePath();
    QVERIFY(log.lines().contains("stpinstall payload at " + opened));
    QVERIFY(log.lines().contains(
        withPayload ? "stpinstall payload loaded" : "stpinstall payload not loaded"));
    // __payload__ is published only when a payload loaded, while FreeSpaceMonitors must be there
    // in both rows.
    QCOMPARE(action->pointerSymbol("__payload__") != nullptr, withPayload);
    QVERIFY(action->pointerSymbol("FreeSpaceMonitors"));
}

void tst_InstallAction::pluginHoldsManagerAndTask()
{
    InstallFixture fixture;
    TStpPlugin *plugin = fixture.makePlugin();

    QCOMPARE(plugin->objectName(), QString("Setup"));
    QCOMPARE(fixture.manager().findPlugin("Setup"), plugin);
    TStpManager *setupManager = plugin->setupManager();
    QVERIFY(setupManager);
    // The manager is published under SetupManager as a raw pointer symbol, hence the comparison as
    // void *.
    QCOMPARE(plugin->pointerSymbol("SetupManager"), static_cast<void *>(setupManager));
    QCOMPARE(plugin->actions().size(), 1);
    QCOMPARE(plugin->actions().first()->objectName(), QString("SetupInstallAction"));
    // The manager's install task points back at the plugin's one and only action.
    QCOMPARE(
        setupManager->installTask()->taskAction(), plugin->actions().first());
    QCOMPARE(setupManager->rootPath(), TUlkPluginManager::appPath());
}

// The texts are made before any description is read, so its names stay.
void tst_InstallAction::texts()
{
    InstallFixture fixture;
    // setup.xml in the fixture's cwd makes the manager configured with product Tool, yet the
    // heading below keeps its {product} placeholder.
    QVERIFY(writeFile(fixture.path("cwd/setup.xml"), "<setup><product>Tool</product></setup>"));
    fixture.makePlugin();
    const TStpInstallAction *action = fixture.action();

    QVERIFY(fixture.setupManager()->isConfigured());
    QCOMPARE(action->title(), QString("Install Software"));
    QCOMPARE(action->description(), QString("Install Software"));
    QCOMPARE(action->heading(), QString("Welcome to {product} {version} {variant} Setup"));
    QCOMPARE(action->pixmap().size(), QSize(32, 32));
}

void tst_InstallAction::imperativeOnlyAlone()
{
    InstallFixture fixture;
    fixture.makePlugin();
    TStpInstallAction *action = fixture.action();

    // updatePriority looks at the plugins the manager holds: alone the action gets 50000, and once
    // a second plugin named Other joins, it drops to 1000.
    action->updatePriority();
    QCOMPARE(action->priority(), 50000);
    new TUlkPlugin(&fixture.manager(), nullptr, "Other");
    action->updatePriority();
    QCOMPARE(action->priority(), 1000);
}

void tst_InstallAction::workDirectoryIsPrivate()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup/>"));
    TStpInstallAction *action = fixture.action();
    // Set before workDirectory is first asked, because that call reads tmp_path to choose its
    // base.
    ulkSetGlobalString("tmp_path", fixture.path("tmp"), false);

    const QString work = action->workDirectory();
    QVERIFY(!work.isEmpty());
    // The directory is made directly below the base. The comparison uses the canonical base path,
    // so a link anywhere in the fixture's path does not matter.
    QCOMPARE(QFileInfo(work).path(), QFileInfo(fixture.path("tmp")).canonicalFilePath());
    struct stat status;
    QCOMPARE(lstat(QFile::encodeName(work).constData(), &status), 0);
    QVERIFY(S_ISDIR(status.st_mode));
    // lstat rather than stat, so a link standing in for the directory fails S_ISDIR; the mode must
    // be exactly 0700, with no set-id or sticky bits.
    QCOMPARE(status.st_mode & 07777, mode_t(0700));
    // A second call gives back the same directory rather than making another.
    QCOMPARE(action->workDirectory(), work);

    // A file left inside proves that removeUnpacked deletes contents and not just an empty
    // directory; afterwards tmp holds nothing at all.
    QVERIFY(QFile(work + "/left.txt").open(QIODevice::WriteOnly));
    action->removeUnpacked();
    QVERIFY(!QFileInfo::exists(work));
    QVERIFY(QDir(fixture.path("tmp")).isEmpty());
}

void tst_InstallAction::workDirectoryFollowsTheBase()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup/>"));
    TStpInstallAction *action = fixture.action();
    QVERIFY(QDir().mkpath(fixture.path("other")));
    ulkSetGlobalString("tmp_path", fixture.path("tmp"), false);
    const QString first = action->workDirectory();

    // Changing tmp_path makes the next call drop the first directory and make a new one below the
    // new base.
    ulkSetGlobalString("tmp_path", fixture.path("other"), false);
    const QString second = action->workDirectory();
    QVERIFY(!QFileInfo::exists(first));
    QCOMPARE(QFileInfo(second).path(), QFileInfo(fixture.path("other")).canonicalFilePath());

    // The action takes its directory along when it goes.
    delete fixture.action()->plugin();
    QVERIFY(!QFileInfo::exists(second));
}

void tst_InstallAction::workDirectoryNeedsUsableBase_data()
{
    QTest::addColumn<QString>("base");

    // A null string leaves tmp_path without a value; the other rows name a path that does not
    // exist and one below a regular file, so neither can hold a directory.
    QTest::newRow("unset") << QString();
    QTest::newRow("missing") << "missing";
    QTest::newRow("below a file") << "file/below";
}

void tst_InstallAction::workDirectoryNeedsUsableBase()
{
    QFETCH(QString, base);

    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup/>"));
    QVERIFY(QFile(fixture.path("file")).open(QIODevice::WriteOnly));
    // A null base is passed on unchanged, so the "unset" row gives tmp_path no value rather than a
    // path inside the fixture.
    ulkSetGlobalString("tmp_path", base.isNull() ? base : fixture.path(base), false);

    // A refused base yields a null string, not just an empty one.
    QVERIFY(fixture.action()->workDirectory().isNull());
}

// The file mode mask takes the owner's write right from the new directory:
// opened and looked at, it is not the private directory asked for.
void tst_InstallAction::workDirectoryMustBePrivateWhenOpened()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup/>"));
    ulkSetGlobalString("tmp_path", fixture.path("tmp"), false);
    const LogCapture log;
    // Worked example: a directory asked for as 0700 comes out as 0700 & ~0277 = 0500, owner read
    // and search only, so it fails the check made after opening it.
    const mode_t mask = umask(0277);

    const QString work = fixture.action()->workDirectory();
    // The old mask is put back right after the call, so the checks and cleanup that follow make
    // files normally.
    umask(mask);

    QVERIFY(work.isNull());
    // No descriptor is kept either: -1 means none is held.
    QCOMPARE(fixture.action()->workDescriptor(), -1);
    QVERIFY2(log.text().contains(" is not private; it is left alone"), qPrintable(log.text()));
}

void tst_InstallAction::workDirectoryThroughALink_data()
{
    QTest::addColumn<uid_t>("owner");
    QTest::addColumn<bool>("made");

    QTest::newRow("root's link") << uid_t(0) << true;
    // Only the owner of the link differs between the rows.
    QTest::newRow("another user's link") << uid_t(65534) << false;
}

// Made and named below where root's link led when it was looked at, so that
// re-pointing the link later moves nothing; another user's link is never
// followed at all.
void tst_InstallAction::workDirectoryThroughALink()
{
    QFETCH(uid_t, owner);
    QFETCH(bool, made);

    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup/>"));
    // QVERIFY fails here if the link cannot be made or cannot be given to owner.
    QVERIFY(makeLinkedBase(fixture, owner));
    ulkSetGlobalString("tmp_path", fixture.path("sticky/link"), false);
    const LogCapture log;

    const QString work = fixture.action()->workDirectory();

    // Only root's row may yield a directory; a refused link yields a null string.
    QCOMPARE(!work.isNull(), made);
    if (made) {
        QCOMPARE(QFileInfo(work).path(), fixture.path("real"));
        return;
    }
    // For the refused link nothing appears in the target, and the log names both the base and the
    // link with its owner's uid.
    QVERIFY(QDir(fixture.path("real")).isEmpty());
    QVERIFY2(log.text().contains("The temporary directory " + fixture.path("sticky/link")
                 + " is refused: the link " + fixture.path("sticky/link")
                 + " is owned by uid 65534, not by root"),
        qPrintable(log.text()));
}

// Read before any base was chosen: the first base the search takes, not one
// another user's variable names.
void tst_InstallAction::payloadDescriptionBelowAUsableBase()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup><product>Mine</product></setup>"));
    QVERIFY(makeLinkedBase(fixture, 65534));
    const LogCapture log;
    EnvironmentGuard environment;
    // TMPDIR names another user's link and TMP the usable tmp directory; the description must come
    // from below TMP, and nothing may be written through the refused link.
    environment.set("TMPDIR", QFile::encodeName(fixture.path("sticky/link")));
    environment.set("TMP", QFile::encodeName(fixture.path("tmp")));

    // Asked for with no workDirectory call before it, so the action has to choose a base itself in
    // order to unpack the description.
    TUlkXmlNode *description = fixture.action()->payloadDescription();

    QVERIFY(description);
    QCOMPARE(description->child("product")->text(), QString("Mine"));
    QVERIFY(QDir(fixture.path("real")).isEmpty());
    // The config is unpacked below tmp into an entry whose name starts with setup-.
    QVERIFY2(log.text().contains("unpacked config to " + fixture.path("tmp/setup-")),
        qPrintable(log.text()));
}

// A QApplication rather than a core application, since the action builds widget pages and pixmaps.
ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_InstallAction, QApplication)
#include "tst_installaction.moc"
