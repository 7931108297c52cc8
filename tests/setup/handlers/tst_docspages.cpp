/*
 * Tests, with Qt Test, the documentation installer's welcome page and destination page by driving
 * a four-page wizard inside a temporary directory. initTestCase lays out the fixtures once: a home
 * directory, empty, non-empty and hidden-only directories, a plain file, and directories and
 * symbolic links with set modes and owners. Changing owners needs privileges, so setup fails
 * without them. Each test builds a DocsWizard, which opens on the welcome page, and moves on with
 * Next, Back or the Change button, whose directory dialog a DialogAnswer answers. DestinationPage
 * lets a test fix the default destination and the free space the page sees.
 */
#include "../../foundation/environmentguard.h"
#include "../../foundation/privatesettings.h"
#include "../../payload/filetree.h"
#include "setupwizard.h"
#include "stpgetdestinationpage.h"
#include "stpgravelledocsintropage.h"
#include "ulkdiskspace.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// An owner id other than root's 0, used to make directories and links count as another user's.
constexpr uid_t otherUser = 65534;

// The default lies where the test says, and the free space can be given.
class DestinationPage : public TStpGetDestinationPage
{
public:
    DestinationPage(TUlkPluginAction *action, const QString &defaultPath)
        : TStpGetDestinationPage(action)
        , m_default(defaultPath)
    { }

    // Returns the path the test passed in, so every run starts from a known default inside the
    // temporary directory.
    QString defaultDestination() const override
    {
        return m_default;
    }

    // A negative freeMegabytes defers to the real measurement in the base class. Otherwise the
    // page sees that figure, and the check passes only if needed fits: 100 free and 500 needed
    // gives false.
    bool ulkFileSystemFreeSpace(const QString &path, int needed, int *free) override
    {
        if (freeMegabytes < 0)
            return TStpGetDestinationPage::ulkFileSystemFreeSpace(path, needed, free);
        *free = freeMegabytes;
        return needed <= *free;
    }

    // Left at -1 unless a test wants the page to see a fixed free space.
    int freeMegabytes = -1;

private:
    QString m_default;
};

// The component page, the two documentation pages and the list page.
struct DocsWizard : SetupWizard
{
    // The product element is left out of the setup description when product is null, so titles and
    // texts then read without a product name. Version 3 is what produces "Docs 3" in the titles.
    DocsWizard(const QString &defaultPath, const QString &site = QString(),
        const QString &disc = QString(), const QString &product = QStringLiteral("Docs"))
        : SetupWizard(QStringLiteral("<setup>%1<version>3</version><variant/></setup>")
                          .arg(product.isNull() ? QString() : "<product>" + product + "</product>"))
        , intro(new TStpGravelleDocsIntroPage(action, site, disc))
        , destination(new DestinationPage(action, defaultPath))
    {
        add(new TUlkPluginPage(
            action, QStringLiteral("StpComponentPage"), QString(), "StpGravelleDocsIntroPage"));
        add(intro);
        add(destination);
        add(new TUlkPluginPage(action, QStringLiteral("StpListPage"), QString(), nullptr));
        // start shows the component page, and the next call moves on, so every test begins with
        // the welcome page shown.
        start();
        widget.next();
    }

    // Finds the label by its object name on the shown wizard, for example "fpHead", "fpMsg" or
    // "destIndicator".
    QString text(const char *label) const
    {
        return child<QLabel>(QLatin1String(label))->text();
    }

    void change()
    {
        // Clicks the destination page's Change button, which opens the directory dialog that a
        // live DialogAnswer answers.
        child<QPushButton>(QStringLiteral("fpPushButton"))->click();
    }

    TStpGravelleDocsIntroPage *intro;
    DestinationPage *destination;
};

} // namespace

class tst_DocsPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void welcome_data();
    void welcome();
    void startsAtInitialDestination_data();
    void startsAtInitialDestination();
    void validatesChosenDestination_data();
    void validatesChosenDestination();
    void freeSpaceIsMeasuredWhereThePathWouldBe();
    void showingAgainStartsOver();
    void cancelledDialogChangesNothing();

private:
    // Resolves a fixture name inside the temporary directory; every path the tests compare is
    // built this way.
    QString path(const QString &name) const
    {
        return m_dir.filePath(name);
    }

    QTemporaryDir m_dir;
    EnvironmentGuard m_environment;
};

void tst_DocsPages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // HOME points into the temporary directory, so the fallback used when the default cannot be
    // made ("home/Help") lands there too.
    m_environment.set("HOME", QFile::encodeName(path(QStringLiteral("home"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("home"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("default"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("empty"))));
    // The name holds markup characters so the tests can check that messages naming this path are
    // HTML-escaped.
    QVERIFY(writeFile(path(QStringLiteral("full <b>/doc.txt")), "x"));
    // Holds only a dot file, which must count as empty.
    QVERIFY(writeFile(path(QStringLiteral("hidden/.doc")), "x"));
    // A plain file, so no directory can be made below it.
    QVERIFY(writeFile(path(QStringLiteral("plain")), "x"));
    // Places other users control: a directory all may write to, one of
    // another user's, and in a sticky one their link to root's "real";
    // beside it root's own link there.
    const auto made = [this](const char *name, mode_t mode, uid_t owner) {
        // mkdir's mode is reduced by the umask, so chmod then sets the exact mode; a group id of
        // -1 tells chown to leave the group unchanged.
        const QByteArray made = QFile::encodeName(path(QLatin1String(name)));
        return mkdir(made.constData(), 0700) == 0 && chmod(made.constData(), mode) == 0
            && chown(made.constData(), owner, gid_t(-1)) == 0;
    };
    // "open" is writable by all, "nobodys" belongs to another user, "sticky" has the sticky bit
    // and is writable by all, and "real" is the links' target.
    QVERIFY(made("open", 0777, 0) && made("nobodys", 0755, otherUser) && made("sticky", 01777, 0)
        && made("real", 0755, 0));
    for (const auto &[name, owner] :
        { std::pair("sticky/theirs", otherUser), std::pair("sticky/ours", uid_t(0)) }) {
        const QByteArray link = QFile::encodeName(path(QLatin1String(name)));
        QVERIFY(symlink(QFile::encodeName(path("real")).constData(), link.constData()) == 0);
        // lchown sets the owner of the link itself, not of "real". The destination page must
        // reject the other user's link and accept root's.
        QVERIFY(lchown(link.constData(), owner, gid_t(-1)) == 0);
    }
}

void tst_DocsPages::welcome_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("disc");
    QTest::addColumn<QString>("shownSite");
    QTest::addColumn<QString>("shownDisc");

    // With site and disc unset, the page falls back to the neutral wording checked in shownSite
    // and shownDisc.
    QTest::newRow("neutral") << "Docs" << QString() << QString()
                             << QStringLiteral("the Docs web site")
                             << QStringLiteral("documentation");
    QTest::newRow("given") << "Docs" << QStringLiteral("docs.example") << QStringLiteral("Library")
                           << QStringLiteral("docs.example") << QStringLiteral("Library");
    QTest::newRow("no product named")
        << QString() << QString() << QString() << QStringLiteral("the web site")
        << QStringLiteral("documentation");
}

void tst_DocsPages::welcome()
{
    QFETCH(QString, product);
    QFETCH(QString, site);
    QFETCH(QString, disc);
    QFETCH(QString, shownSite);
    QFETCH(QString, shownDisc);

    DocsWizard wizard(path(QStringLiteral("default/Help")), site, disc, product);
    QSignalSpy backs(&wizard.widget, &TUlkPluginWidget::enableBack);
    QCOMPARE(wizard.shownPage(), wizard.intro);
    // A name the description leaves unset reads as nothing.
    const QString named = product.isNull() ? QString() : ' ' + product;
    QCOMPARE(wizard.intro->title(), QString(named + " 3 Installer").trimmed());
    const QString text = wizard.text("fpHead");
    QVERIFY2(text.startsWith("Welcome to the" + named + " installer.<p>"), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("<br><b>%1</b><br>").arg(shownSite)));
    QVERIFY(text.contains(QStringLiteral("as a PDF on the %1 CD.").arg(shownDisc)));
    QVERIFY(text.endsWith("<p>Click Next to install the" + named + "."));
    QVERIFY(wizard.nextEnabled());

    // The destination page's header repeats the same product name.
    wizard.widget.next();
    QCOMPARE(wizard.shownPage(), wizard.destination);
    QCOMPARE(wizard.text("fpHead"),
        "Select the directory where you would like to install the" + named
            + " documentation.  You must have permission to write to this directory.");
}

void tst_DocsPages::startsAtInitialDestination_data()
{
    QTest::addColumn<QString>("defaultPath");
    QTest::addColumn<QString>("initial");

    QTest::newRow("default to be made")
        << QStringLiteral("default/Help") << QStringLiteral("default/Help");
    QTest::newRow("default there, not empty")
        << QStringLiteral("full <b>") << QStringLiteral("full <b>");
    // A default below a plain file cannot be made, so the page starts at HOME/Help instead.
    QTest::newRow("default below a file")
        << QStringLiteral("plain/Help") << QStringLiteral("home/Help");
}

void tst_DocsPages::startsAtInitialDestination()
{
    QFETCH(QString, defaultPath);
    QFETCH(QString, initial);

    DocsWizard wizard(path(defaultPath));
    // Moves from the welcome page to the destination page.
    wizard.widget.next();
    QCOMPARE(wizard.shownPage(), wizard.destination);
    QCOMPARE(wizard.destination->title(), QStringLiteral("Select destination for Docs 3"));
    QCOMPARE(wizard.destination->destinationText(), path(initial));
    QCOMPARE(wizard.text("destIndicator"), path(initial));
    QCOMPARE(wizard.text("fpMsg"), QString());
    QVERIFY(wizard.nextEnabled());
    // Checking whether it can be made leaves nothing behind.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("default/Help"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("home/Help"))));
}

void tst_DocsPages::validatesChosenDestination_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("freeMegabytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");

    const QString notEmpty = QStringLiteral(
        "The directory %1 is not empty.  Select Next if you would like to install to this "
        "destination anyway, or Change to choose an alternate destination.");
    QTest::newRow("empty") << QStringLiteral("empty") << -1 << QString() << true;
    QTest::newRow("to be made") << QStringLiteral("empty/Help") << -1 << QString() << true;
    QTest::newRow("only hidden files") << QStringLiteral("hidden") << -1 << QString() << true;
    // A non-empty directory only warns: the message is shown but Next stays enabled.
    QTest::newRow("not empty") << QStringLiteral("full <b>") << -1 << notEmpty << true;
    QTest::newRow("below a file") << QStringLiteral("plain/Help") << -1
                                  << QStringLiteral("You do not have permission to write to %1")
                                  << false;
    const QString othersControl = QStringLiteral(
        "The path %1 leads through a directory or link that other users can change, so the "
        "documentation cannot be installed there safely. Please choose another destination.");
    QTest::newRow("another user's link")
        << QStringLiteral("sticky/theirs") << -1 << othersControl << false;
    QTest::newRow("through another user's link")
        << QStringLiteral("sticky/theirs/Help") << -1 << othersControl << false;
    QTest::newRow("below a directory others can write")
        << QStringLiteral("open/Help") << -1 << othersControl << false;
    QTest::newRow("below another user's directory")
        << QStringLiteral("nobodys/Help") << -1 << othersControl << false;
    QTest::newRow("through root's link")
        << QStringLiteral("sticky/ours/Help") << -1 << QString() << true;
    // Free space is fixed at 100 MB against the 500 set as src_size, which yields the size message
    // and a rejection.
    QTest::newRow("too little room")
        << QStringLiteral("empty") << 100
        << QStringLiteral("The path is on a filesystem which does not have enough free space to "
                          "accommodate the documentation. The filesystem has 100 MB free; 500 MB "
                          "are required.")
        << false;
}

void tst_DocsPages::validatesChosenDestination()
{
    QFETCH(QString, chosen);
    QFETCH(int, freeMegabytes);
    QFETCH(QString, message);
    QFETCH(bool, accepted);

    DocsWizard wizard(path(QStringLiteral("default/Help")));
    wizard.action->setInt(QStringLiteral("src_size"), 500, false);
    // -1 leaves the real measurement in force for every row but the last.
    wizard.destination->freeMegabytes = freeMegabytes;
    wizard.widget.next();

    // Makes the next directory dialog return the chosen path and records the title and directory
    // it was opened with.
    DialogAnswer answer(path(chosen));
    wizard.change();
    QCOMPARE(answer.seen.title, QStringLiteral("Select writable destination..."));
    // The dialog opens at the parent of the current destination: default/Help gives default.
    QCOMPARE(answer.seen.directory, path(QStringLiteral("default")));
    // The row's %1 is filled with the chosen path, escaped, and coloured red. "full <b>" thus
    // appears as "full &lt;b&gt;".
    const QString expected = message.isNull() ? QString()
                                              : QStringLiteral("<font color=red>%1</font>")
                                                    .arg(message.arg(path(chosen)).toHtmlEscaped());
    QCOMPARE(wizard.text("fpMsg"), expected);
    QCOMPARE(wizard.nextEnabled(), accepted);
    QCOMPARE(wizard.text("destIndicator"), path(chosen));
    // The indicator always shows the chosen path. Only an accepted choice replaces the
    // destination, so a rejected one leaves default/Help.
    QCOMPARE(wizard.destination->destinationText(),
        path(accepted ? chosen : QStringLiteral("default/Help")));
}

void tst_DocsPages::freeSpaceIsMeasuredWhereThePathWouldBe()
{
    DocsWizard wizard(path(QStringLiteral("default/Help")));
    // Measured on the temporary directory in megabytes (units of 1024 * 1024 bytes) as a reference
    // for the page's own figure.
    const int measured = ulkAvailableDiskSpace(m_dir.path(), 1024 * 1024);
    QVERIFY(measured > 0);
    int free = -1;
    QVERIFY(wizard.destination->ulkFileSystemFreeSpace(
        path(QStringLiteral("missing/deeper/Help")), 1, &free));
    // The path's directories do not exist, so the page has to measure at the nearest existing
    // ancestor. The 64 MB slack allows for other activity changing free space between the two
    // readings.
    QVERIFY2(qAbs(free - measured) < 64, qPrintable(QString::number(free)));
    // Asking for 1024 MB more than was measured must fail.
    QVERIFY(!wizard.destination->ulkFileSystemFreeSpace(
        path(QStringLiteral("missing")), measured + 1024, &free));
}

void tst_DocsPages::showingAgainStartsOver()
{
    DocsWizard wizard(path(QStringLiteral("default/Help")));
    wizard.widget.next();
    DialogAnswer answer(path(QStringLiteral("empty")));
    wizard.change();
    // Next from the destination page stores the choice in both the action's value and its setting.
    wizard.widget.next();
    QCOMPARE(wizard.shownPage()->objectName(), QStringLiteral("StpListPage"));
    QCOMPARE(wizard.action->stringValue(QStringLiteral("destination_path")),
        path(QStringLiteral("empty")));
    QCOMPARE(
        wizard.action->setting(QStringLiteral("destination_path")), path(QStringLiteral("empty")));

    // Coming back shows the page afresh at its default, not at the choice made before.
    wizard.widget.back();
    QCOMPARE(wizard.shownPage(), wizard.destination);
    QCOMPARE(wizard.destination->destinationText(), path(QStringLiteral("default/Help")));
    QCOMPARE(wizard.text("destIndicator"), path(QStringLiteral("default/Help")));
}

void tst_DocsPages::cancelledDialogChangesNothing()
{
    DocsWizard wizard(path(QStringLiteral("default/Help")));
    wizard.widget.next();
    {
        // The first choice, a non-empty directory, leaves a warning and a destination to compare
        // against.
        DialogAnswer answer(path(QStringLiteral("full <b>")));
        wizard.change();
    }
    const QString message = wizard.text("fpMsg");
    QVERIFY(!message.isEmpty());
    // Records how many entries nexts holds, to confirm cancelling adds none.
    const qsizetype nexts = wizard.nexts.size();

    // A DialogAnswer with no path stands for a cancelled dialog; destination, indicator and
    // message must all stay as they were.
    DialogAnswer answer;
    wizard.change();
    QCOMPARE(wizard.destination->destinationText(), path(QStringLiteral("full <b>")));
    QCOMPARE(wizard.text("destIndicator"), path(QStringLiteral("full <b>")));
    QCOMPARE(wizard.text("fpMsg"), message);
    QCOMPARE(wizard.nexts.size(), nexts);
}

// QApplication is needed because the pages build widgets such as QLabel and QPushButton.
ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_DocsPages, QApplication)
#include "tst_docspages.moc"
