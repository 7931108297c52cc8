/*
 * Tests the reboot page of the setup wizard. When nothing has asked for a reboot, the page leaves
 * itself out and the action still shuts down on finish. Once the setup manager's setNeedReboot has
 * run, the page is the last one, turns Back off and expands product and version into its heading.
 * On Next the widget emits shutdown once. The data rows compare the log lines written after Next
 * and the message box text, with the box left off and with it ticked through its label.
 */
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "setupwizard.h"
#include "stprebootpage.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// Its product and version fill the {product} and {version} placeholders, which is why the heading
// below expects "Prod 2.0".
const QString description
    = QStringLiteral("<setup><product>Prod</product><version>2.0</version></setup>");

// The label beside the box; TUlkLabel has no meta-object of its own.
QLabel *restartLabel(const SetupWizard &wizard)
{
    // Searches only the page now shown and matches by exact text, so the first label with that
    // wording wins and any other wording gives nullptr.
    for (QLabel *label : wizard.widget.currentWidget()->findChildren<QLabel *>()) {
        if (label->text() == QLatin1String("Shutdown and re-start the system now."))
            return label;
    }
    return nullptr;
}

} // namespace

class tst_RebootPage : public QObject
{
    Q_OBJECT

private slots:
    void leftOutWithoutRebootFlag();
    void finishes_data();
    void finishes();
};

void tst_RebootPage::leftOutWithoutRebootFlag()
{
    SetupWizard wizard(description);
    // The list page names StpRebootPage as its next page and is added first, so start() shows the
    // list page, not the reboot page.
    auto *list = wizard.add(new TUlkPluginPage(
        wizard.action, QStringLiteral("StpListPage"), QString(), "StpRebootPage"));
    auto *reboot = wizard.add(new TStpRebootPage(wizard.action));
    wizard.start();
    QCOMPARE(wizard.shownPage(), list);
    // Without setNeedReboot, prepare() returns false: the reboot page is skipped and is not the
    // last page.
    QVERIFY(!reboot->prepare());
    QVERIFY(!reboot->isLastPage());
    QVERIFY(wizard.action->shutdownOnFinish());
}

void tst_RebootPage::finishes_data()
{
    QTest::addColumn<bool>("clickLabel");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QString>("notice");

    // With the box off, the slice of the log taken after Next must be empty and no message box
    // text is expected.
    QTest::newRow("box left off") << false << QStringList() << QString();
    QTest::newRow("label clicked")
        << true
        << QStringList { QStringLiteral("Reboot Checkbox is set and manager wants a reboot"),
               QStringLiteral("Initiating system restart \"{product} setup needs to reboot the "
                              "system to complete installation.\" with timeout 0") }
        << QStringLiteral("The system was not restarted. Restart it yourself to complete the "
                          "installation of Prod.");
}

void tst_RebootPage::finishes()
{
    QFETCH(bool, clickLabel);
    QFETCH(QStringList, logged);
    QFETCH(QString, notice);

    LogCapture log;
    SetupWizard wizard(description);
    auto *reboot = wizard.add(new TStpRebootPage(wizard.action));
    // Called by name through the meta-object; invokeMethod returns false when no invokable of that
    // name exists, so QVERIFY catches a rename.
    QVERIFY(QMetaObject::invokeMethod(wizard.setupManager, "setNeedReboot"));
    // Both spies exist before start(), so the enableBack sent while the page comes up is recorded;
    // last() is the most recent emission.
    QSignalSpy backs(&wizard.widget, &TUlkPluginWidget::enableBack);
    QSignalSpy shutdowns(&wizard.widget, &TUlkPluginWidget::shutdown);
    wizard.start();
    QCOMPARE(wizard.shownPage(), reboot);
    QVERIFY(reboot->isLastPage());
    QCOMPARE(reboot->title(), QStringLiteral("Reboot Required"));
    QCOMPARE(backs.last().first().toBool(), false);
    QCOMPARE(wizard.child<QLabel>(QStringLiteral("fpHead"))->text(),
        QStringLiteral("One of the setup components of Prod 2.0 needs to have the system rebooted "
                       "in order to complete installation."));
    // The log keeps the template with its placeholders unexpanded, while the label above shows the
    // expanded text.
    QVERIFY(log.lines().contains(QStringLiteral("One of the setup components of {product} "
                                                "{version} needs to have the system rebooted in "
                                                "order to complete installation.")));

    auto *box = wizard.child<QCheckBox>(QString());
    QVERIFY(box);
    QVERIFY(!box->isChecked());
    if (clickLabel) {
        QTest::mouseClick(restartLabel(wizard), Qt::LeftButton);
        // QTRY_VERIFY keeps processing events while it polls, so a check that lands after the
        // click returns is still seen.
        QTRY_VERIFY(box->isChecked());
    }
    // Counting the lines first means the comparison below sees only what finishing the page
    // logged.
    const qsizetype before = log.lines().size();
    // Made before next() so it answers the box shown while finishing; in the first row no text is
    // expected.
    MessageBoxAnswer answer;
    wizard.widget.next();
    // Shutdown is emitted in both rows, whether or not the box is ticked.
    QTRY_COMPARE(shutdowns.count(), 1);
    // mid() takes only as many lines as the row expects, so later log lines do not affect the
    // result.
    QCOMPARE(log.lines().mid(before, logged.size()), logged);
    QCOMPARE(answer.text(), notice);
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_RebootPage, QApplication)
#include "tst_rebootpage.moc"
