#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "../../foundation/tmpfsmount.h"
#include "../../payload/filetree.h"
#include "installfixture.h"
#include "rootonly.h"
#include "stptmplocation.h"
#include "stptmppathpage.h"
#include "ulkframe.h"
#include "ulkglobal.h"
#include "ulklocale.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <climits>
#include <memory>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The directory dialog answers what the test put there.
class AnsweredPage : public TStpTmpPathPage
{
public:
    using TStpTmpPathPage::TStpTmpPathPage;
    QString answer;

protected:
    QString chooseDirectory(const QString &) override
    {
        return answer;
    }
};

constexpr uid_t otherUser = 65534;

// Bases that other users can write to, with and without the sticky bit, and
// one that another user owns; and in the sticky one links to root's own
// "real": "theirs" of another user, "ours" of root.
bool makeBases(const InstallFixture &fixture)
{
    const auto made = [&fixture](const char *name, mode_t mode, uid_t owner) {
        const QByteArray path = QFile::encodeName(fixture.path(QLatin1String(name)));
        return mkdir(path.constData(), 0700) == 0 && chmod(path.constData(), mode) == 0
            && chown(path.constData(), owner, gid_t(-1)) == 0;
    };
    const auto linked = [&fixture](const char *name, uid_t owner) {
        const QByteArray path = QFile::encodeName(fixture.path(QLatin1String(name)));
        return symlink(QFile::encodeName(fixture.path("real")).constData(), path.constData()) == 0
            && lchown(path.constData(), owner, gid_t(-1)) == 0;
    };
    return made("open", 0777, 0) && made("sticky", 01777, 0) && made("group", 0770, 0)
        && made("nobodys", 0755, otherUser) && made("real", 0755, 0)
        && linked("sticky/theirs", otherUser) && linked("sticky/ours", 0);
}

// Descriptions with and without an installer started from the payload.
const QByteArray installerDescription
    = "<setup><product>Foo</product><version>2.0</version><component name=\"tool\">"
      "<handler>instexe</handler><installer>install.sh</installer></component></setup>";
const QByteArray packagesDescription
    = "<setup><product>Foo</product><version>2.0</version><component name=\"pkg\">"
      "<handler>instrpm</handler><installer>rpm</installer></component>"
      "<component name=\"docs\"><handler>gvdocsinstaller</handler></component></setup>";
// rpm's installer of the payload's own, when the payload holds it.
const QByteArray payloadRpmDescription
    = "<setup><product>Foo</product><version>2.0</version><component name=\"pkg\">"
      "<handler>instrpm</handler><installer>tools/rpm</installer></component></setup>";

// The same installer named through values of the component's, of the
// description's top level, and of the "locale" child for ja_JP.
const QByteArray componentValueRpmDescription
    = "<setup><product>Foo</product><version>2.0</version><component name=\"pkg\">"
      "<handler>instrpm</handler><tooldir>tools</tooldir><installer>{tooldir}/rpm</installer>"
      "</component></setup>";
const QByteArray topLevelValueRpmDescription
    = "<setup><product>Foo</product><version>2.0</version><component name=\"pkg\">"
      "<handler>instrpm</handler><installer>{product}-{version}/rpm</installer></component>"
      "</setup>";
const QByteArray localizedRpmDescription
    = "<setup><product>Foo</product><version>2.0</version><component name=\"pkg\">"
      "<handler>instrpm</handler><installer>rpm</installer>"
      "<locale name=\"ja_JP\"><installer>tools/rpm</installer></locale></component></setup>";

// The user's locale as a row gives it, worked out again afterwards.
class LocaleCode
{
public:
    explicit LocaleCode(const QString &code)
    {
        ulkSetLocaleCode(code);
    }
    ~LocaleCode()
    {
        ulkSetLocaleCode(QString());
    }
};

// The description packed with, unless it is null, the file at that path.
QString packWith(InstallFixture &fixture, const QByteArray &description, const QString &file)
{
    if (file.isNull())
        return fixture.pack(description);
    return fixture.pack(description, { { "rpmtool", "config", file.toUtf8(), "#!/bin/sh\n" } });
}

// A small tmpfs mounted noexec at a new directory of the fixture's.
std::unique_ptr<TmpfsMount> mountNoexec(const InstallFixture &fixture, const QString &name)
{
    QDir().mkpath(fixture.path(name));
    return std::make_unique<TmpfsMount>(fixture.path(name), "1m", MS_NOEXEC);
}

// In a mount namespace of the child's own, so that /tmp and /var/tmp can be
// mounted noexec without the machine seeing it: the exit code says what the
// search answered.
int searchWithEveryCandidateNoexec()
{
    if (unshare(CLONE_NEWNS) != 0
        || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return 10;
    for (const char *base : { "/tmp", "/var/tmp" }) {
        if (mount("tmpfs", base, "tmpfs", MS_NOEXEC, "size=1m") != 0)
            return 10;
    }
    setenv("TMPDIR", "/tmp", 1);
    setenv("TEMP", "/var/tmp", 1);
    unsetenv("TMP");
    if (!stpFindTmpLocation(0, true).isEmpty())
        return 1;
    return stpFindTmpLocation(0, false) == QLatin1String("/tmp") ? 0 : 2;
}

} // namespace

class tst_TmpPathPage : public QObject
{
    Q_OBJECT

private slots:
    void usableDirectoryIsTakenUnseen();
    void probeLeavesEverythingAsItWas();
    void minimumFromThePayload();
    void shownForDebugging();
    void shownWhenNothingQualifies();
    void passesOverSharedBases_data();
    void passesOverSharedBases();
    void takesTheBaseWithItsLinksResolved();
    void passesOverNoexecBases_data();
    void passesOverNoexecBases();
    void nothingFoundWhenEveryCandidateIsNoexec();
    void typedNoexecBase_data();
    void typedNoexecBase();
    void pathChange_data();
    void pathChange();
    void browseAndLeave();
    void browseDialogOkFollowsItsSlots();
};

void tst_TmpPathPage::usableDirectoryIsTakenUnseen()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup/>"));
    auto *page = fixture.page<TStpTmpPathPage>("StpTmpPathPage");
    const LogCapture log;
    EnvironmentGuard environment;
    environment.set("TMPDIR", QFile::encodeName(fixture.path("missing")));
    environment.set("TMP", QFile::encodeName(fixture.path("tmp")));

    QVERIFY(!page->prepare());

    QCOMPARE(ulkGlobalString("tmp_path"), fixture.path("tmp"));
    QCOMPARE(fixture.action()->intValue("tmp_path_shown"), 0);
    QVERIFY(log.lines().contains("tmp path using: " + fixture.path("tmp")));
    QCOMPARE(fixture.action()->pendingRequests().size(), 1);
    QCOMPARE(fixture.action()->pendingRequests().first()->pages, page->nextPages());
}

void tst_TmpPathPage::probeLeavesEverythingAsItWas()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup/>"));
    QVERIFY(writeFile(fixture.path("tmp/tmp.txt"), "mine"));

    QCOMPARE(stpFindTmpLocation(1, true), fixture.path("tmp"));

    QCOMPARE(QDir(fixture.path("tmp")).entryList(QDir::Files), QStringList("tmp.txt"));
    QCOMPARE(readFile(fixture.path("tmp/tmp.txt")), QByteArray("mine"));
}

// Without a minimum of its own the payload's size is asked for.
void tst_TmpPathPage::minimumFromThePayload()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack(QByteArray(1500 - 8, ' ') + "<setup/>"));
    auto *page = fixture.page<TStpTmpPathPage>("StpTmpPathPage");
    const LogCapture log;

    page->prepare();

    QVERIFY(log.lines().contains("tmp path free min: 0"));
    ulkSetGlobalInt("min_free_space", INT_MAX, false);
    QVERIFY(page->prepare());
    QVERIFY(
        log.lines().contains(QStringLiteral("tmppath findLocation %1 does not have enough space %2")
                                 .arg(fixture.path("tmp"))
                                 .arg(INT_MAX)));
}

void tst_TmpPathPage::shownForDebugging()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup/>"));
    auto *page = fixture.page<TStpTmpPathPage>("StpTmpPathPage");
    ulkSetGlobalInt("DEBUG", 100, false);

    QVERIFY(page->prepare());
    QCOMPARE(ulkGlobalString("tmp_path"), fixture.path("tmp"));
    QCOMPARE(fixture.action()->intValue("tmp_path_shown"), 0);
}

void tst_TmpPathPage::shownWhenNothingQualifies()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup/>"));
    auto *page = fixture.page<TStpTmpPathPage>("StpTmpPathPage");
    ulkSetGlobalInt("min_free_space", INT_MAX, false);
    QSignalSpy next(&fixture.manager(), &TUlkPluginManager::nextEnableChange);
    const LogCapture log;

    QVERIFY(page->prepare());

    QVERIFY(log.lines().contains("Can't find a good path"));
    QCOMPARE(fixture.action()->intValue("tmp_path_shown"), 1);
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.first().first().toBool(), false);
    QVERIFY(fixture.action()->pendingRequests().isEmpty());
}

void tst_TmpPathPage::passesOverSharedBases_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("reason");

    QTest::newRow("open to all") << "open"
                                 << "the directory {dir}/open is writable by group or others";
    QTest::newRow("another user's")
        << "nobodys"
        << "the directory {dir}/nobodys is owned by uid 65534, not by root";
    // The link could be re-pointed at a directory of theirs as soon as the
    // work directory is made.
    QTest::newRow("through another user's link")
        << "sticky/theirs"
        << "the link {dir}/sticky/theirs is owned by uid 65534, not by root";
}

// Another user could rename the work directory away there, or change where
// its path leads.
void tst_TmpPathPage::passesOverSharedBases()
{
    QFETCH(QString, first);
    QFETCH(QString, reason);

    InstallFixture fixture;
    QVERIFY(makeBases(fixture));
    // Made before TMPDIR names a directory root would not write its log in.
    const LogCapture log;
    EnvironmentGuard environment;
    environment.set("TMPDIR", QFile::encodeName(fixture.path(first)));
    environment.set("TMP", QFile::encodeName(fixture.path("sticky")));

    QCOMPARE(stpFindTmpLocation(0, false), fixture.path("sticky"));

    QVERIFY2(log.lines().contains("tmppath findLocation " + fixture.path(first)
                 + " can be changed by other users: "
                 + reason.replace("{dir}", QDir::cleanPath(fixture.path(QString())))),
        qPrintable(log.text()));
}

// What is stored is where root's link led when it was looked at, so nothing
// done to the link later moves the run.
void tst_TmpPathPage::takesTheBaseWithItsLinksResolved()
{
    InstallFixture fixture;
    QVERIFY(makeBases(fixture));
    EnvironmentGuard environment;
    environment.set("TMPDIR", QFile::encodeName(fixture.path("sticky/ours")));

    QCOMPARE(stpFindTmpLocation(0, false), fixture.path("real"));
}

void tst_TmpPathPage::passesOverNoexecBases_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("passedOver");
    QTest::addColumn<QString>("payloadFile");
    QTest::addColumn<QString>("locale");

    QTest::newRow("installer: noexec, then an ordinary one")
        << installerDescription << "tmp"
        << "tmp" << QStringList("first") << QString() << QString();
    QTest::newRow("installer: both noexec")
        << installerDescription << "second"
        << "third" << QStringList { "first", "second" } << QString() << QString();
    QTest::newRow("rpm packages and documentation only")
        << packagesDescription << "tmp"
        << "first" << QStringList() << QString() << QString();
    QTest::newRow("rpm's installer from the payload")
        << payloadRpmDescription << "tmp"
        << "tmp" << QStringList("first") << "tools/rpm" << QString();
    QTest::newRow("rpm's installer, not in the payload")
        << payloadRpmDescription << "tmp"
        << "first" << QStringList() << "tools/other" << QString();
    QTest::newRow("rpm's installer named by a value of the component")
        << componentValueRpmDescription << "tmp"
        << "tmp" << QStringList("first") << "tools/rpm" << QString();
    QTest::newRow("rpm's installer named by values of the description")
        << topLevelValueRpmDescription << "tmp"
        << "tmp" << QStringList("first") << "Foo-2.0/rpm" << QString();
    QTest::newRow("rpm's installer of the ja_JP locale, from the payload")
        << localizedRpmDescription << "tmp"
        << "tmp" << QStringList("first") << "tools/rpm"
        << "ja_JP";
    QTest::newRow("rpm's installer of another locale, not in the payload")
        << localizedRpmDescription << "tmp"
        << "first" << QStringList() << "tools/rpm"
        << "de_DE";
}

// TMPDIR names a tmpfs mounted noexec, TEMP the next candidate and TMP an
// ordinary directory. What only reads, the first read of the payload's
// description, takes the noexec one all the same.
void tst_TmpPathPage::passesOverNoexecBases()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, temp);
    QFETCH(QString, chosen);
    QFETCH(QStringList, passedOver);
    QFETCH(QString, payloadFile);
    QFETCH(QString, locale);

    ULK_REQUIRE_ROOT("mounting a tmpfs needs root");
    const LocaleCode localeCode(locale);
    InstallFixture fixture;
    const auto first = mountNoexec(fixture, "first");
    const auto second = mountNoexec(fixture, "second");
    ULK_REQUIRE_MOUNT(*first);
    ULK_REQUIRE_MOUNT(*second);
    QVERIFY(QDir().mkpath(fixture.path("third")));
    fixture.makePlugin(packWith(fixture, description, payloadFile));
    auto *page = fixture.page<TStpTmpPathPage>("StpTmpPathPage");
    const LogCapture log;
    EnvironmentGuard environment;
    environment.set("TMPDIR", QFile::encodeName(fixture.path("first")));
    environment.set("TEMP", QFile::encodeName(fixture.path(temp)));
    environment.set("TMP", QFile::encodeName(fixture.path("third")));

    QVERIFY(!page->prepare());

    QCOMPARE(ulkGlobalString("tmp_path"), fixture.path(chosen));
    QVERIFY2(log.text().contains("unpacked config to " + fixture.path("first") + "/"),
        qPrintable(log.text()));
    QStringList noexec = log.lines().filter(" is mounted noexec");
    QStringList expected;
    for (const QString &name : std::as_const(passedOver))
        expected << "tmppath findLocation " + fixture.path(name) + " is mounted noexec";
    QCOMPARE(noexec, expected);
}

// Then the page shows as when none is good; what only reads still finds
// a base.
void tst_TmpPathPage::nothingFoundWhenEveryCandidateIsNoexec()
{
    ULK_REQUIRE_ROOT("a mount namespace of its own needs root");
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0)
        _exit(searchWithEveryCandidateNoexec());
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10)
        QSKIP("cannot mount in a mount namespace of its own here");
    QCOMPARE(WEXITSTATUS(status), 0);
}

void tst_TmpPathPage::typedNoexecBase_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<bool>("next");
    QTest::addColumn<QString>("payloadFile");

    QTest::newRow("installer started from the payload")
        << installerDescription << false << QString();
    QTest::newRow("rpm packages and documentation only")
        << packagesDescription << true << QString();
    QTest::newRow("rpm's installer from the payload")
        << payloadRpmDescription << false << "tools/rpm";
}

void tst_TmpPathPage::typedNoexecBase()
{
    QFETCH(QByteArray, description);
    QFETCH(bool, next);
    QFETCH(QString, payloadFile);

    ULK_REQUIRE_ROOT("mounting a tmpfs needs root");
    InstallFixture fixture;
    const auto noexec = mountNoexec(fixture, "noexec");
    ULK_REQUIRE_MOUNT(*noexec);
    fixture.makePlugin(packWith(fixture, description, payloadFile));
    auto *page = fixture.page<TStpTmpPathPage>("StpTmpPathPage");
    page->prepare();
    fixture.build(page);
    QSignalSpy enabled(page, &TUlkPluginPage::enableNext);

    page->pathChange(fixture.path("noexec"));

    QCOMPARE(fixture.frame().findChild<QLabel *>("fileMsg")->text(),
        QString("The path you have entered is on a file system mounted noexec. The installers "
                "cannot be started from a directory on a file system mounted noexec."));
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(enabled.first().first().toBool(), next);
}

void tst_TmpPathPage::pathChange_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("next");

    // Named from the payload's description, which has no variant, and the
    // uncaptioned window.
    const QString usable = "The path you have entered is writable and contains enough space to "
                           "install Foo 2.0";
    const QString missing = "The path you have entered is incomplete or cannot be created.";
    const QString shared = "The path you have entered can be changed by other users, so Setup "
                           "cannot unpack there safely. Please choose a directory that only you "
                           "can change, or one with the sticky bit set such as /tmp.";
    QTest::newRow("usable") << "tmp" << 1 << usable << true;
    QTest::newRow("sticky and open to all") << "sticky" << 1 << usable << true;
    QTest::newRow("open to all") << "open" << 1 << shared << false;
    QTest::newRow("open to the group") << "group" << 1 << shared << false;
    QTest::newRow("another user's") << "nobodys" << 1 << shared << false;
    QTest::newRow("through another user's link") << "sticky/theirs" << 1 << shared << false;
    QTest::newRow("through root's link") << "sticky/ours" << 1 << usable << true;
    QTest::newRow("missing") << "missing" << 1 << missing << false;
    QTest::newRow("below a file") << "file/below" << 1 << missing << false;
    QTest::newRow("a file") << "file" << 1 << missing << false;
    QTest::newRow("empty") << "" << 1 << missing << false;
    QTest::newRow("too small")
        << "tmp" << INT_MAX
        << "The path you have entered is on a filesystem which does not have "
           "enough free space for Setup to unpack the files required "
           "to install Foo 2.0. The filesystem has %1 free kilobytes but "
           "2147483647 are required."
        << false;
}

void tst_TmpPathPage::pathChange()
{
    QFETCH(QString, path);
    QFETCH(int, minimum);
    QFETCH(QString, message);
    QFETCH(bool, next);

    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup><product>Foo</product><version>2.0</version></setup>"));
    auto *page = fixture.page<TStpTmpPathPage>("StpTmpPathPage");
    QVERIFY(QFile(fixture.path("file")).open(QIODevice::WriteOnly));
    QVERIFY(makeBases(fixture));
    ulkSetGlobalInt("min_free_space", minimum, false);
    page->prepare();
    fixture.build(page);
    QSignalSpy enabled(page, &TUlkPluginPage::enableNext);

    page->pathChange(path.isEmpty() ? path : fixture.path(path));

    // Free space moves while other work goes on: any figure will do.
    QStringList parts = message.split("%1");
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    const QString pattern = parts.join("\\d+");
    const QString shown = fixture.frame().findChild<QLabel *>("fileMsg")->text();
    QVERIFY2(
        QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(shown).hasMatch(),
        qPrintable(shown));
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(enabled.first().first().toBool(), next);
    QVERIFY(QDir(fixture.path("tmp")).isEmpty());
}

// Whatever the dialog answers, a cancel included, is what leaving stores.
void tst_TmpPathPage::browseAndLeave()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup/>"));
    AnsweredPage answered(fixture.action());
    answered.prepare();
    TUlkFrame frame(nullptr, &answered);
    answered.build(&frame);
    answered.showing();
    auto *field = frame.findChild<QLineEdit *>("pathLine");
    QCOMPARE(field->text(), fixture.path("tmp"));
    QSignalSpy enabled(&answered, &TUlkPluginPage::enableNext);

    answered.answer = fixture.path("cwd");
    answered.browsePath();
    QCOMPARE(field->text(), fixture.path("cwd"));
    QCOMPARE(enabled.last().first().toBool(), true);
    answered.answer = QString();
    answered.browsePath();
    QCOMPARE(field->text(), QString());
    QCOMPARE(enabled.last().first().toBool(), false);

    field->setText(fixture.path("cwd"));
    answered.hiding();
    QCOMPARE(ulkGlobalString("tmp_path"), fixture.path("cwd"));
    QVERIFY(makeBases(fixture));
    field->setText(fixture.path("sticky/ours"));
    answered.hiding();
    QCOMPARE(ulkGlobalString("tmp_path"), fixture.path("real"));
}

// The page builds the dialog but never shows it; its OK button changes only
// once the events in hand are done.
void tst_TmpPathPage::browseDialogOkFollowsItsSlots()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup/>"));
    auto *page = fixture.page<TStpTmpPathPage>("StpTmpPathPage");
    page->prepare();
    QVERIFY(fixture.build(page));
    auto *dialog = fixture.frame().findChild<QFileDialog *>("Browse for temporary directory");
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QCOMPARE(dialog->viewMode(), QFileDialog::Detail);
    auto *ok = dialog->findChild<QPushButton *>("OK");
    QVERIFY(ok);
    QVERIFY(ok->isEnabled());

    page->enableBrowseOk(false);
    QVERIFY(ok->isEnabled());
    QTRY_VERIFY(!ok->isEnabled());
    page->enableBrowseOk(true);
    QVERIFY(!ok->isEnabled());
    QTRY_VERIFY(ok->isEnabled());
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_TmpPathPage, QApplication)
#include "tst_tmppathpage.moc"
