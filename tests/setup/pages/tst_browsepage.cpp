/*
 * Drives the browse page of the setup wizard, which sits between a component page and a list page,
 * and checks how the browser element of the setup description shapes the file dialog. It also
 * checks how a chosen target, a validator and moving back and forth change the page. Each test
 * builds a BrowseWizard, which already shows the page after the component page when its
 * constructor returns. Clicks on the page's button are answered by a DialogAnswer made beforehand,
 * and the tests compare what it recorded. Every answer returns the temporary directory, so results
 * are checked against its path.
 */
#include "../../foundation/privatesettings.h"
#include "setupwizard.h"
#include "stpbrowsepage.h"
#include "stpbrowsevalidator.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Refuses every path and puts the path inside angle brackets in its message, so a test can see
// whether the page escapes the text before showing it.
class RejectingValidator : public TStpBrowseValidator
{
public:
    bool validate(const QString &path) override
    {
        setMessage(QStringLiteral("No <installer> in %1").arg(path));
        return false;
    }
};

// The component page, the browse page and the list page after it.
struct BrowseWizard : SetupWizard
{
    // The browser text is spliced into the description as %1, so an empty string leaves no browser
    // element at all. The component page names "StpBrowsePage" as its next page. The closing
    // next() leaves the component page, and the wizard then shows the browse page, or the list
    // page when the browse page is left out.
    explicit BrowseWizard(const QString &browser, TStpBrowseValidator *validator = nullptr)
        : SetupWizard(QStringLiteral("<setup><product>Prod</product><version>2.0</version>"
                                     "<variant/>%1</setup>")
                          .arg(browser))
    {
        setupManager->setBrowseValidator(validator);
        add(new TUlkPluginPage(
            action, QStringLiteral("StpComponentPage"), QString(), "StpBrowsePage"));
        add(page);
        add(new TUlkPluginPage(action, QStringLiteral("StpListPage"), QString(), nullptr));
        start();
        widget.next();
    }

    QString targetText() const
    {
        return child<QLabel>(QStringLiteral("targetPath"))->text();
    }

    QPushButton *button() const
    {
        return child<QPushButton>(QStringLiteral("fpPushButton"));
    }

    QString message() const
    {
        return child<QLabel>(QStringLiteral("fpMsg"))->text();
    }

    // A default member initializer runs after the base class is built and before the constructor
    // body, so action already exists here and add(page) in the body gets a constructed page.
    TStpBrowsePage *page = new TStpBrowsePage(action);
};

} // namespace

class tst_BrowsePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void leftOutWithoutBrowser();
    void choosesTarget_data();
    void choosesTarget();
    void comingBackStartsFromTheChoice();
    void rejectedTargetFallsBack();
    void cancelledDialogChangesNothing();

private:
    QTemporaryDir m_dir;
};

void tst_BrowsePage::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_BrowsePage::leftOutWithoutBrowser()
{
    // Without a browser element the browse page is skipped, so next() from the component page
    // lands on the list page.
    BrowseWizard wizard { QString() };
    QCOMPARE(wizard.shownPage()->objectName(), QStringLiteral("StpListPage"));
}

void tst_BrowsePage::choosesTarget_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("dirsOnly");
    QTest::addColumn<QStringList>("filters");

    // An empty browser element gives the defaults: a directory dialog limited to directories with
    // an all-files filter. The second row shows "{product}" in the heading replaced by "Prod". The
    // third shows that an unknown mode falls back to AnyFile with the title "Open".
    QTest::newRow("no children") << QStringLiteral("<browser/>")
                                 << QStringLiteral("Browse file system.")
                                 << QStringLiteral("Browse to an existing directory...")
                                 << int(QFileDialog::Directory) << true
                                 << QStringList { QStringLiteral("All Files (*)") };
    QTest::newRow("existing file with a filter")
        << QStringLiteral("<browser><heading>Find {product}</heading><mode>existing_file</mode>"
                          "<filter>Packages (*.rpm)</filter></browser>")
        << QStringLiteral("Find Prod") << QStringLiteral("Browse to an existing file...")
        << int(QFileDialog::ExistingFile) << false
        << QStringList { QStringLiteral("Packages (*.rpm)") };
    QTest::newRow("other mode") << QStringLiteral("<browser><mode>any</mode></browser>")
                                << QStringLiteral("Browse file system.") << QStringLiteral("Open")
                                << int(QFileDialog::AnyFile) << false
                                << QStringList { QStringLiteral("All Files (*)") };
}

void tst_BrowsePage::choosesTarget()
{
    QFETCH(QString, browser);
    QFETCH(QString, heading);
    QFETCH(QString, title);
    QFETCH(int, mode);
    QFETCH(bool, dirsOnly);
    QFETCH(QStringList, filters);

    BrowseWizard wizard(browser);
    QCOMPARE(wizard.shownPage(), wizard.page);
    // The title joins product and version from the description: "Prod" and "2.0" give "Prod 2.0
    // Installer".
    QCOMPARE(wizard.page->title(), QStringLiteral("Prod 2.0 Installer"));
    QCOMPARE(wizard.child<QLabel>(QStringLiteral("fpHead"))->text(), heading);
    QCOMPARE(wizard.button()->text(), QStringLiteral("&Browse"));
    // Next stays off until a target has been chosen.
    QVERIFY(!wizard.nextEnabled());

    // The answer must exist before the click so that the dialog the click opens is answered at
    // once.
    DialogAnswer answer(m_dir.path());
    wizard.button()->click();
    QCOMPARE(answer.asked, 1);
    QCOMPARE(answer.seen.name, QStringLiteral("fileDialog"));
    QCOMPARE(answer.seen.title, title);
    QCOMPARE(int(answer.seen.mode), mode);
    QCOMPARE(answer.seen.dirsOnly, dirsOnly);
    QCOMPARE(answer.seen.filters, filters);
    QCOMPARE(wizard.page->target(), m_dir.path());
    QCOMPARE(wizard.targetText(), m_dir.path());
    // Once a target is chosen, the caption moves from &Browse to &Change, no message shows, and
    // Next turns on.
    QCOMPARE(wizard.button()->text(), QStringLiteral("&Change"));
    QCOMPARE(wizard.message(), QString());
    QVERIFY(wizard.nextEnabled());

    wizard.widget.next();
    QCOMPARE(wizard.shownPage()->objectName(), QStringLiteral("StpListPage"));
    // Leaving the page stores the target in the setup manager.
    QCOMPARE(wizard.setupManager->browsePath(), m_dir.path());
}

void tst_BrowsePage::comingBackStartsFromTheChoice()
{
    BrowseWizard wizard { QStringLiteral("<browser/>") };
    DialogAnswer answer(m_dir.path());
    wizard.button()->click();
    wizard.widget.back();
    // Going back already leaves the choice in the manager.
    QCOMPARE(wizard.setupManager->browsePath(), m_dir.path());
    wizard.widget.next();
    QCOMPARE(wizard.shownPage(), wizard.page);
    // On return the page takes the stored choice as its initial path and as its target.
    QCOMPARE(wizard.page->initialPath(), m_dir.path());
    QCOMPARE(wizard.page->target(), m_dir.path());
    QCOMPARE(wizard.targetText(), m_dir.path());
    QCOMPARE(wizard.button()->text(), QStringLiteral("&Change"));
    QVERIFY(wizard.nextEnabled());

    // The dialog starts where the page did, not at the latest choice.
    answer.setPath(QDir::rootPath());
    wizard.button()->click();
    // The second click records the start directory of a dialog opened after the first click had
    // chosen the root path.
    wizard.button()->click();
    QCOMPARE(answer.seen.directory, m_dir.path());
}

void tst_BrowsePage::rejectedTargetFallsBack()
{
    RejectingValidator validator;
    BrowseWizard wizard { QStringLiteral("<browser/>"), &validator };
    QCOMPARE(wizard.shownPage(), wizard.page);

    DialogAnswer answer(m_dir.path());
    wizard.button()->click();
    QVERIFY(!wizard.nextEnabled());
    // A rejected path leaves the target null and Next off, even though the label still shows the
    // path.
    QVERIFY(wizard.page->target().isNull());
    QCOMPARE(wizard.targetText(), m_dir.path());
    // The message is escaped and wrapped in red, so the angle brackets show as text.
    QCOMPARE(wizard.message(),
        QStringLiteral("<font color=red>No &lt;installer&gt; in %1</font>").arg(m_dir.path()));
}

void tst_BrowsePage::cancelledDialogChangesNothing()
{
    BrowseWizard wizard { QStringLiteral("<browser/>") };
    DialogAnswer answer(m_dir.path());
    wizard.button()->click();
    // The size of nexts is noted after the first choice, so the last check shows that the
    // cancelled dialog added no entry.
    const qsizetype nexts = wizard.nexts.size();

    // An empty answer stands for a cancelled dialog.
    answer.setPath(QString());
    wizard.button()->click();
    QCOMPARE(answer.asked, 2);
    QCOMPARE(wizard.page->target(), m_dir.path());
    QCOMPARE(wizard.targetText(), m_dir.path());
    QCOMPARE(wizard.button()->text(), QStringLiteral("&Change"));
    QCOMPARE(wizard.nexts.size(), nexts);
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_BrowsePage, QApplication)
#include "tst_browsepage.moc"
