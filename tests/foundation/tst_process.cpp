/*
 * Exercises TUlkProcess: substituteArguments fills {name} placeholders in an argument template
 * from variables and splits the result into arguments, and a subclass hook refreshes the variables
 * first. Real children (cat and sh) are started to check standard input, state(), stateChanged,
 * polling and the environment the child gets. The last test covers the registry of factory
 * functions per process type.
 */
#include "environmentguard.h"
#include "ulkprocess.h"
#include "ulkprocessfactory.h"

#include <QSignalSpy>
#include <QTest>

class tst_Process : public QObject
{
    Q_OBJECT

private slots:
    void substitution_data();
    void substitution();
    void variablesRefreshedBeforeSubstitution();
    void launchFeedsStandardInput();
    void stateFollowsTheChild();
    void failedStartStaysIdle();
    void pollingReportsChanges();
    void environmentList_data();
    void environmentList();
    void factoryRegistry();
};

using Variables = QMap<QString, QString>;

void tst_Process::substitution_data()
{
    QTest::addColumn<QString>("argumentTemplate");
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<QStringList>("arguments");

    // {mode} has no variable and becomes nothing, and "a b" is inserted before the text is split
    // on blanks, so it yields two arguments.
    QTest::newRow("value split like any text")
        << "-i {file} --x={mode}" << Variables { { "file", "a b" } }
        << QStringList { "-i", "a", "b", "--x=" };
    QTest::newRow("quotes hold a value together")
        << "-i \"{file}\"" << Variables { { "file", "a b" } } << QStringList { "-i", "a b" };
    // A digit or a dot means {f1} and {a.b} are not placeholders, so they stay as written although
    // f1 and a have values.
    QTest::newRow("digits and dots are no reference")
        << "{f1} {a.b}" << Variables { { "f1", "x" }, { "a", "y" } }
        << QStringList { "{f1}", "{a.b}" };
    QTest::newRow("dash and underscore in names")
        << "{my-long_name}" << Variables { { "my-long_name", "v" } } << QStringList { "v" };
    QTest::newRow("reference inside a value")
        << "{outer}" << Variables { { "outer", "x{inner}" }, { "inner", "y" } }
        << QStringList { "xy" };
    // {a} gives <{b}>, its {b} gives [{a}], and that second {a} is left as text, so a cycle ends
    // after one round.
    QTest::newRow("values referring to each other")
        << "{a}" << Variables { { "a", "<{b}>" }, { "b", "[{a}]" } } << QStringList { "<[{a}]>" };
    QTest::newRow("value referring to itself")
        << "{self}" << Variables { { "self", "x{self}" } } << QStringList { "x{self}" };
}

void tst_Process::substitution()
{
    QFETCH(QString, argumentTemplate);
    QFETCH(Variables, variables);

    TUlkProcess process(QStringLiteral("/usr/bin/prog"));
    process.setArgumentTemplate(argumentTemplate);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        process.setVariable(it.key(), it.value());
    process.substituteArguments();

    QCOMPARE(process.program(), QStringLiteral("/usr/bin/prog"));
    QTEST(process.arguments(), "arguments");
}

namespace {

// The hook sets n to a counter raised on each call, so the arguments show how often the hook ran.
class CountingProcess : public TUlkProcess
{
public:
    using TUlkProcess::TUlkProcess;

    void updateVariables() override
    {
        setVariable(QStringLiteral("n"), QString::number(++m_updates));
    }

private:
    int m_updates = 0;
};

} // namespace

void tst_Process::variablesRefreshedBeforeSubstitution()
{
    CountingProcess process(QStringLiteral("/usr/bin/prog"));
    process.setArgumentTemplate(QStringLiteral("--run={n}"));
    // Two substitutions run the hook twice and use its latest value, giving --run=2.
    process.substituteArguments();
    process.substituteArguments();
    QCOMPARE(process.arguments(), QStringList { "--run=2" });

    // A removed variable reads as a null string, not just an empty one.
    process.removeVariable(QStringLiteral("n"));
    QVERIFY(process.variable(QStringLiteral("n")).isNull());
}

void tst_Process::launchFeedsStandardInput()
{
    TUlkProcess process(QStringLiteral("/usr/bin/cat"));
    QSignalSpy changes(&process, &TUlkProcess::stateChanged);

    // launch starts cat and writes the text to its standard input, with exactly one stateChanged.
    QVERIFY(process.launch(QStringLiteral("héllo\n")));
    QCOMPARE(changes.count(), 1);
    QVERIFY(process.waitForFinished());
    // cat copies its input, so the output is the text in the local 8-bit encoding.
    QCOMPARE(process.readAllStandardOutput(), QStringLiteral("héllo\n").toLocal8Bit());
    // Nothing saw it running, so it never counts as finished.
    QCOMPARE(process.state(), 1);
}

// Expected states are 0 before start, 2 right after a successful start, 3 once the child has
// exited, and still 3 on a second read.
void tst_Process::stateFollowsTheChild()
{
    TUlkProcess process(QStringLiteral("/usr/bin/cat"));
    QCOMPARE(process.state(), 0);
    QVERIFY(process.start());
    QCOMPARE(process.state(), 2);

    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.state(), 3);
    QCOMPARE(process.state(), 3);
}

// A missing program makes start() fail, leaves state() at 0 and emits no stateChanged.
void tst_Process::failedStartStaysIdle()
{
    TUlkProcess process(QStringLiteral("/nonexistent/program"));
    QSignalSpy changes(&process, &TUlkProcess::stateChanged);

    QVERIFY(!process.start());
    QCOMPARE(process.state(), 0);
    QCOMPARE(changes.count(), 0);
}

void tst_Process::pollingReportsChanges()
{
    TUlkProcess process(QStringLiteral("/usr/bin/cat"));
    QSignalSpy changes(&process, &TUlkProcess::stateChanged);
    QVERIFY(process.start());
    // A second startPolling with the same period must add no reports: the test expects exactly two
    // changes while cat runs and three after it exits.
    process.startPolling(5, false);
    process.startPolling(5, false);
    QTRY_COMPARE(changes.count(), 2);
    QCOMPARE(process.state(), 2);

    process.closeWriteChannel();
    QTRY_COMPARE(changes.count(), 3);
    QCOMPARE(process.state(), 3);

    // Once polling stops, no change arrives within 20 ms, which is four polling periods.
    process.stopPolling();
    QTest::qWait(20);
    QCOMPARE(changes.count(), 3);
}

void tst_Process::environmentList_data()
{
    QTest::addColumn<bool>("withList");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("inherited") << false << QByteArray("inherited:\n");
    QTest::newRow("replaced") << true << QByteArray(":given\n");
}

void tst_Process::environmentList()
{
    QFETCH(bool, withList);

    EnvironmentGuard environment;
    environment.set("ULK_INHERITED", "inherited");
    const QStringList list { QStringLiteral("ULK_GIVEN=given") };

    TUlkProcess process(QStringLiteral("/bin/sh"));
    // The quotes keep the sh -c script as one argument, and the dollar names are left for sh to
    // expand.
    process.setArgumentTemplate(QStringLiteral("-c \"echo $ULK_INHERITED:$ULK_GIVEN\""));
    // A null pointer passes no list, so the child keeps the inherited environment; with the list,
    // only ULK_GIVEN is set.
    QVERIFY(process.start(withList ? &list : nullptr));
    QVERIFY(process.waitForFinished());
    QTEST(process.readAllStandardOutput(), "output");
}

namespace {

// These two factories differ only in the object name they set, and the registry is checked by
// function address.
TUlkProcess *firstFactory(const QString &program, QObject *parent)
{
    return new TUlkProcess(program, parent, QStringLiteral("first"));
}

TUlkProcess *secondFactory(const QString &program, QObject *parent)
{
    return new TUlkProcess(program, parent, QStringLiteral("second"));
}

} // namespace

void tst_Process::factoryRegistry()
{
    // With nothing registered, every type name, the empty one included, resolves to ulkNewProcess.
    QVERIFY(ulkProcessFactory(QStringLiteral("script")) == &ulkNewProcess);
    QVERIFY(ulkProcessFactory(QString()) == &ulkNewProcess);

    ulkRegisterProcessType(QStringLiteral("script"), firstFactory);
    // Registering a type again replaces its factory, and unregistering restores the default.
    ulkRegisterProcessType(QStringLiteral("script"), secondFactory);
    QVERIFY(ulkProcessFactory(QStringLiteral("script")) == &secondFactory);
    QVERIFY(ulkProcessFactory(QStringLiteral("other")) == &ulkNewProcess);
    QVERIFY(ulkProcessFactory(QString()) == &ulkNewProcess);

    ulkUnregisterProcessType(QStringLiteral("script"));
    QVERIFY(ulkProcessFactory(QStringLiteral("script")) == &ulkNewProcess);
    ulkRegisterProcessType(QStringLiteral("script"), firstFactory);
    QVERIFY(ulkProcessFactory(QStringLiteral("script")) == &firstFactory);
    ulkUnregisterProcessType(QStringLiteral("script"));

    QObject parent;
    // The default factory passes program and parent through and sets no object name.
    TUlkProcess *process = ulkNewProcess(QStringLiteral("/usr/bin/tool"), &parent);
    QCOMPARE(process->parent(), &parent);
    QCOMPARE(process->program(), QStringLiteral("/usr/bin/tool"));
    QVERIFY(process->objectName().isEmpty());
}

QTEST_GUILESS_MAIN(tst_Process)
#include "tst_process.moc"
