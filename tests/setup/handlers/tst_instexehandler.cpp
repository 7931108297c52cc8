/*
 * Tests the "instexe" setup handler by building one-component setup descriptions over a temporary
 * directory and running a bash installer whose behaviour each row picks through EXE_BEHAVIOUR. The
 * installer writes its arguments, working directory and later markers to a record file. The tests
 * read that file back and compare it, the captured log, the handler's status and its aborted and
 * exceptionMessage signals with what each row expects. handlerFor replaces m_manager for every
 * test, and cleanup resets it, the quit request and the record files after each test function.
 * That way no run sees another's handler or record.
 */
#include "../../foundation/environmentguard.h"
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "../../foundation/scopedmount.h"
#include "leftprocess.h"
#include "rootonly.h"
#include "setupfixture.h"
#include "stpinstexehandler.h"
#include "stpmanager.h"
#include "ulkquitrequest.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes what it was started with to $EXE_RECORD, then does what
// $EXE_BEHAVIOUR says: "leaves-orphan" leaves a process whose parent ends
// at once and which records who took it over once it has (bash expands a
// background command's words after the fork, so the parent's $BASHPID is
// read before), "term-member-marks" runs
// beside a member of its group that leaves a mark when asked to terminate.
// (moc misreads a backslash before a quote in it.)
const char installScript[] = R"(#!/bin/bash
{
    echo "ran:located"
    for word in "$@"; do echo "arg:$word"; done
    echo "cwd:$PWD"
} > "$EXE_RECORD"
case "$EXE_BEHAVIOUR" in
exit3) exit 3 ;;
killed) kill -KILL $$ ;;
stdin)
    read -r -t 5 answer
    echo "read:$?" >> "$EXE_RECORD" ;;
term-exits-0)
    trap 'kill $!; exit 0' TERM
    sleep 30 &
    echo "ready:$$" >> "$EXE_RECORD"
    wait ;;
term-ends)
    echo "ready:$$" >> "$EXE_RECORD"
    exec sleep 30 ;;
term-ignored)
    trap '' TERM
    echo "ready:$$" >> "$EXE_RECORD"
    exec sleep 30 ;;
leaves-child)
    sleep 30 &
    echo "$!" > "$EXE_RECORD.left" ;;
leaves-orphan)
    ( subshell=$BASHPID
      sh -c 'parent() { read -r _ _ _ ppid _ < /proc/$$/stat; }
        parent
        while [ "$ppid" = "$1" ]; do sleep 0.01; parent; done
        echo "parent:$ppid" >> "$0"
        exec sleep 30' "$EXE_RECORD" "$subshell" &
      echo "$!" > "$EXE_RECORD.left" )
    i=0
    while ! grep -q '^parent:' "$EXE_RECORD" && [ $i -lt 1000 ]; do sleep 0.01; i=$((i + 1)); done ;;
term-leaves-child)
    sleep 30 &
    echo "$!" > "$EXE_RECORD.left"
    echo "ready:$$" >> "$EXE_RECORD"
    exec sleep 30 ;;
term-member-marks)
    sh -c 'mark() { echo terminated > "$0"; exit 0; }
        trap mark TERM
        : > "$0.ready"
        sleep 30 & wait' "$EXE_RECORD.member" &
    i=0
    while [ ! -e "$EXE_RECORD.member.ready" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i + 1)); done
    echo "ready:$$" >> "$EXE_RECORD"
    exec sleep 30 ;;
esac
exit 0
)";

// A record starting "ran:decoy" instead of "ran:located" shows that the copy found along PATH ran
// instead of the one the handler located.
const char decoyScript[] = "#!/bin/sh\necho ran:decoy > \"$EXE_RECORD\"\n";

// Returns false as soon as one step fails, and the && chain skips the rest. The directory is made
// first because opening a file in a missing directory fails. The permissions leave only the owner
// able to read, write and run the script.
bool writeScript(const QString &path, const char *text)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write(text) == qint64(qstrlen(text))
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// While it lives our standard input is a pipe that stays open and never
// delivers anything, so a child that inherited it would wait.
class SilentStandardInput
{
public:
    // The original standard input is duplicated into m_saved so the destructor can put it back.
    // The write end stays open in m_pipe[1], so a reader of the read end sees neither data nor end
    // of file. The "reads standard input" row expects read to finish with status 1, at end of
    // file. A child that inherited this pipe would instead wait out read's five-second timeout.
    SilentStandardInput()
    {
        m_saved = dup(STDIN_FILENO);
        // If pipe fails, standard input stays as it was. The destructor still restores m_saved,
        // and the close calls on the -1 ends just fail.
        if (pipe(m_pipe) == 0)
            dup2(m_pipe[0], STDIN_FILENO);
    }

    // A copy would restore standard input and close the same descriptors a second time.
    SilentStandardInput(const SilentStandardInput &) = delete;
    SilentStandardInput &operator=(const SilentStandardInput &) = delete;

    ~SilentStandardInput()
    {
        // Standard input is restored before the pipe's ends are closed, so it never refers to a
        // closed pipe.
        dup2(m_saved, STDIN_FILENO);
        close(m_saved);
        close(m_pipe[0]);
        close(m_pipe[1]);
    }

private:
    int m_saved = -1;
    int m_pipe[2] = { -1, -1 };
};

} // namespace

// Each test function builds its own manager through handlerFor, or directly where it needs two
// components. It sets EXE_RECORD and EXE_BEHAVIOUR through an EnvironmentGuard scoped to that
// function.
class tst_InstExeHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void runsLocatedInstaller_data();
    void runsLocatedInstaller();
    void launchFailures_data();
    void launchFailures();
    void launchFromNoexecSaysWhy();
    void bareToolNameRunsAlongPath();
    void quitWhileInstallerRuns_data();
    void quitWhileInstallerRuns();

private:
    // The handler of a description with one "instexe" component.
    TStpInstExeHandler *handlerFor(const QString &component, const QString &topLevel = QString());
    QStringList record() const;

    // Holds pkg/install.sh and decoy/install.sh for the whole run, plus the record files that
    // cleanup removes.
    QTemporaryDir m_dir;
    // Owns the handlers, so any handler pointer taken from it is valid only until it is replaced
    // or reset.
    std::unique_ptr<TStpManager> m_manager;
};

// The scripts are written once, and stpRegisterExeHandler is called before any description naming
// instexe is parsed.
void tst_InstExeHandler::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(writeScript(m_dir.filePath(QStringLiteral("pkg/install.sh")), installScript));
    QVERIFY(writeScript(m_dir.filePath(QStringLiteral("decoy/install.sh")), decoyScript));
    stpRegisterExeHandler();
}

// Removing every record file lets the next row's record() start empty, so stale "ran:located" or
// "ready:" lines from an earlier run are never read.
void tst_InstExeHandler::cleanup()
{
    m_manager.reset();
    ulkResetQuitRequest();
    QFile::remove(m_dir.filePath(QStringLiteral("record")));
    QFile::remove(m_dir.filePath(QStringLiteral("record.left")));
    QFile::remove(m_dir.filePath(QStringLiteral("record.member")));
    QFile::remove(m_dir.filePath(QStringLiteral("record.member.ready")));
}

// topLevel is placed before the component inside <setup>, as in "<root>elsewhere</root>".
// Assigning m_manager destroys the previous manager and its handlers. qobject_cast gives null when
// handler 0 is not a TStpInstExeHandler, and the callers check for that with QVERIFY.
TStpInstExeHandler *tst_InstExeHandler::handlerFor(
    const QString &component, const QString &topLevel)
{
    m_manager = std::make_unique<TStpManager>(m_dir.filePath(QStringLiteral("pkg")));
    m_manager->setConfigNode(parseDescription(
        QStringLiteral("<setup>%1<component><handler>instexe</handler>%2</component></setup>")
            .arg(topLevel, component)));
    return qobject_cast<TStpInstExeHandler *>(m_manager->handlerAt(0));
}

// A missing file reads as an empty list, which the launch-failure tests expect. SkipEmptyParts
// drops the empty piece after the final newline.
QStringList tst_InstExeHandler::record() const
{
    QFile file(m_dir.filePath(QStringLiteral("record")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void tst_InstExeHandler::runsLocatedInstaller_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<bool>("decoyOnPath");
    QTest::addColumn<bool>("installed");
    // "after" lists the record lines expected after the five fixed ones; "{us}" in it is replaced
    // by this process's pid at run time.
    QTest::addColumn<QStringList>("after");

    // An empty behaviour matches no case in the script, so it reaches "exit 0".
    QTest::newRow("exit 0") << QString() << false << true << QStringList();
    QTest::newRow("exit 3") << QStringLiteral("exit3") << false << false << QStringList();
    QTest::newRow("killed") << QStringLiteral("killed") << false << false << QStringList();
    QTest::newRow("reads standard input")
        << QStringLiteral("stdin") << false << true << QStringList { QStringLiteral("read:1") };
    // The decoy directory goes first on PATH. A record starting with "ran:located" then shows the
    // handler ran pkg/install.sh itself and not the name as looked up along PATH.
    QTest::newRow("decoy first on PATH") << QString() << true << true << QStringList();
    QTest::newRow("leaves a process behind")
        << QStringLiteral("leaves-child") << false << true << QStringList();
    // Orphaned while the installer runs, it comes to us, not to init.
    QTest::newRow("leaves an orphan") << QStringLiteral("leaves-orphan") << false << true
                                      << QStringList { QStringLiteral("parent:{us}") };
}

void tst_InstExeHandler::runsLocatedInstaller()
{
    QFETCH(QString, behaviour);
    QFETCH(bool, decoyOnPath);
    QFETCH(bool, installed);
    QFETCH(QStringList, after);

    EnvironmentGuard environment;
    environment.set("EXE_RECORD", QFile::encodeName(m_dir.filePath(QStringLiteral("record"))));
    environment.set("EXE_BEHAVIOUR", behaviour.toUtf8());
    if (decoyOnPath)
        environment.set("PATH",
            QFile::encodeName(m_dir.filePath(QStringLiteral("decoy"))) + ':' + qgetenv("PATH"));
    // The blank in "My Dir" checks that the quoted path reaches the script as one word, seen as a
    // single "arg:" line.
    const QString myDir = m_dir.filePath(QStringLiteral("My Dir"));
    TStpInstExeHandler *handler
        = handlerFor(QStringLiteral("<installer>install.sh</installer>"
                                    "<command_line>-q --prefix \"%1\"</command_line>")
                         .arg(myDir));
    QVERIFY(handler);
    QCOMPARE(handler->status(), STP::eStatusReady);

    LogCapture log;
    // Set up before setup() so the installer would find this silent pipe if it inherited the
    // test's standard input.
    SilentStandardInput input;
    QSignalSpy aborted(handler, &TStpHandler::aborted);
    QCOMPARE(handler->setup(), installed);
    QCOMPARE(handler->status(), installed ? STP::eStatusOk : STP::eStatusFailed);
    QCOMPARE(aborted.count(), installed ? 0 : 1);
    const QString pkg = m_dir.filePath(QStringLiteral("pkg"));
    after.replaceInStrings(QStringLiteral("{us}"), QString::number(::getpid()));
    // The working directory must be pkg, the directory the manager was made with in handlerFor.
    QCOMPARE(record(),
        QStringList({ QStringLiteral("ran:located"), QStringLiteral("arg:-q"),
            QStringLiteral("arg:--prefix"), QStringLiteral("arg:") + myDir,
            QStringLiteral("cwd:") + pkg })
            + after);
    // The logged command line joins its words with "---". For example, "install.sh", "-q",
    // "--prefix" and the path give "install.sh----q-----prefix---" followed by the path.
    QVERIFY(log.lines().contains(
        QStringLiteral("instexe: running >>>install.sh----q-----prefix---%1<<<").arg(myDir)));
    QVERIFY2(log.lines().contains(
                 QStringLiteral("instexe: program: ") + pkg + QStringLiteral("/install.sh")),
        qPrintable(log.text()));
    // Only the "leaves-child" and "leaves-orphan" rows should log that leftover processes of the
    // group were ended.
    QCOMPARE(log.lines().contains(QStringLiteral(
                 "instexe: the installer left processes of its group running; they are ended")),
        behaviour.startsWith(QLatin1String("leaves-")));
    // The leaves- behaviours write a pid to record.left, and that process must no longer run once
    // setup() has returned.
    QVERIFY(!leftProcessRuns(m_dir.filePath(QStringLiteral("record.left"))));
    QVERIFY(!handler->remove());
}

void tst_InstExeHandler::launchFailures_data()
{
    QTest::addColumn<QString>("topLevel");
    QTest::addColumn<QString>("installer");
    QTest::addColumn<STP::eStatus>("checked");
    QTest::addColumn<QString>("checkMessage");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("programLine");

    // The system's own words end the reason.
    const QString notFound = QStringLiteral("The program no-such-installer cannot be started: ");
    const QString none = QStringLiteral("No program that may be started was found.");
    // Without a "root" the name is left to PATH, where it is not either.
    QTest::newRow("found nowhere")
        << QString() << QStringLiteral("no-such-installer") << STP::eStatusReady << QString()
        << QStringLiteral("pkg") << notFound
        << "instexe: program no-such-installer is not found along PATH";
    // A name with a directory part is never looked up along PATH, where
    // the decoy of that name waits.
    QTest::newRow("relative directory missing")
        << QString() << QStringLiteral("sub/install.sh") << STP::eStatusReady << QString()
        << QStringLiteral("pkg/sub") << none << QString();
    // fillPaths puts the temporary directory's path in place of "{dir}", so the expected location
    // is that directory's "nowhere".
    QTest::newRow("absolute directory missing")
        << QString() << QStringLiteral("{dir}/nowhere/install.sh") << STP::eStatusReady << QString()
        << QStringLiteral("nowhere") << none << QString();
    // Only this row sets a root with no installer below it. Its check already gives Unavailable,
    // and its empty directory column makes the expected name the description's "missing.sh".
    QTest::newRow("not found below the root")
        << QStringLiteral("<root>elsewhere</root>") << QStringLiteral("missing.sh")
        << STP::eStatusUnavailable << QStringLiteral("Could not locate instexe executable ().")
        << QString() << none << QString();
}

void tst_InstExeHandler::launchFailures()
{
    QFETCH(QString, topLevel);
    QFETCH(QString, installer);
    QFETCH(STP::eStatus, checked);
    QFETCH(QString, checkMessage);
    QFETCH(QString, directory);
    QFETCH(QString, why);

    EnvironmentGuard environment;
    environment.set("EXE_RECORD", QFile::encodeName(m_dir.filePath(QStringLiteral("record"))));
    environment.set(
        "PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("decoy"))) + ':' + qgetenv("PATH"));
    TStpInstExeHandler *handler = handlerFor(
        QStringLiteral("<installer>%1</installer>").arg(fillPaths(installer, m_dir.path())),
        topLevel);
    QVERIFY(handler);
    QCOMPARE(handler->status(), checked);
    QCOMPARE(handler->lastMessage(), checkMessage);

    QSignalSpy aborted(handler, &TStpHandler::aborted);
    QSignalSpy messages(handler, &TStpHandler::exceptionMessage);
    const LogCapture log;
    QVERIFY(!handler->setup());
    QCOMPARE(handler->status(), STP::eStatusFailed);
    QCOMPARE(aborted.count(), 1);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).value<STP::eMessageType>(), STP::eMessageTypeFatal);
    // Where nothing was located, the description's name stands for it.
    const QString expected = directory.isEmpty() ? installer : m_dir.filePath(directory);
    const QString message = handler->lastMessage();
    const QString launch = QStringLiteral("Could not launch executable (%1). ").arg(expected);
    QVERIFY2(message.startsWith(launch + why), qPrintable(message));
    if (why.endsWith(QLatin1Char(' ')))
        QVERIFY2(message.endsWith(qt_error_string(ENOENT) + QLatin1Char('.')), qPrintable(message));
    else
        QCOMPARE(message, launch + why);
    QCOMPARE(record(), QStringList());
    // Nothing is named as the program when nothing may be started.
    QFETCH(QString, programLine);
    const QStringList logged = log.lines().filter(QStringLiteral("instexe: program"));
    QCOMPARE(logged, programLine.isEmpty() ? QStringList() : QStringList(programLine));
}

// The installer may be run by its mode, but the file system it is on is
// mounted noexec: the page and the log say so.
void tst_InstExeHandler::launchFromNoexecSaysWhy()
{
    // Only root may mount the tmpfs; TmpfsMount mounts one of 1m with MS_NOEXEC over the
    // directory.
    ULK_REQUIRE_ROOT("mounting a tmpfs needs root");
    const QString directory = m_dir.filePath(QStringLiteral("noexec"));
    QVERIFY(QDir().mkpath(directory));
    const TmpfsMount mount(directory, "1m", MS_NOEXEC);
    ULK_REQUIRE_MOUNT(mount);
    const QString installer = directory + QStringLiteral("/install.sh");
    QVERIFY(writeScript(installer, installScript));
    EnvironmentGuard environment;
    environment.set("EXE_RECORD", QFile::encodeName(m_dir.filePath(QStringLiteral("record"))));
    TStpInstExeHandler *handler
        = handlerFor(QStringLiteral("<display_name>Tool</display_name><installer>%1</installer>")
                         .arg(installer));
    QVERIFY(handler);
    QCOMPARE(handler->status(), STP::eStatusReady);
    LogCapture log;

    // This runs the whole manager rather than setup() alone, so the log also gets the component's
    // error line checked at 363.
    QCOMPARE(m_manager->start(), TStpManager::RunResult::Failed);

    const QString message
        = QStringLiteral("Could not launch executable (%1). The program %2 cannot be started: ")
              .arg(directory, installer);
    const QString noexec
        = QStringLiteral(". The directory %1 is on a file system mounted noexec.").arg(directory);
    QVERIFY2(handler->lastMessage().startsWith(message), qPrintable(handler->lastMessage()));
    // Running a file on a noexec mount fails with EACCES, and the message names the mounted
    // directory after the system's text.
    QVERIFY2(handler->lastMessage().endsWith(qt_error_string(EACCES) + noexec),
        qPrintable(handler->lastMessage()));
    // The component is named by its display_name, "Tool", in the manager's error line.
    QVERIFY2(log.lines().contains(
                 QStringLiteral("ERROR Component \"Tool\" failed: ") + handler->lastMessage()),
        qPrintable(log.text()));
    QCOMPARE(record(), QStringList());
}

void tst_InstExeHandler::bareToolNameRunsAlongPath()
{
    EnvironmentGuard environment;
    environment.set("EXE_RECORD", QFile::encodeName(m_dir.filePath(QStringLiteral("record"))));
    // A name with no directory part, such as "sh", is found along PATH, yet it still runs with pkg
    // as its working directory.
    TStpInstExeHandler *handler = handlerFor(
        QStringLiteral("<installer>sh</installer>"
                       "<command_line>-c \"echo cwd:$PWD > $EXE_RECORD\"</command_line>"));
    QVERIFY(handler);
    const LogCapture log;
    QVERIFY(handler->setup());
    QCOMPARE(handler->status(), STP::eStatusOk);
    QCOMPARE(
        record(), QStringList { QStringLiteral("cwd:") + m_dir.filePath(QStringLiteral("pkg")) });
    QVERIFY2(log.lines().contains(QStringLiteral("instexe: program found along PATH: ")
                 + QStandardPaths::findExecutable(QStringLiteral("sh"))),
        qPrintable(log.text()));
}

void tst_InstExeHandler::quitWhileInstallerRuns_data()
{
    QTest::addColumn<QString>("behaviour");
    // What a member of its group that traps the request leaves; none when
    // there is no such member.
    QTest::addColumn<QByteArray>("mark");

    QTest::newRow("ends with 0 when asked") << QStringLiteral("term-exits-0") << QByteArray();
    QTest::newRow("ended by the request") << QStringLiteral("term-ends") << QByteArray();
    QTest::newRow("ignores the request") << QStringLiteral("term-ignored") << QByteArray();
    QTest::newRow("runs with a process beside it")
        << QStringLiteral("term-leaves-child") << QByteArray();
    // The request reaches the whole group within the grace, not the
    // installer alone before the kill.
    QTest::newRow("a member traps the request")
        << QStringLiteral("term-member-marks") << QByteArray("terminated\n");
}

// The program is asked to quit at once while the first installer runs: that
// one is ended with all of its process group and failed whatever its exit
// code, and the second never starts.
void tst_InstExeHandler::quitWhileInstallerRuns()
{
    QFETCH(QString, behaviour);
    QFETCH(QByteArray, mark);
    EnvironmentGuard environment;
    environment.set("EXE_RECORD", QFile::encodeName(m_dir.filePath(QStringLiteral("record"))));
    environment.set("EXE_BEHAVIOUR", behaviour.toUtf8());
    m_manager = std::make_unique<TStpManager>(m_dir.filePath(QStringLiteral("pkg")));
    // The second component appends "second" to the record, so its absence at 436 shows it never
    // started.
    m_manager->setConfigNode(parseDescription(QStringLiteral(
        "<setup><component><handler>instexe</handler><installer>install.sh</installer>"
        "</component><component><handler>instexe</handler><installer>sh</installer>"
        "<command_line>-c \"echo second >> $EXE_RECORD\"</command_line></component></setup>")));
    TStpHandler *first = m_manager->handlerAt(0);
    TStpHandler *second = m_manager->handlerAt(1);
    QSignalSpy aborted(first, &TStpHandler::aborted);
    LogCapture log;

    // Every 10 ms it checks the record and asks to quit only once "ready:" is there. By then the
    // installer has set any trap and started the processes the row is about.
    QTimer quitOnceReady;
    connect(&quitOnceReady, &QTimer::timeout, this, [this] {
        if (!record().filter(QStringLiteral("ready:")).isEmpty())
            ulkRequestQuit(TUlkQuitRequest::Now);
    });
    quitOnceReady.start(10);

    QCOMPARE(m_manager->start(), TStpManager::RunResult::Failed);
    QCOMPARE(first->status(), STP::eStatusFailed);
    QCOMPARE(aborted.count(), 1);
    // The second handler keeps the Ready status it had before the run.
    QCOMPARE(second->status(), STP::eStatusReady);
    QVERIFY(!record().contains(QStringLiteral("second")));
    QVERIFY(log.text().contains(QStringLiteral(
        "ERROR instexe: the application quits while the installer runs; it is ended")));
    const QStringList ready = record().filter(QStringLiteral("ready:"));
    QCOMPARE(ready.size(), 1);
    // mid(6) skips "ready:". What remains is the script's $$, which for the exec rows is the pid
    // of the sleep that replaced it.
    const pid_t child = ready.first().mid(6).toInt();
    QVERIFY(child > 0);
    // kill with signal 0 sends nothing and fails with ESRCH only when no such process exists.
    QCOMPARE(::kill(child, 0), -1);
    QCOMPARE(errno, ESRCH);
    QVERIFY(!leftProcessRuns(m_dir.filePath(QStringLiteral("record.left"))));
    QFile marked(m_dir.filePath(QStringLiteral("record.member")));
    // A missing record.member reads as an empty array, the mark expected for every row but "a
    // member traps the request".
    QCOMPARE(marked.open(QIODevice::ReadOnly) ? marked.readAll() : QByteArray(), mark);
}

ULK_TEST_MAIN_PRIVATE_SETTINGS(tst_InstExeHandler)
#include "tst_instexehandler.moc"
