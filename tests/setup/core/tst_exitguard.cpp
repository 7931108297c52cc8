#include "stpexitcode.h"
#include "virtualdisplay.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class tst_ExitGuard : public QObject
{
    Q_OBJECT

private slots:
    void endsWithTheRunsOutcome_data();
    void endsWithTheRunsOutcome();
};

void tst_ExitGuard::endsWithTheRunsOutcome_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("outcome");

    const QString lostDuring
        = "ERROR The program was ended while the wizard ran, by the display going away";
    const QString lostAfter = "The display went away after the run had ended";
    const QString exitDuring = "ERROR The program was ended by an exit() while the wizard ran";
    QTest::newRow("display lost during the run")
        << "running"
        << "display" << int(TStpExitCode::DisplayLost) << lostDuring << "display lost, exit code 4";
    QTest::newRow("display lost after a failure")
        << "failure"
        << "display" << int(TStpExitCode::Failed) << lostDuring << "failed, exit code 2";
    QTest::newRow("display lost after a cancelled run")
        << "cancelled"
        << "display" << int(TStpExitCode::Cancelled) << lostAfter << "cancelled, exit code 3";
    QTest::newRow("display lost after an installed run")
        << "installed"
        << "display" << int(TStpExitCode::Succeeded) << lostAfter << "installed, exit code 0";
    QTest::newRow("another exit() during the run")
        << "running"
        << "exit" << int(TStpExitCode::Failed) << exitDuring << "cut off by exit(), exit code 2";
    QTest::newRow("another exit() after a failure")
        << "failure"
        << "exit" << int(TStpExitCode::Failed) << exitDuring << "failed, exit code 2";
    QTest::newRow("another exit() after a cancelled run")
        << "cancelled"
        << "exit" << int(TStpExitCode::Cancelled)
        << "The program was ended by an exit() after the run had ended"
        << "cancelled, exit code 3";
}

// The guard ends the program with the run's outcome, which the log's one
// line of it tells. A run that had ended keeps its outcome, and the exit()
// is no error after that line.
void tst_ExitGuard::endsWithTheRunsOutcome()
{
    QFETCH(QString, before);
    QFETCH(QString, how);
    QFETCH(int, exitCode);
    QFETCH(QString, cause);
    QFETCH(QString, outcome);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString log = work.filePath("exit.log");
    QStringList arguments { log, before, how };
    VirtualDisplay display;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (how == QLatin1String("display")) {
        ULK_REQUIRE_XVFB();
        const QString name = display.start();
        QVERIFY2(!name.isNull(), "Xvfb did not start");
        arguments << QString::number(display.processId());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", name);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(ULK_EXIT_GUARD_PROGRAM, arguments);
    QVERIFY(program.waitForFinished(60000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, qPrintable(errors));
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QString ended = " : The installation run ended: " + outcome + "\n";
    QCOMPARE(text.count(" : The installation run ended: "), 1);
    const qsizetype outcomeAt = text.indexOf(ended);
    const qsizetype causeAt = text.indexOf(" : " + cause + "\n");
    QVERIFY2(outcomeAt >= 0 && causeAt >= 0, qPrintable(text));
    if (before == QLatin1String("cancelled") || before == QLatin1String("installed")) {
        QVERIFY2(causeAt > outcomeAt, qPrintable(text));
        QVERIFY2(!text.mid(outcomeAt).contains(" : ERROR "), qPrintable(text));
    } else {
        QVERIFY2(text.endsWith(ended), qPrintable(text));
    }
    QVERIFY2(!errors.contains("Sanitizer"), qPrintable(errors));
}

QTEST_GUILESS_MAIN(tst_ExitGuard)
#include "tst_exitguard.moc"
