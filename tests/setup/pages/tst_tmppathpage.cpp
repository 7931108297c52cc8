/*
 * Tests the temporary-path page, which picks a directory to unpack the payload into, stores it in
 * the global "tmp_path" and stays hidden when a candidate qualifies. Candidates come from TMPDIR,
 * TEMP and TMP, in that order. A candidate must exist and hold the minimum free space, and it may
 * not be on a noexec mount when the description runs an installer from the payload. A path typed
 * or browsed goes through pathChange, which writes "fileMsg" and emits enableNext once. The noexec
 * cases mount small tmpfs directories and skip themselves without root.
 */
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "../../foundation/scopedmount.h"
#include "installfixture.h"
#include "rootonly.h"
#include "sharedbases.h"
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

namespace {

// The directory dialog answers what the test put there.
class AnsweredPage : public TStpTmpPathPage
{
public:
    using TStpTmpPathPage::TStpTmpPathPage;
    // Stands in for the dialog's result; a null string makes browsePath behave as though the
    // dialog was cancelled.
    QString answer;

protected:
    // Overriding this lets browsePath run without opening a real dialog.
    QString chooseDirectory(const QString &) override
    {
        return answer;
    }
};

// Descriptions with and without an installer started from the payload.
const QByteArray installerDescription
    = "<setup><product>Foo</product><version>2.0</version><component name=\"tool\">"
      "<handler>instexe</handler><installer>install.sh</installer></component></setup>";
// Neither rpm nor the documentation handler runs from the payload, so a noexec directory is still
// acceptable for this description.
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
// {product}-{version} expands to "Foo-2.0/rpm", which matches the payload file given in the row
// that uses it.
const QByteArray topLevelValueRpmDescription
    = "<setup><product>Foo</product><version>2.0</version><component name=\"pkg\">"
      "<handler>instrpm</handler><installer>{product}-{version}/rpm</installer></component>"
      "</setup>";
// For ja_JP the installer becomes tools/rpm; any other locale keeps plain "rpm".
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
    // Restoring the default keeps one row's locale out of the rows after it.
    ~LocaleCode()
    {
        ulkSetLocaleCode(QString());
    }
};

// The description packed with, unless it is null, the file at that path.
QString packWith(InstallFixture &fixture, const QByteArray &description, const QString &file)
{
    // Rows pass a null string when the payload needs no extra file.
    if (file.isNull())
        return fixture.pack(description);
    // The extra file goes in the config group, with a shell script as its content, under the row's
    // path.
    return fixture.pack(description, { { "rpmtool", "config", file.toUtf8(), "#!/bin/sh\n" } });
}

// A small tmpfs mounted noexec at a new directory of the fixture's.
std::unique_ptr<TmpfsMount> mountNoexec(const InstallFixture &fixture, const QString &name)
{
    QDir().mkpath(fixture.path(name));
    // MS_NOEXEC makes the mount refuse to run programs, which the page detects and logs.
    return std::make_unique<TmpfsMount>(fixture.path(name), "1m", MS_NOEXEC);
}

} // namespace

class tst_TmpPathPage : public QObject
{
    Q_OBJECT

private slots:
    void usableDirectoryIsTakenUnseen();
    void minimumFromThePayload();
    void shownForDebugging();
    void shownWhenNothingQualifies();
    void passesOverNoexecBases_data();
    void passesOverNoexecBases();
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
    // TMPDIR names a directory that does not exist, so the page passes over it and takes TMP.
    environment.set("TMPDIR", QFile::encodeName(fixture.path("missing")));
    environment.set("TMP", QFile::encodeName(fixture.path("tmp")));

    // false means the page is skipped; it then queues one request, for its own next pages.
    QVERIFY(!page->prepare());

    QCOMPARE(ulkGlobalString("tmp_path"), fixture.path("tmp"));
    QCOMPARE(fixture.action()->intValue("tmp_path_shown"), 0);
    QVERIFY(log.lines().contains("tmp path using: " + fixture.path("tmp")));
    QCOMPARE(fixture.action()->pendingRequests().size(), 1);
    QCOMPARE(fixture.action()->pendingRequests().first()->pages, page->nextPages());
}

// Without a minimum of its own the payload's size is asked for.
void tst_TmpPathPage::minimumFromThePayload()
{
    InstallFixture fixture;
    // "<setup/>" is 8 bytes, so 1492 spaces make a 1500-byte description.
    fixture.makePlugin(fixture.pack(QByteArray(1500 - 8, ' ') + "<setup/>"));
    auto *page = fixture.page<TStpTmpPathPage>("StpTmpPathPage");
    const LogCapture log;

    page->prepare();

    QVERIFY(log.lines().contains("tmp path free min: 0"));
    // A global minimum overrides the payload's size. At INT_MAX no candidate has room, so the next
    // prepare() shows the page and logs the shortfall.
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
    // A DEBUG level of 100 shows the page even though tmp qualifies; the path is still stored and
    // tmp_path_shown stays 0.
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
    // An INT_MAX minimum rules out every candidate.
    ulkSetGlobalInt("min_free_space", INT_MAX, false);
    QSignalSpy next(&fixture.manager(), &TUlkPluginManager::nextEnableChange);
    const LogCapture log;

    // The page stays shown, disables Next once and queues no request.
    QVERIFY(page->prepare());

    QVERIFY(log.lines().contains("Can't find a good path"));
    QCOMPARE(fixture.action()->intValue("tmp_path_shown"), 1);
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.first().first().toBool(), false);
    QVERIFY(fixture.action()->pendingRequests().isEmpty());
}

void tst_TmpPathPage::passesOverNoexecBases_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("passedOver");
    QTest::addColumn<QString>("payloadFile");
    QTest::addColumn<QString>("locale");

    // TMPDIR, the noexec "first", is passed over and TEMP's ordinary tmp is taken.
    QTest::newRow("installer: noexec, then an ordinary one")
        << installerDescription << "tmp"
        << "tmp" << QStringList("first") << QString() << QString();
    // TEMP is noexec as well, so TMP's "third" is chosen after two passed-over lines.
    QTest::newRow("installer: both noexec")
        << installerDescription << "second"
        << "third" << QStringList { "first", "second" } << QString() << QString();
    // Nothing runs from the payload, so the noexec TMPDIR is taken and nothing is logged as passed
    // over.
    QTest::newRow("rpm packages and documentation only")
        << packagesDescription << "tmp"
        << "first" << QStringList() << QString() << QString();
    QTest::newRow("rpm's installer from the payload")
        << payloadRpmDescription << "tmp"
        << "tmp" << QStringList("first") << "tools/rpm" << QString();
    // The installer is not in the payload, so noexec does not matter and "first" is kept.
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
    // Under de_DE the installer stays "rpm", which is not in the payload, so "first" is kept.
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

    // Skips the row unless the test runs as root.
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
    // The config is unpacked into "first" even in rows that pass it over later.
    QVERIFY2(log.text().contains("unpacked config to " + fixture.path("first") + "/"),
        qPrintable(log.text()));
    // Only the noexec lines are kept, in log order, so both the order and the count are compared.
    QStringList noexec = log.lines().filter(" is mounted noexec");
    QStringList expected;
    for (const QString &name : std::as_const(passedOver))
        expected << "tmppath findLocation " + fixture.path(name) + " is mounted noexec";
    QCOMPARE(noexec, expected);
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

    // The message is the same in every row; only whether Next is enabled depends on whether an
    // installer runs from the payload.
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
    // "sticky" is open to all but has the sticky bit, so it is accepted like tmp.
    QTest::newRow("usable") << "tmp" << 1 << usable << true;
    QTest::newRow("sticky and open to all") << "sticky" << 1 << usable << true;
    QTest::newRow("open to all") << "open" << 1 << shared << false;
    QTest::newRow("open to the group") << "group" << 1 << shared << false;
    QTest::newRow("another user's") << "nobodys" << 1 << shared << false;
    // A link inside "sticky" owned by another user is refused, while root's link in the same place
    // is accepted.
    QTest::newRow("through another user's link") << "sticky/theirs" << 1 << shared << false;
    QTest::newRow("through root's link") << "sticky/ours" << 1 << usable << true;
    QTest::newRow("missing") << "missing" << 1 << missing << false;
    QTest::newRow("below a file") << "file/below" << 1 << missing << false;
    QTest::newRow("a file") << "file" << 1 << missing << false;
    QTest::newRow("empty") << "" << 1 << missing << false;
    // At an INT_MAX minimum the message quotes 2147483647, and %1 stands for the free kilobytes,
    // which the test does not fix.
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
    // makeBases sets up the directories and links that the rows name, below the fixture's root.
    QVERIFY(makeBases(QDir::cleanPath(fixture.path(QString()))));
    ulkSetGlobalInt("min_free_space", minimum, false);
    page->prepare();
    fixture.build(page);
    QSignalSpy enabled(page, &TUlkPluginPage::enableNext);

    // An empty row stays empty, since fixture.path("") would name the fixture's root instead.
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
    // Checking a path must leave the default directory untouched.
    QVERIFY(QDir(fixture.path("tmp")).isEmpty());
}

// Whatever the dialog answers, a cancel included, is what leaving stores.
void tst_TmpPathPage::browseAndLeave()
{
    InstallFixture fixture;
    fixture.makePlugin(fixture.pack("<setup/>"));
    // Built directly rather than through fixture.page, so chooseDirectory is the override above.
    AnsweredPage answered(fixture.action());
    answered.prepare();
    TUlkFrame frame(nullptr, &answered);
    answered.build(&frame);
    // showing() fills pathLine with the directory prepare() picked.
    answered.showing();
    auto *field = frame.findChild<QLineEdit *>("pathLine");
    QCOMPARE(field->text(), fixture.path("tmp"));
    QSignalSpy enabled(&answered, &TUlkPluginPage::enableNext);

    answered.answer = fixture.path("cwd");
    // The chosen directory goes into the field and Next is enabled; the null answer then empties
    // the field and disables Next.
    answered.browsePath();
    QCOMPARE(field->text(), fixture.path("cwd"));
    QCOMPARE(enabled.last().first().toBool(), true);
    answered.answer = QString();
    answered.browsePath();
    QCOMPARE(field->text(), QString());
    QCOMPARE(enabled.last().first().toBool(), false);

    field->setText(fixture.path("cwd"));
    // hiding() stores whatever the field holds at that moment.
    answered.hiding();
    QCOMPARE(ulkGlobalString("tmp_path"), fixture.path("cwd"));
    QVERIFY(makeBases(QDir::cleanPath(fixture.path(QString()))));
    // "sticky/ours" is a link, and the stored path is its target, "real".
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
    // The dialog is found by its object name. It is modal and hidden, and set to pick directories
    // in the detail view.
    auto *dialog = fixture.frame().findChild<QFileDialog *>("Browse for temporary directory");
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QCOMPARE(dialog->viewMode(), QFileDialog::Detail);
    auto *ok = dialog->findChild<QPushButton *>("OK");
    QVERIFY(ok);
    QVERIFY(ok->isEnabled());

    // The change is not applied straight away; QTRY_VERIFY processes events until it lands, and
    // turning the button back on behaves the same way.
    page->enableBrowseOk(false);
    QVERIFY(ok->isEnabled());
    QTRY_VERIFY(!ok->isEnabled());
    page->enableBrowseOk(true);
    QVERIFY(!ok->isEnabled());
    QTRY_VERIFY(ok->isEnabled());
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_TmpPathPage, QApplication)
#include "tst_tmppathpage.moc"
