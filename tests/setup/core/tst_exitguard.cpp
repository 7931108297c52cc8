/*
 * Runs the exit-guard program as a child process, ends it either by losing its X display or by a
 * second exit(), and checks its exit code and the log it wrote. runProgram picks the platform:
 * offscreen by default, or xcb on a private virtual X server whose process id is passed to the
 * program so it can kill that server. It then waits up to a minute and collects the exit code,
 * standard error and log. The first case checks that the log has exactly one outcome line, which
 * outcome it records, and where the cause line falls relative to it. The second case uses the
 * "ending" modes and inspects the process-id files and the work-directory path that the program
 * leaves next to the log.
 */
#include "leftprocess.h"
#include "stpexitcode.h"
#include "virtualdisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// exitCode stays at -1 unless the program exits normally, so a crash, a timeout or a display that
// never started fails the code comparison.
struct Ended
{
    int exitCode = -1;
    QString log;
    QString errors;
};

// The program, ended as the arguments after the log's say; a lost display
// is a virtual X server of its own that the program kills.
Ended runProgram(const QString &log, const QString &before, const QString &how)
{
    QStringList arguments { log, before, how };
    // The display is declared outside the branch, so the server lives until the program's run is
    // over.
    VirtualDisplay display;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a display the program runs offscreen. The "display" rows switch to xcb on the server
    // started below.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (how == QLatin1String("display")) {
        const QString name = display.start();
        if (name.isNull())
            return Ended();
        arguments << QString::number(display.processId());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", name);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(ULK_EXIT_GUARD_PROGRAM, arguments);
    Ended ended;
    // Waits at most 60000 ms. A timeout or a crash returns an Ended with no exit code and no log.
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit)
        return ended;
    ended.exitCode = program.exitCode();
    ended.errors = QString::fromUtf8(program.readAllStandardError());
    QFile file(log);
    if (file.open(QIODevice::ReadOnly))
        ended.log = QString::fromUtf8(file.readAll());
    return ended;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class tst_ExitGuard : public QObject
{
    Q_OBJECT

private slots:
    void endsWithTheRunsOutcome_data();
    void endsWithTheRunsOutcome();
    void endInProgressIsFinished_data();
    void endInProgressIsFinished();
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
    // A run still going, or one that had failed, logs the cause as an ERROR. A cancelled or
    // installed run keeps its exit code, and its cause says "after the run had ended".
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

    if (how == QLatin1String("display"))
        ULK_REQUIRE_XVFB();
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString log = work.filePath("exit.log");
    const Ended program = runProgram(log, before, how);
    const QString &errors = program.errors;

    QVERIFY2(program.exitCode == exitCode, qPrintable(errors));
    const QString &text = program.log;
    const QString ended = " : The installation run ended: " + outcome + "\n";
    // The outcome line must appear exactly once, whichever way the program was ended.
    QCOMPARE(text.count(" : The installation run ended: "), 1);
    const qsizetype outcomeAt = text.indexOf(ended);
    const qsizetype causeAt = text.indexOf(" : " + cause + "\n");
    QVERIFY2(outcomeAt >= 0 && causeAt >= 0, qPrintable(text));
    // When the run had already ended, the cause comes after the outcome line and no ERROR line
    // follows it. Otherwise the outcome is the log's last line.
    if (before == QLatin1String("cancelled") || before == QLatin1String("installed")) {
        QVERIFY2(causeAt > outcomeAt, qPrintable(text));
        QVERIFY2(!text.mid(outcomeAt).contains(" : ERROR "), qPrintable(text));
    } else {
        QVERIFY2(text.endsWith(ended), qPrintable(text));
    }
    // A sanitizer report on standard error fails the row even when the exit code and log match.
    QVERIFY2(!errors.contains("Sanitizer"), qPrintable(errors));
}

void tst_ExitGuard::endInProgressIsFinished_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("cause");

    const QString display
        = "The display went away while the run was ending; its end is finished first";
    const QString exit
        = "The program was ended by an exit() while the run was ending; its end is finished first";
    QTest::newRow("display lost") << "display" << false << display;
    QTest::newRow("another exit()") << "exit" << false << exit;
    QTest::newRow("display lost, a daemon runs on") << "display" << true << display;
    QTest::newRow("another exit(), a daemon runs on") << "exit" << true << exit;
}

// The run installed, and its end is ending the helper an installer left
// running from the work directory, a second round for the holder it
// started, when the way out comes. The end is finished as it was begun:
// the helpers end, the directory goes (or stays, empty and private, while
// the daemon runs), and the run ends as installed, once.
void tst_ExitGuard::endInProgressIsFinished()
{
    QFETCH(QString, how);
    QFETCH(bool, kept);
    QFETCH(QString, cause);

    if (how == QLatin1String("display"))
        ULK_REQUIRE_XVFB();
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString log = base.filePath("exit.log");

    const Ended ended = runProgram(log, kept ? "ending-kept" : "ending", how);

    // Each check reads a process-id file that the program's installer script or helpers wrote next
    // to the log.
    const bool helperRuns = leftProcessRuns(log + ".helper");
    const bool secondRuns = leftProcessRuns(log + ".helper.second");
    const bool daemonRuns = leftProcessRuns(log + ".daemon");
    QVERIFY2(ended.exitCode == int(TStpExitCode::Succeeded), qPrintable(ended.errors + ended.log));
    QVERIFY(!helperRuns);
    // The second holder's file must exist, which shows the helper received its terminate request
    // and started that holder. The holder must have ended as well.
    QVERIFY(QFileInfo::exists(log + ".helper.second"));
    QVERIFY(!secondRuns);
    QCOMPARE(daemonRuns, kept);
    const QString &text = ended.log;
    QCOMPARE(text.count(" : The installation run ended: "), 1);
    const QString outcome = " : The installation run ended: installed, exit code 0\n";
    QVERIFY2(text.endsWith(outcome), qPrintable(text));
    const qsizetype causeAt = text.indexOf(" : " + cause + "\n");
    const qsizetype removedAt = text.indexOf(" : The unpacked files are removed\n");
    // "The unpacked files are removed" must come after the cause, because the end was finished
    // only after the way out arrived.
    QVERIFY2(causeAt >= 0 && removedAt > causeAt, qPrintable(text));
    QVERIFY2(!text.contains(" : ERROR "), qPrintable(text));
    // The program wrote the work directory's path to LOG.work before it started the helpers.
    const QString work = readText(log + ".work");
    QVERIFY(!work.isEmpty());
    struct stat status;
    if (kept) {
        // lstat does not follow a symbolic link, so the checks apply to the path itself. Mode 0700
        // with no other permission bits means only the owner can use the directory.
        QVERIFY(::lstat(QFile::encodeName(work).constData(), &status) == 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
        // The directory must be empty, including hidden entries, and the log must say that it is
        // kept.
        QVERIFY(QDir(work).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY2(
            text.contains("The work directory " + work + " is kept, empty,"), qPrintable(text));
    } else {
        QVERIFY(!QFileInfo::exists(work));
    }
    QVERIFY2(!ended.errors.contains("Sanitizer"), qPrintable(ended.errors));
}

QTEST_GUILESS_MAIN(tst_ExitGuard)
#include "tst_exitguard.moc"
