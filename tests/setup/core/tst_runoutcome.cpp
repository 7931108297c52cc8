/*
 * Checks that the end of an installation run becomes one outcome and one log line. Each data row
 * gives either a result the manager returned or a way the program left, plus whether a failure
 * stands; endWith maps it through stpRunOutcomeOf and records it with stpRecordRunOutcome, and the
 * test compares the returned outcome and the single "The installation run ended" line in the
 * captured log. The recorded end is process-wide state, so init and cleanup reset it with
 * stpResetRunEnd, and laterEndsChangeNothing shows that only the first record counts.
 */
#include "../../foundation/logcapture.h"
#include "stprunoutcome.h"

#include <QTest>

#include <optional>

namespace {

using RunResult = TStpManager::RunResult;

// What the program reports at the end: the manager's result when the run
// returned one, else the way it left the run.
struct Happening
{
    // Empty when the program left without the manager returning; only then does ending decide.
    std::optional<RunResult> result;
    // Read only when result is empty, so this default matters only for rows built by left().
    TStpRunEnding ending = TStpRunEnding::WindowClosed;
};

} // namespace

// Lets Happening serve as a QTest column type and come back through QFETCH.
Q_DECLARE_METATYPE(Happening)

namespace {

Happening returned(RunResult result)
{
    // The ending is filled in but never read, because endWith takes the result first.
    return { result, TStpRunEnding::WindowClosed };
}

Happening left(TStpRunEnding ending)
{
    return { std::nullopt, ending };
}

TStpRunOutcome endWith(const Happening &happening)
{
    // Returns what stpRecordRunOutcome hands back; laterEndsChangeNothing shows this is the first
    // outcome recorded, not necessarily the one passed.
    return stpRecordRunOutcome(
        happening.result ? stpRunOutcomeOf(*happening.result) : stpRunOutcomeOf(happening.ending));
}

void row(const char *name, const Happening &happening, bool failureStands, TStpRunOutcome outcome,
    const char *said)
{
    // The fixed prefix is added here, so each row names only the tail, e.g. "installed, exit code
    // 0".
    QTest::newRow(name)
        << happening << failureStands << outcome
        << QStringLiteral("The installation run ended: %1").arg(QLatin1String(said));
}

QStringList endLines(const LogCapture &log)
{
    // Keeps only the end lines, so other log output cannot disturb the comparison; comparing with
    // a one-line list also proves the end is logged exactly once.
    return log.lines().filter(QStringLiteral("The installation run ended: "));
}

} // namespace

class tst_RunOutcome : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void endsTheRun_data();
    void endsTheRun();
    void laterEndsChangeNothing();
};

void tst_RunOutcome::init()
{
    // Without this reset, a row's record would be ignored because an earlier row had already ended
    // the run.
    stpResetRunEnd();
}

void tst_RunOutcome::cleanup()
{
    stpResetRunEnd();
}

void tst_RunOutcome::endsTheRun_data()
{
    QTest::addColumn<Happening>("happening");
    QTest::addColumn<bool>("failureStands");
    QTest::addColumn<TStpRunOutcome>("outcome");
    QTest::addColumn<QString>("line");

    // Every row whose outcome is Failed expects this same tail.
    const char *failed = "failed, exit code 2";
    row("installed", returned(RunResult::Installed), false, TStpRunOutcome::Installed,
        "installed, exit code 0");
    row("nothing to do", returned(RunResult::NothingToDo), false, TStpRunOutcome::NothingToDo,
        "nothing to do, exit code 0");
    row("cancelled", returned(RunResult::Cancelled), false, TStpRunOutcome::Cancelled,
        "cancelled, exit code 3");
    row("failed", returned(RunResult::Failed), false, TStpRunOutcome::Failed, failed);
    // StoppedShort has no outcome of its own and ends as Failed with exit code 2.
    row("stopped short", returned(RunResult::StoppedShort), false, TStpRunOutcome::Failed, failed);
    // Closing the window is reported like a cancel, with exit code 3.
    row("window closed", left(TStpRunEnding::WindowClosed), false, TStpRunOutcome::Cancelled,
        "cancelled, exit code 3");
    row("display lost", left(TStpRunEnding::DisplayLost), false, TStpRunOutcome::DisplayLost,
        "display lost, exit code 4");
    row("exit()", left(TStpRunEnding::ExitCalled), false, TStpRunOutcome::CutOffByExit,
        "cut off by exit(), exit code 2");
    row("refused without root rights", left(TStpRunEnding::RootRefused), false,
        TStpRunOutcome::NotRoot, "refused without root rights, exit code 1");

    // A failure shown during the run, or an unpack not mended, fails it
    // whatever the manager then returned and however the program left.
    row("installed, a failure standing", returned(RunResult::Installed), true,
        TStpRunOutcome::Failed, failed);
    row("nothing to do, a failure standing", returned(RunResult::NothingToDo), true,
        TStpRunOutcome::Failed, failed);
    row("cancelled, a failure standing", returned(RunResult::Cancelled), true,
        TStpRunOutcome::Failed, failed);
    row("failed, a failure standing", returned(RunResult::Failed), true, TStpRunOutcome::Failed,
        failed);
    row("stopped short, a failure standing", returned(RunResult::StoppedShort), true,
        TStpRunOutcome::Failed, failed);
    row("window closed, a failure standing", left(TStpRunEnding::WindowClosed), true,
        TStpRunOutcome::Failed, failed);
    row("display lost, a failure standing", left(TStpRunEnding::DisplayLost), true,
        TStpRunOutcome::Failed, failed);
    row("exit(), a failure standing", left(TStpRunEnding::ExitCalled), true, TStpRunOutcome::Failed,
        failed);
    // The one ending a standing failure does not turn into Failed: a root refusal keeps NotRoot
    // and exit code 1.
    row("refused without root rights, a failure standing", left(TStpRunEnding::RootRefused), true,
        TStpRunOutcome::NotRoot, "refused without root rights, exit code 1");
}

void tst_RunOutcome::endsTheRun()
{
    QFETCH(Happening, happening);
    QFETCH(bool, failureStands);
    QFETCH(TStpRunOutcome, outcome);
    QFETCH(QString, line);
    const LogCapture log;
    // Set before recording, because the standing failure is weighed when the first outcome is
    // recorded; laterEndsChangeNothing shows that setting it afterwards has no effect.
    stpSetStandingFailure(failureStands);

    QCOMPARE(endWith(happening), outcome);

    // Recording the outcome is what marks the run as ended.
    QVERIFY(stpRunHasEnded());
    QCOMPARE(endLines(log), QStringList(line));
}

// The first end decides: what is reported after it, a failure shown late
// included, changes neither the outcome nor the log.
void tst_RunOutcome::laterEndsChangeNothing()
{
    const LogCapture log;
    QCOMPARE(stpRecordRunOutcome(TStpRunOutcome::Installed), TStpRunOutcome::Installed);

    stpSetStandingFailure(true);
    // The standing failure and the exit() outcome both come after the first record, so Installed
    // is returned again.
    QCOMPARE(stpRecordRunOutcome(TStpRunOutcome::CutOffByExit), TStpRunOutcome::Installed);
    QCOMPARE(stpRecordRunOutcome(TStpRunOutcome::Failed), TStpRunOutcome::Installed);

    // Still one end line: the later records wrote nothing to the log.
    QCOMPARE(endLines(log),
        QStringList(QStringLiteral("The installation run ended: installed, exit code 0")));
}

QTEST_GUILESS_MAIN(tst_RunOutcome)
#include "tst_runoutcome.moc"
