#include "../foundation/otherstree.h"
#include "../foundation/scopedmount.h"
#include "leftprocess.h"
#include "pluginreport.h"
#include "rootonly.h"
#include "stpchildprocess.h"
#include "stpexitcode.h"
#include "virtualdisplay.h"
#include "workfolder.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write(data) == data.size();
}

// In the child, before its program runs: the descriptor becomes a pipe that
// nobody reads any more, as a terminal's pipe is once its session went.
void leadToUnreadPipe(int descriptor)
{
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], descriptor) < 0)
        ::_exit(127);
    ::close(ends[0]);
    ::close(ends[1]);
}

struct Run
{
    int exitCode = -1;
    QStringList report;
    QString errors;
    QString log;
};

// An installer packed by the project's packing tool, run in a work folder of
// its own with the wizard driver going through its pages.
class Installer
{
public:
    Installer()
    {
        QDir().mkpath(path("bin"));
    }

    QString path(const QString &name) const
    {
        return m_work.path(name);
    }

    // The program's error output goes to a pipe whose reader is gone: what
    // it writes there is lost, and the driver's report with it.
    void setErrorsUnread(bool unread)
    {
        m_errorsUnread = unread;
    }

    // setup.xml in the group "config" (none for a null description) and the
    // files, given by content or copied from a path, in the default group;
    // further options of the packing tool read their files from "sources".
    bool pack(const QByteArray &description, const QMap<QString, QByteArray> &files,
        const QString &output, const QStringList &copies = {}, const QStringList &options = {})
    {
        const QString sources = path("sources");
        QStringList arguments { "-s", sources, "-g", "config" };
        if (!description.isNull())
            arguments << "-f"
                      << "setup.xml,setup.xml,config";
        arguments += options;
        if (!description.isNull() && !writeFile(sources + "/setup.xml", description))
            return false;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (!writeFile(sources + '/' + it.key(), it.value()))
                return false;
            arguments << "-f" << it.key();
        }
        for (const QString &copy : copies) {
            const QString name = QFileInfo(copy).fileName();
            if (!QFile::copy(copy, sources + '/' + name))
                return false;
            arguments << "-f" << name;
        }
        arguments << ULK_INSTALL_EXECUTABLE << output;
        return QProcess::execute(ULK_PAYPACK_EXECUTABLE, arguments) == 0;
    }

    // While the program runs, whileRunning may act on it.
    Run run(const QString &program, const QMap<QString, QString> &settings = {},
        const QString &workingDirectory = QString(), const QStringList &parameters = {},
        const std::function<void(pid_t)> &whileRunning = {})
    {
        const QProcessEnvironment environment = childEnvironment(settings);

        QProcess process;
        // A bare name is looked up along the child's PATH, as a shell would.
        const QStringList options = QStringList("-plog=" + path("setup.log")) + parameters;
        if (program.contains('/')) {
            process.setProgram(program);
            process.setArguments(options);
        } else {
            process.setProgram("/usr/bin/env");
            process.setArguments(
                QStringList { "PATH=" + environment.value("PATH"), program } + options);
        }
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(workingDirectory.isEmpty() ? path("home") : workingDirectory);
        // A group of its own, as a shell's job: a signal to the group reaches
        // what the terminal's Ctrl-C would reach.
        const bool errorsUnread = m_errorsUnread;
        process.setChildProcessModifier([errorsUnread] {
            ::setpgid(0, 0);
            if (errorsUnread)
                leadToUnreadPipe(STDERR_FILENO);
        });
        process.start();
        if (!process.waitForStarted())
            return Run();
        if (whileRunning)
            whileRunning(pid_t(process.processId()));
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
        }
        return finished(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError());
    }

    // As run() with no settings, but the system stops the program right after
    // starting it, before any code of its own ran, while replace changes what
    // its name leads to.
    Run runReplacedAtStart(const QString &program, const std::function<bool()> &replace)
    {
        const QByteArray file = QFile::encodeName(program);
        const QByteArray log = QFile::encodeName("-plog=" + path("setup.log"));
        const QByteArray home = QFile::encodeName(path("home"));
        const QByteArray errors = QFile::encodeName(path("errors.txt"));
        QList<QByteArray> variables;
        for (const QString &variable : childEnvironment({}).toStringList())
            variables.append(variable.toLocal8Bit());
        std::vector<char *> environment;
        for (QByteArray &variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        char *arguments[] = { const_cast<char *>(file.constData()),
            const_cast<char *>(log.constData()), nullptr };

        const pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            const int output = ::open(errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (output < 0 || ::dup2(output, STDERR_FILENO) < 0 || ::chdir(home.constData()) != 0
                || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                ::_exit(127);
            ::execve(file.constData(), arguments, environment.data());
            ::_exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
            return Run();
        const bool replaced = replace();
        ::ptrace(PTRACE_DETACH, child, nullptr, nullptr);
        if (!replaced)
            ::kill(child, SIGKILL);
        const QDeadlineTimer deadline(60000);
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (deadline.hasExpired())
                ::kill(child, SIGKILL);
            ::usleep(20000);
        }
        QFile output(path("errors.txt"));
        if (!replaced || !output.open(QIODevice::ReadOnly))
            return Run();
        return finished(WIFEXITED(status) ? WEXITSTATUS(status) : -1, output.readAll());
    }

    // What the driver saw on the page once it had settled.
    static QStringList settled(const Run &run, const QString &page)
    {
        const qsizetype from = run.report.indexOf("settled " + page);
        if (from < 0)
            return {};
        QStringList seen;
        for (qsizetype i = from + 1; i < run.report.size(); ++i) {
            if (run.report[i].startsWith("next on ") || run.report[i].startsWith("page "))
                break;
            seen.append(run.report[i]);
        }
        return seen;
    }

    static bool logged(const Run &run, const QString &line)
    {
        return run.log.contains(" : " + line + "\n");
    }

    // The log says once how the run ended.
    static bool endedAs(const Run &run, const QString &outcome)
    {
        return logged(run, "The installation run ended: " + outcome)
            && run.log.count(" : The installation run ended: ") == 1;
    }

    // The statistics file names every volume once, after a header line.
    static void checkStatistics(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n');
        QCOMPARE(lines.takeLast(), QString());
        QVERIFY(lines.size() > 1);
        const QString header = lines.takeFirst();
        QVERIFY2(header.startsWith("# This file contains disk file usage statistics for "),
            qPrintable(header));
        QVERIFY2(
            header.endsWith(" # 7) number of samples #---------------------------------------"),
            qPrintable(header));
        static const QRegularExpression volume("^/\\S* \\d{4}(-\\d\\d){5} \\d+ "
                                               "\\d{4}(-\\d\\d){5} \\d+ \\d+ [1-9]\\d*$");
        for (const QString &line : lines)
            QVERIFY2(volume.match(line).hasMatch(), qPrintable(line));
    }

    bool leftNothing() const
    {
        return QDir(path("tmp"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
            .isEmpty();
    }

private:
    QProcessEnvironment childEnvironment(const QMap<QString, QString> &settings) const
    {
        QProcessEnvironment environment = m_work.environment();
        environment.insert("WIZARDDRIVER_PICTURES", ULK_SETUP_PICTURES);
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            environment.insert(it.key(), it.value());
        return environment;
    }

    Run finished(int exitCode, const QByteArray &errors) const
    {
        Run result;
        result.exitCode = exitCode;
        result.errors = QString::fromUtf8(errors);
        result.report = pluginReport(result.errors, "wizarddriver");
        QFile log(path("setup.log"));
        if (log.open(QIODevice::ReadOnly))
            result.log = QString::fromUtf8(log.readAll());
        return result;
    }

    WorkFolder m_work;
    bool m_errorsUnread = false;
};

// Until the log holds the text, or some time has passed.
void waitForLogged(const QString &log, const QByteArray &text)
{
    const QDeadlineTimer deadline(30000);
    QFile file(log);
    while (!deadline.hasExpired()
        && !(file.open(QIODevice::ReadOnly) && file.readAll().contains(text))) {
        file.close();
        QThread::msleep(10);
    }
}

// An ext4 file system of its own, frozen: a process that opens a file there
// for writing waits, and no signal ends it, until it is thawed.
class FrozenFileSystem
{
public:
    // The image goes beside the directory it is mounted at.
    explicit FrozenFileSystem(const QString &directory)
        : m_directory(directory)
    {
        const QString image = directory + ".img";
        QFile file(image);
        m_mounted = QDir().mkpath(directory) && file.open(QIODevice::WriteOnly)
            && file.resize(8 << 20)
            && QProcess::execute("mke2fs", { "-q", "-F", "-t", "ext4", image }) == 0
            && QProcess::execute("mount", { "-o", "loop", image, directory }) == 0;
        m_frozen = m_mounted && QProcess::execute("fsfreeze", { "--freeze", directory }) == 0;
    }
    FrozenFileSystem(const FrozenFileSystem &) = delete;
    FrozenFileSystem &operator=(const FrozenFileSystem &) = delete;

    ~FrozenFileSystem()
    {
        thaw();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_directory).constData(), 0);
    }

    bool isFrozen() const
    {
        return m_frozen;
    }

    void thaw()
    {
        if (m_frozen)
            QProcess::execute("fsfreeze", { "--unfreeze", m_directory });
        m_frozen = false;
    }

private:
    QString m_directory;
    bool m_mounted = false;
    bool m_frozen = false;
};

// Whether a kill waits for the process, which cannot act on it yet.
bool killPending(pid_t process)
{
    QFile file("/proc/" + QString::number(process) + "/status");
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("SigPnd:") && !line.startsWith("ShdPnd:"))
            continue;
        const qulonglong pending = line.mid(7).trimmed().toULongLong(nullptr, 16);
        if (pending & (1ULL << (SIGKILL - 1)))
            return true;
    }
    return false;
}

// Whether the process has exited, reaped or not.
bool hasExited(pid_t process)
{
    QFile file("/proc/" + QString::number(process) + "/stat");
    if (!file.open(QIODevice::ReadOnly))
        return true;
    // The state follows the name, which is in parentheses.
    const QByteArray status = file.readAll();
    return status.mid(status.lastIndexOf(')') + 2, 1) == "Z";
}

// SIGTERM a millisecond apart, until the process has exited.
void signalUntilExited(pid_t process)
{
    const QDeadlineTimer deadline(60000);
    while (!hasExited(process) && !deadline.hasExpired()) {
        ::kill(process, SIGTERM);
        QThread::usleep(1000);
    }
}

// The exit codes the installer's callers see.
const int succeeded = int(TStpExitCode::Succeeded);
const int failed = int(TStpExitCode::Failed);
const int cancelled = int(TStpExitCode::Cancelled);

const QByteArray failingComponent = "<setup><product>Sample</product><version>1.0</version>"
                                    "<variant>Test</variant>"
                                    "<component name=\"notes\"><handler>default</handler>"
                                    "<display_name>Notes</display_name></component></setup>";

// Shows the agreement before the unpack and the component page after it.
const QByteArray agreedComponent
    = "<setup><product>Sample</product><agreement group=\"EULA\"><path>EULA/license.txt</path>"
      "</agreement><component name=\"notes\"><handler>default</handler><group>Extras</group>"
      "<display_name>Notes</display_name></component></setup>";

} // namespace

class tst_InstallRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void installsRpmPackagesIntoAThrowawayRoot_data();
    void installsRpmPackagesIntoAThrowawayRoot();
    void runsThePayloadsDescription_data();
    void runsThePayloadsDescription();
    void closingLeavesNothingBehind_data();
    void closingLeavesNothingBehind();
    void interruptingTheRunLetsTheInstallerEnd_data();
    void interruptingTheRunLetsTheInstallerEnd();
    void payloadComesFromTheRunningProgram();
    void payloadComesFromTheExecutedFile();
    void payloadsDescriptionDecidesTheRun_data();
    void payloadsDescriptionDecidesTheRun();
    void noexecTemporaryBasePassedOver();
    void plantedDescriptionPassedOver_data();
    void plantedDescriptionPassedOver();
    void plantedInstallerPassedOver_data();
    void plantedInstallerPassedOver();
    void packagesBesideTheProgramPassTheRule_data();
    void packagesBesideTheProgramPassTheRule();
    void damagedPayloadFailsTheRun_data();
    void damagedPayloadFailsTheRun();
    void choosingPagesComeUpInTheirOrder();
    void noPlaceholderReachesTheUser();
    void displayLostDuringTheRun_data();
    void displayLostDuringTheRun();
    void displayLostDuringTheDocumentationCopy();
    void endFinishesWhateverWayOutComes_data();
    void endFinishesWhateverWayOutComes();
    void escapedHelperEndsBeforeTheFilesGo();
    void quitSignalShortensNoWaitOfTheEnd_data();
    void quitSignalShortensNoWaitOfTheEnd();
    void mountLeftInTheUnpackDirectoryStays();
};

void tst_InstallRun::init()
{
    ULK_REQUIRE_ROOT("the installer runs only for root");
}

void tst_InstallRun::runsThePayloadsDescription_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("listPage");

    QTest::newRow("nothing to install")
        << QByteArray("<setup><product>Sample</product></setup>") << succeeded << QStringList();
    QTest::newRow("failing component")
        << failingComponent << failed
        << QStringList { "title=Installing Sample 1.0 Test",
               "fpHead=Sample Setup could not install all of the following software.",
               "methodMsg=", "item Notes setup_fail.png", "pbCancel Cancel off",
               "pbBack < Back off", "pbNext Done on" };
}

// Started alone, the setup task goes straight from the unpack to the list
// page; a run that needs nobody's look ends the program by itself.
void tst_InstallRun::runsThePayloadsDescription()
{
    QFETCH(QByteArray, description);
    QFETCH(int, exitCode);
    QFETCH(QStringList, listPage);

    Installer installer;
    const QString program = installer.path("bin/install");
    QVERIFY(installer.pack(description, { { "readme.txt", "read me\n" } }, program));
    const Run run = installer.run(program);

    QVERIFY2(run.exitCode == exitCode, qPrintable(run.errors));
    QCOMPARE(Installer::settled(run, "StpListPage"), listPage);
    const QString work = QFileInfo(installer.path("tmp")).canonicalFilePath() + "/setup-";
    for (const QString &line :
        { "stpinstall payload at " + program, QStringLiteral("stpinstall payload loaded"),
            QStringLiteral("Setting imperative action: SetupInstallAction"),
            "tmp path using: " + installer.path("tmp"), QStringLiteral("next page: StpUnpackPage"),
            QStringLiteral("next page: StpListPage") })
        QVERIFY2(Installer::logged(run, line), qPrintable(line + "\n" + run.log));
    QVERIFY2(run.log.contains(" : asking payload to unpack to: " + work), qPrintable(run.log));
    QVERIFY2(run.log.contains("/setup.xml, setting parameters.\n"), qPrintable(run.log));
    QVERIFY(installer.leftNothing());
}

void tst_InstallRun::installsRpmPackagesIntoAThrowawayRoot_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("listPage");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("installs") << ULK_SAMPLE_PACKAGE << "/opt/kvsample/README" << succeeded
                              << QStringList()
                              << QStringList {
                                     "The installation run ended: installed, exit code 0"
                                 };
    QTest::newRow("unmet dependency")
        << ULK_DEPENDENCY_PACKAGE << QString() << failed
        << QStringList { "title=Installing Sample 1.0 Test",
               "fpHead=Sample Setup could not install all of the following software.",
               "methodMsg=error: Failed dependencies:\\n\tkv-missing-thing is needed by "
               "kvdep-1.0-1.noarch",
               "item Tools setup_fail.png", "pbCancel Cancel off", "pbBack < Back off",
               "pbNext Done on" }
        << QStringList { "ERROR Component \"Tools\" failed: the installer exited with status 1: "
                         "error: Failed dependencies: | kv-missing-thing is needed by "
                         "kvdep-1.0-1.noarch",
               "The installation run ended: failed, exit code 2" };
}

// The real rpm installs from the unpacked files into a root of the test's
// own; a failure stays on the list page until Done.
void tst_InstallRun::installsRpmPackagesIntoAThrowawayRoot()
{
    QFETCH(QString, package);
    QFETCH(QString, installed);
    QFETCH(int, exitCode);
    QFETCH(QStringList, listPage);
    QFETCH(QStringList, logged);

    Installer installer;
    const QString root = installer.path("root");
    const QStringList database { "--root", root, "--dbpath", "/var/lib/rpm" };
    QVERIFY(QDir().mkpath(root));
    QCOMPARE(QProcess::execute("rpm", database + QStringList("--initdb")), 0);
    const QString name = QFileInfo(package).fileName();
    const QByteArray description
        = "<setup><product>Sample</product><version>1.0</version>"
          "<variant>Test</variant><component name=\"tools\">"
          "<handler>instrpm</handler><display_name>Tools</display_name>"
          "<installer>rpm</installer><command_line>--force-debian -ivh --root \""
        + QFile::encodeName(root) + "\" --dbpath /var/lib/rpm " + QFile::encodeName(name)
        + "</command_line></component></setup>";
    const QString program = installer.path("bin/install");
    QVERIFY(installer.pack(description, {}, program, { package }));
    const QString statistics = installer.path("stats.txt");
    const Run run = installer.run(program, {}, QString(), { "-pstats=" + statistics });

    QVERIFY2(run.exitCode == exitCode, qPrintable(run.errors));
    QCOMPARE(Installer::settled(run, "StpListPage"), listPage);
    QVERIFY2(run.log.contains(" : instrpm: running >>>"), qPrintable(run.log));
    for (const QString &line : logged)
        QVERIFY2(Installer::logged(run, line), qPrintable(line + "\n" + run.log));
    Installer::checkStatistics(statistics);
    const int queried = QProcess::execute("rpm", database + QStringList { "-q", name.chopped(4) });
    QCOMPARE(queried == 0, !installed.isEmpty());
    if (!installed.isEmpty())
        QVERIFY(QFileInfo::exists(root + installed));
    QVERIFY(installer.leftNothing());
}

void tst_InstallRun::closingLeavesNothingBehind_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outcome");

    const QString cancelledRun = "cancelled, exit code 3";
    QTest::newRow("window on the agreement page")
        << agreedComponent << "WIZARDDRIVER_CLOSE"
        << "StpAgreementPage"
        << "closing on StpAgreementPage" << cancelled << cancelledRun;
    QTest::newRow("Close on the agreement page")
        << agreedComponent << "WIZARDDRIVER_CANCEL"
        << "StpAgreementPage"
        << "cancelling on StpAgreementPage" << cancelled << cancelledRun;
    QTest::newRow("window on the component page")
        << agreedComponent << "WIZARDDRIVER_CLOSE"
        << "StpComponentPage"
        << "closing on StpComponentPage" << cancelled << cancelledRun;
    QTest::newRow("Close on the component page")
        << agreedComponent << "WIZARDDRIVER_CANCEL"
        << "StpComponentPage"
        << "cancelling on StpComponentPage" << cancelled << cancelledRun;
    QTest::newRow("SIGTERM on the component page")
        << agreedComponent << "WIZARDDRIVER_TERMINATE"
        << "StpComponentPage"
        << "terminating on StpComponentPage" << cancelled << cancelledRun;
    QTest::newRow("window on the list page after a failed run")
        << failingComponent << "WIZARDDRIVER_CLOSE"
        << "StpListPage"
        << "closing on StpListPage" << failed << "failed, exit code 2";
}

// Before the list page ends the run, the unpacked files and the work
// directory go when the program quits, and the log then says how the run
// ended; after the run, its outcome stays the exit code.
void tst_InstallRun::closingLeavesNothingBehind()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, way);
    QFETCH(QString, page);
    QFETCH(QString, reported);
    QFETCH(int, exitCode);
    QFETCH(QString, outcome);

    Installer installer;
    const QString program = installer.path("bin/install");
    QVERIFY(writeFile(installer.path("sources/license.txt"), "Terms\n"));
    QVERIFY(installer.pack(description, { { "readme.txt", "read me\n" } }, program, {},
        { "-g", "EULA,EULA", "-f", "license.txt,license.txt,EULA" }));
    const Run run = installer.run(program,
        { { way, page }, { "WIZARDDRIVER_CHOOSE", "I accept the terms and conditions." } });

    QVERIFY2(run.exitCode == exitCode, qPrintable(run.errors));
    QVERIFY2(run.report.contains(reported), qPrintable(run.errors));
    QVERIFY2(run.log.contains(" : stpinstall work directory: "), qPrintable(run.log));
    QVERIFY2(Installer::endedAs(run, outcome), qPrintable(run.log));
    QVERIFY(installer.leftNothing());
    // Built with sanitizers, the program reports objects used after they went.
    QVERIFY2(!run.errors.contains("Sanitizer"), qPrintable(run.errors));
}

void tst_InstallRun::interruptingTheRunLetsTheInstallerEnd_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("failingFirst");
    QTest::addColumn<QString>("awaited");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("logged");

    const QString stopped = "slow started\nslow ended\n";
    QTest::newRow("window close") << "WIZARDDRIVER_CLOSE_WHEN" << QString() << QString() << false
                                  << "Close refused: the running work must end first"
                                  << stopped + "next started\n"
                                  << succeeded
                                  << QStringList {
                                         "The installation run ended: installed, exit code 0"
                                     };
    QTest::newRow("SIGTERM") << QString() << "TERM" << QString() << false
                             << "Received signal 15: ending the wizard" << stopped << cancelled
                             << QStringList {
                                    "The installation run ended: cancelled, exit code 3"
                                };
    // As Ctrl-C at the terminal: the signal goes to the wizard's whole group.
    QTest::newRow("SIGINT to the process group")
        << QString() << "INT"
        << "-" << false << "Received signal 2: ending the wizard" << stopped << cancelled
        << QStringList { "The installation run ended: cancelled, exit code 3" };
    QTest::newRow("SIGTERM after a failed component")
        << QString() << "TERM" << QString() << true << "Received signal 15: ending the wizard"
        << stopped << failed
        << QStringList { "ERROR Component \"Broken\" failed: the installer exited with status 1: "
                         "error: open of kv-missing.rpm failed: No such file or directory",
               "The installation run ended: failed, exit code 2" };
}

// A slow installer script runs until the wizard has logged how it took the
// interruption: a close is refused and the run goes on, one component after
// the other; a signal lets the script end, starts nothing after it and ends
// the program, whether it reached the wizard alone or its whole group. A
// component that failed before keeps the run failed. Either way the unpacked
// files go.
void tst_InstallRun::interruptingTheRunLetsTheInstallerEnd()
{
    QFETCH(QString, driver);
    QFETCH(QString, signal);
    QFETCH(QString, target);
    QFETCH(bool, failingFirst);
    QFETCH(QString, awaited);
    QFETCH(QString, order);
    QFETCH(int, exitCode);
    QFETCH(QStringList, logged);

    Installer installer;
    const QString slow = installer.path("scripts/slow.sh");
    const QString next = installer.path("scripts/next.sh");
    QVERIFY(writeFile(slow,
        "#!/bin/sh\n"
        "echo 'slow started' >>\"$1\"\n"
        "[ -z \"$4\" ] || kill -s \"$4\" -- \"$5$PPID\"\n"
        "i=0\n"
        "while ! grep -qFf \"$3\" \"$2\" && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n"
        "echo 'slow ended' >>\"$1\"\n"));
    QVERIFY(writeFile(next, "#!/bin/sh\necho 'next started' >>\"$1\"\n"));
    for (const QString &script : { slow, next })
        QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
    const QByteArray markers = QFile::encodeName(installer.path("order.txt"));
    // In a file: the log names the script's arguments, which must not match.
    const QString awaitedFile = installer.path("awaited.txt");
    QVERIFY(writeFile(awaitedFile, awaited.toUtf8() + '\n'));
    QByteArray broken;
    if (failingFirst) {
        const QString root = installer.path("root");
        QVERIFY(QDir().mkpath(root));
        broken = "<component name=\"broken\"><handler>instrpm</handler>"
                 "<display_name>Broken</display_name><installer>rpm</installer>"
                 "<command_line>--force-debian -i --root \""
            + QFile::encodeName(root)
            + "\" --dbpath /var/lib/rpm kv-missing.rpm</command_line></component>";
    }
    const QByteArray description = "<setup><product>Sample</product>" + broken
        + "<component name=\"slow\"><handler>instexe</handler>"
          "<display_name>Slow</display_name><installer>slow.sh</installer><command_line>\""
        + markers + "\" \"" + QFile::encodeName(installer.path("setup.log")) + "\" \""
        + QFile::encodeName(awaitedFile) + "\" \"" + signal.toUtf8() + "\" \"" + target.toUtf8()
        + "\"</command_line></component><component name=\"next\"><handler>instexe</handler>"
          "<display_name>Next</display_name><installer>next.sh</installer><command_line>\""
        + markers + "\"</command_line></component></setup>";
    const QString program = installer.path("bin/install");
    QVERIFY(installer.pack(description, {}, program, { slow, next }));
    QMap<QString, QString> settings;
    if (!driver.isEmpty())
        settings.insert(driver, QString::fromLocal8Bit(markers));
    const Run run = installer.run(program, settings);

    QVERIFY2(run.exitCode == exitCode, qPrintable(run.errors + run.log));
    QVERIFY2(Installer::logged(run, awaited), qPrintable(run.log));
    for (const QString &line : logged)
        QVERIFY2(Installer::logged(run, line), qPrintable(line + "\n" + run.log));
    QFile written(QString::fromLocal8Bit(markers));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()), order);
    QVERIFY(installer.leftNothing());
}

// Started by its bare name along PATH, the program reads its own payload, not
// a file of that name in the working directory.
void tst_InstallRun::payloadComesFromTheRunningProgram()
{
    Installer installer;
    const QString program = installer.path("bin/install");
    QVERIFY(installer.pack(failingComponent, {}, program));
    const QString decoy = installer.path("decoy/install");
    QVERIFY(QDir().mkpath(installer.path("decoy")));
    QVERIFY(installer.pack("<setup><product>Decoy</product></setup>", {}, decoy));

    const Run run = installer.run("install",
        { { "PATH", installer.path("bin") + ':' + qEnvironmentVariable("PATH") } },
        installer.path("decoy"));

    QVERIFY2(run.exitCode == failed, qPrintable(run.errors));
    QVERIFY2(Installer::logged(run, "stpinstall payload at " + program), qPrintable(run.log));
    QVERIFY(Installer::settled(run, "StpListPage").contains("title=Installing Sample 1.0 Test"));
}

// Another user who can write to the program's directory replaces its name
// once it has started, and puts the same program at the name the system
// reports for a deleted file: what runs is still the payload of the file the
// system started. The log names the program as the system reports it.
void tst_InstallRun::payloadComesFromTheExecutedFile()
{
    Installer installer;
    const QString program = installer.path("bin/install");
    QVERIFY(installer.pack(failingComponent, {}, program));
    const QString decoy = installer.path("decoy");
    QVERIFY(installer.pack("<setup><product>Decoy</product></setup>", {}, decoy));
    const QString deleted = program + " (deleted)";

    const Run run = installer.runReplacedAtStart(program, [&] {
        return QFile::remove(program) && QFile::copy(decoy, program) && QFile::copy(decoy, deleted);
    });

    QVERIFY2(run.exitCode == failed, qPrintable(run.errors));
    QVERIFY2(Installer::logged(run, "stpinstall payload at " + deleted), qPrintable(run.log));
    QVERIFY(Installer::settled(run, "StpListPage").contains("title=Installing Sample 1.0 Test"));
    QVERIFY(installer.leftNothing());
}

void tst_InstallRun::payloadsDescriptionDecidesTheRun_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<int>("exitCode");
    // Why the unpack page stops; empty when the run installs.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("outcome");

    const QByteArray marking = "<setup><product>Sample</product><component name=\"mark\">"
                               "<handler>instexe</handler><display_name>Mark</display_name>"
                               "<installer>mark.sh</installer><command_line>{marker}"
                               "</command_line></component></setup>";
    QTest::newRow("packed from group-writable files")
        << marking << succeeded << QString() << "installed, exit code 0";
    QTest::newRow("no description packed") << QByteArray() << failed << "is missing"
                                           << "failed, exit code 2";
    QTest::newRow("description not well formed")
        << marking.left(marking.size() - 8) << failed << "is not well formed"
        << "failed, exit code 2";
}

// A packager whose files are writable by their group packs them as they are:
// the unpacked description is the payload's own and runs. Without a usable
// one the run cannot install anything, and the caller learns it failed.
void tst_InstallRun::payloadsDescriptionDecidesTheRun()
{
    QFETCH(QByteArray, description);
    QFETCH(int, exitCode);
    QFETCH(QString, fault);
    QFETCH(QString, outcome);

    Installer installer;
    const QString marker = installer.path("marker.txt");
    description.replace("{marker}", QFile::encodeName(marker));
    const QString script = installer.path("scripts/mark.sh");
    const QString program = installer.path("bin/install");
    const mode_t mask = umask(002);
    const bool packed = writeFile(script, "#!/bin/sh\necho installed >\"$1\"\n")
        && QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner)
        && installer.pack(description, { { "readme.txt", "read me\n" } }, program, { script });
    umask(mask);
    QVERIFY(packed);
    if (!description.isNull())
        QVERIFY(QFileInfo(installer.path("sources/setup.xml")).permissions() & QFile::WriteGroup);

    QMap<QString, QString> settings;
    if (!fault.isEmpty())
        settings.insert("WIZARDDRIVER_STUCK", "StpUnpackPage");
    const Run run = installer.run(program, settings);

    QVERIFY2(run.exitCode == exitCode, qPrintable(run.errors + run.log));
    QCOMPARE(QFileInfo::exists(marker), fault.isEmpty());
    QVERIFY2(!run.log.contains("Refusing"), qPrintable(run.log));
    QVERIFY2(Installer::endedAs(run, outcome), qPrintable(run.log));
    if (!fault.isEmpty()) {
        const QStringList page = Installer::settled(run, "StpUnpackPage");
        const QRegularExpression message("^fpHead=The setup files hold no installation "
                                         "description that Setup can use: /\\S+/setup.xml "
            + QRegularExpression::escape(fault)
            + "\\. Nothing can be installed; click 'Close' to leave Setup\\.$");
        QVERIFY2(page.indexOf(message) >= 0, qPrintable(page.join('\n')));
        QVERIFY(page.contains("pbNext Next > off"));
        QVERIFY(page.contains("pbBack < Back off"));
        QVERIFY(!run.report.contains("page StpListPage"));
    }
    QVERIFY(installer.leftNothing());
}

// TMPDIR names a file system mounted noexec, as on a hardened machine, and
// TEMP an ordinary directory: the installer script is unpacked below TEMP
// and runs there. The first read of the description may use TMPDIR, and
// leaves nothing there either.
void tst_InstallRun::noexecTemporaryBasePassedOver()
{
    Installer installer;
    const QString noexec = installer.path("noexec");
    QVERIFY(QDir().mkpath(noexec));
    const TmpfsMount mount(noexec, "4m", MS_NOEXEC);
    ULK_REQUIRE_MOUNT(mount);
    const QString marker = installer.path("marker.txt");
    const QString script = installer.path("scripts/mark.sh");
    const QString program = installer.path("bin/install");
    QVERIFY(writeFile(script, "#!/bin/sh\necho installed >\"$1\"\n"));
    QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
    const QByteArray description = "<setup><product>Sample</product><component name=\"mark\">"
                                   "<handler>instexe</handler><display_name>Mark</display_name>"
                                   "<installer>mark.sh</installer><command_line>"
        + QFile::encodeName(marker) + "</command_line></component></setup>";
    QVERIFY(installer.pack(description, {}, program, { script }));

    const Run run
        = installer.run(program, { { "TMPDIR", noexec }, { "TEMP", installer.path("tmp") } });

    QVERIFY2(run.exitCode == succeeded, qPrintable(run.errors + run.log));
    QVERIFY(QFileInfo::exists(marker));
    for (const QString &line : { "tmppath findLocation " + noexec + " is mounted noexec",
             "tmp path using: " + installer.path("tmp") })
        QVERIFY2(Installer::logged(run, line), qPrintable(line + "\n" + run.log));
    QVERIFY2(run.log.contains(" : unpacked config to " + noexec + "/"), qPrintable(run.log));
    QVERIFY2(!run.log.contains("Could not launch"), qPrintable(run.log));
    QVERIFY(installer.leftNothing());
    QVERIFY(QDir(noexec).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void tst_InstallRun::plantedDescriptionPassedOver_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("parameters");

    QTest::newRow("the default name") << "setup.xml" << QStringList();
    QTest::newRow("a name the parameter gives")
        << "alt.xml" << QStringList { "-psetup_config=alt.xml" };
}

// A description another user left in root's working directory is refused,
// by whichever name it is looked for; the payload's own description is the
// one that runs.
void tst_InstallRun::plantedDescriptionPassedOver()
{
    QFETCH(QString, name);
    QFETCH(QStringList, parameters);
    Installer installer;
    const QString program = installer.path("bin/install");
    // The payload holds a description of that name too.
    QStringList options;
    if (name != QLatin1String("setup.xml")) {
        QVERIFY(writeFile(installer.path("sources/" + name), failingComponent));
        options << "-f" << QStringLiteral("%1,%1,config").arg(name);
    }
    QVERIFY(installer.pack(failingComponent, {}, program, {}, options));
    const QString planted = installer.path("cwd/" + name);
    QVERIFY(writeFile(planted, "<setup><product>Planted</product></setup>"));
    QVERIFY(chown(QFile::encodeName(planted).constData(), 65534, 65534) == 0);

    const Run run = installer.run(program, {}, installer.path("cwd"), parameters);

    const QString refusal = "ERROR Refusing description " + planted + ": the file "
        + QFileInfo(planted).canonicalFilePath() + " is owned by uid 65534, not by root";
    QVERIFY2(Installer::logged(run, refusal), qPrintable(run.log));
    QVERIFY2(!run.log.contains("Found a configuration at " + planted), qPrintable(run.log));
    QVERIFY2(run.log.contains("/" + name + ", setting parameters.\n"), qPrintable(run.log));
    QVERIFY(Installer::settled(run, "StpListPage").contains("title=Installing Sample 1.0 Test"));
}

void tst_InstallRun::plantedInstallerPassedOver_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("installer");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("ran");

    // The payload's own ok.sh, found after the refused one.
    QTest::newRow("instexe") << "instexe"
                             << "ok.sh"
                             << ""
                             << "payload\n";
    // No rpm in the payload: the bare name goes along PATH to the system's.
    QTest::newRow("instrpm") << "instrpm"
                             << "rpm"
                             << "--version"
                             << "";
}

// The installer downloaded into a directory everybody may write to, with
// another user's programs of the installers' names beside it: those never
// run as root.
void tst_InstallRun::plantedInstallerPassedOver()
{
    QFETCH(QString, handler);
    QFETCH(QString, installer);
    QFETCH(QString, commandLine);
    QFETCH(QString, ran);

    Installer setup;
    const QString bin = setup.path("bin");
    QVERIFY(chmod(QFile::encodeName(bin).constData(), 01777) == 0);
    const QByteArray marker = QFile::encodeName(setup.path("ran.txt"));
    const auto script = [&marker](const char *who) {
        return "#!/bin/sh\necho " + QByteArray(who) + " >> '" + marker + "'\n";
    };
    for (const char *name : { "ok.sh", "rpm" }) {
        const QString planted = bin + '/' + name;
        QVERIFY(writeFile(planted, script("planted")));
        QVERIFY(chmod(QFile::encodeName(planted).constData(), 0755) == 0);
        QVERIFY(chown(QFile::encodeName(planted).constData(), 65534, 65534) == 0);
    }
    const QString own = setup.path("scripts/ok.sh");
    QVERIFY(writeFile(own, script("payload")));
    QVERIFY(chmod(QFile::encodeName(own).constData(), 0755) == 0);
    const QByteArray description
        = "<setup><product>Sample</product><component name=\"tools\"><handler>" + handler.toUtf8()
        + "</handler><display_name>Tools</display_name><installer>" + installer.toUtf8()
        + "</installer><command_line>" + commandLine.toUtf8()
        + "</command_line></component></setup>";
    const QString program = bin + "/install";
    QVERIFY(setup.pack(description, {}, program, { own }));

    const Run run = setup.run(program);

    QVERIFY2(run.exitCode == succeeded, qPrintable(run.errors + run.log));
    QFile record(QFile::decodeName(marker));
    QCOMPARE(
        record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()) : QString(), ran);
    const QString planted = bin + '/' + installer;
    const QString refusal = "ERROR " + handler + ": refusing " + planted + ": the file " + planted
        + " is owned by uid 65534, not by root";
    QVERIFY2(Installer::logged(run, refusal), qPrintable(run.log));
    QVERIFY(setup.leftNothing());
}

void tst_InstallRun::packagesBesideTheProgramPassTheRule_data()
{
    QTest::addColumn<bool>("others");
    QTest::addColumn<QByteArray>("options");
    // Whether the command line names root's manifest, which names the
    // package, rather than the package.
    QTest::addColumn<bool>("manifest");

    QTest::newRow("root's package") << false << QByteArray() << false;
    QTest::newRow("another user's package of the name") << true << QByteArray() << false;
    // "-E" takes a value, which here is the rest of its word.
    QTest::newRow("another user's package after a value in a cluster")
        << true << QByteArray("-Ebar ") << false;
    QTest::newRow("root's package through a manifest") << false << QByteArray() << true;
    QTest::newRow("another user's package through a manifest") << true << QByteArray() << true;
}

// A program without a payload and its description in a directory everybody
// may write to: rpm, run in a private directory of its own, installs root's
// package of the name the description gives, and never another user's.
void tst_InstallRun::packagesBesideTheProgramPassTheRule()
{
    QFETCH(bool, others);
    QFETCH(QByteArray, options);
    QFETCH(bool, manifest);

    Installer setup;
    const QString bin = setup.path("bin");
    QVERIFY(chmod(QFile::encodeName(bin).constData(), 01777) == 0);
    const QString root = setup.path("root");
    const QStringList database { "--root", root, "--dbpath", "/var/lib/rpm" };
    QVERIFY(QDir().mkpath(root));
    QCOMPARE(QProcess::execute("rpm", database + QStringList("--initdb")), 0);
    const QString name = QFileInfo(ULK_SAMPLE_PACKAGE).fileName();
    const QString package = bin + '/' + name;
    QVERIFY(QFile::copy(ULK_SAMPLE_PACKAGE, package));
    if (others)
        QVERIFY(chown(QFile::encodeName(package).constData(), 65534, 65534) == 0);
    if (manifest)
        QVERIFY(writeFile(bin + "/list.rpm", QFile::encodeName(name) + "\n"));
    QVERIFY(writeFile(bin + "/setup.xml",
        "<setup><product>Sample</product><component name=\"tools\"><handler>instrpm</handler>"
        "<display_name>Tools</display_name><installer>rpm</installer><command_line>"
        "--force-debian -ivh --root \""
            + QFile::encodeName(root) + "\" --dbpath /var/lib/rpm " + options
            + (manifest ? QByteArray("list.rpm") : QFile::encodeName(name))
            + "</command_line></component></setup>"));
    const QString program = bin + "/install";
    QVERIFY(QFile::copy(ULK_INSTALL_EXECUTABLE, program));

    const Run run = setup.run(program);

    QVERIFY2(run.exitCode == (others ? failed : succeeded), qPrintable(run.errors + run.log));
    const int queried = QProcess::execute("rpm", database + QStringList { "-q", name.chopped(4) });
    QCOMPARE(queried == 0, !others);
    QCOMPARE(run.log.contains(" : instrpm: running >>>"), !others);
    // Made below the temporary base before the check, which judges what rpm
    // reads from there, and gone again.
    const QString privateDirectory = " : instrpm: rpm runs in the private directory "
        + QFileInfo(setup.path("tmp")).canonicalFilePath() + "/";
    QVERIFY(run.log.contains(privateDirectory));
    QVERIFY(setup.leftNothing());
    if (others)
        QVERIFY2(Installer::logged(run,
                     "ERROR Component \"Tools\" failed: the file " + package
                         + " is owned by uid 65534, not by root"),
            qPrintable(run.log));
}

void tst_InstallRun::damagedPayloadFailsTheRun_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("reason");

    // The trailer's fields, counted from its start.
    const int groupCount = 20;
    const int directorySize = 24;
    QTest::newRow("last bytes cut off")
        << 10 << -1 << "Payload trailer is missing where the program records it: ";
    QTest::newRow("directory larger than the file")
        << 0 << directorySize << "Payload directory is damaged: directory size";
    QTest::newRow("damaged directory")
        << 0 << groupCount << "Payload directory is damaged: group count";
}

// The unpack page says why, nothing is unpacked or installed, and the
// caller learns of the failure.
void tst_InstallRun::damagedPayloadFailsTheRun()
{
    QFETCH(int, cut);
    QFETCH(int, field);
    QFETCH(QString, reason);

    Installer installer;
    const QString program = installer.path("bin/install");
    QVERIFY(installer.pack(failingComponent, { { "readme.txt", "read me\n" } }, program));
    QFile file(program);
    QVERIFY(file.open(QIODevice::ReadWrite));
    if (field >= 0) {
        QVERIFY(file.seek(file.size() - 76 + field));
        QCOMPARE(file.write(QByteArray("\xff\xff\xff\x7f", 4)), 4);
    }
    QVERIFY(file.resize(file.size() - cut));
    file.close();

    const Run run = installer.run(program, { { "WIZARDDRIVER_STUCK", "StpUnpackPage" } });

    QCOMPARE(run.exitCode, failed);
    QVERIFY2(Installer::endedAs(run, "failed, exit code 2"), qPrintable(run.log));
    const QStringList page = Installer::settled(run, "StpUnpackPage");
    const QString failure = "fpHead=There was an error unpacking the setup files to "
        + installer.path("tmp")
        + ". Please verify that that path exists and is writable. You can click 'Back' to "
          "specify a new path and try again. "
        + reason;
    QVERIFY2(page.filter(failure).size() == 1, qPrintable(page.join('\n') + "\n" + run.errors));
    QVERIFY(page.contains("pbNext Next > off"));
    QVERIFY(!run.report.contains("page StpListPage"));
    QVERIFY(installer.leftNothing());
}

// No volume holds the installation, the agreement must be read and
// accepted, and the components are grouped: the driver passes each page as
// a user would. A component whose installer is missing stays chosen and
// fails.
void tst_InstallRun::choosingPagesComeUpInTheirOrder()
{
    Installer installer;
    const QString program = installer.path("bin/install");
    QVERIFY(writeFile(installer.path("sources/license_en_US.htm"), "<p>Terms</p>"));
    QVERIFY(writeFile(installer.path("sources/requirements.xml"),
        "<requirements><storage><install><peak>1e18</peak></install></storage></requirements>"));
    const QByteArray description
        = "<setup><product>Sample</product><version>1.0</version><variant>Test</variant>"
          "<agreement group=\"EULA\"><path>EULA/license_{locale}.htm</path></agreement>"
          "<component name=\"tools\"><handler>instexe</handler>"
          "<installer>kv-missing-installer</installer><display_name>Tools</display_name>"
          "<group>Extras</group></component></setup>";
    QVERIFY(installer.pack(description, {}, program, {},
        { "-g", "EULA,EULA", "-f", "eula,license_en_US.htm,EULA", "-c",
            installer.path("sources/requirements.xml") }));
    const Run run = installer.run(program,
        { { "WIZARDDRIVER_CHOOSE", "I accept the terms and conditions." },
            { "LANG", "en_US.UTF-8" } });

    QVERIFY2(run.exitCode == failed, qPrintable(run.errors));
    const QStringList settled = run.report.filter(QRegularExpression("^settled "));
    QCOMPARE(settled,
        QStringList({ "settled StpRequirementsPage", "settled StpAgreementPage",
            "settled StpComponentPage", "settled StpListPage" }));
    // The description is read from the payload before the unpack.
    const QStringList requirements = Installer::settled(run, "StpRequirementsPage");
    QVERIFY2(requirements.contains("pbBack < Back off"), qPrintable(requirements.join('\n')));
    QVERIFY2(requirements.contains("fpHead=Sample 1.0 Test cannot be installed at "
                                   "this time because the following resources on this computer "
                                   "are not sufficient:"),
        qPrintable(requirements.join('\n')));
    QCOMPARE(requirements
                 .filter("methodMsg=\\n909494 terabytes of disk space are required for "
                         "installation of the software")
                 .size(),
        1);
    QVERIFY(Installer::settled(run, "StpAgreementPage").contains("pbNext Next > on"));
    QVERIFY(Installer::settled(run, "StpComponentPage").contains("item Extras setup_box.png"));
    QVERIFY(Installer::settled(run, "StpListPage").contains("item Tools setup_fail.png"));
    const QString work = QFileInfo(installer.path("tmp")).canonicalFilePath() + "/setup-";
    QVERIFY2(run.log.contains(" : unpacked group EULA to " + work), qPrintable(run.log));
    QVERIFY(installer.leftNothing());
}

// The description travels only in the payload and has no variant; the
// requirements page comes up before the unpack.
void tst_InstallRun::noPlaceholderReachesTheUser()
{
    Installer installer;
    const QString program = installer.path("bin/install");
    QVERIFY(writeFile(installer.path("sources/requirements.xml"),
        "<requirements><storage><install><peak>1e18</peak></install><system><peak>1e18</peak>"
        "</system><temp><peak>1e18</peak></temp></storage></requirements>"));
    QVERIFY(installer.pack("<setup><product>Sample</product><version>1.0</version></setup>", {},
        program, {}, { "-c", installer.path("sources/requirements.xml") }));
    const QString statistics = installer.path("stats.txt");
    const Run run
        = installer.run(program, { { "WIZARDDRIVER_TEXTS", "1" }, { "LANG", "en_US.UTF-8" } },
            QString(), { "-pstats=" + statistics });

    QVERIFY2(run.exitCode == succeeded, qPrintable(run.errors));
    const QStringList requirements = Installer::settled(run, "StpRequirementsPage");
    QVERIFY2(requirements.contains("title=System Requirements for Sample 1.0"),
        qPrintable(requirements.join('\n')));
    QVERIFY2(requirements.contains("shown title=System (/)")
            || requirements.contains("shown title=System & Temporary (/)"),
        qPrintable(requirements.join('\n')));
    QVERIFY(
        !requirements.filter("of disk space are required on the system volume ( / )").isEmpty());
    QVERIFY2(run.report.filter("{").isEmpty(), qPrintable(run.report.filter("{").join('\n')));
    QFile file(statistics);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString header = QString::fromLocal8Bit(file.readLine());
    QVERIFY2(header.startsWith("# This file contains disk file usage statistics for Sample 1.0 # "),
        qPrintable(header));
    QVERIFY(installer.leftNothing());
}

void tst_InstallRun::displayLostDuringTheRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("errorsUnread");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outcome");

    const int lost = int(TStpExitCode::DisplayLost);
    QTest::newRow("installer running")
        << "instexe" << QByteArray() << false << lost << "display lost, exit code 4";
    // rpm's handler reads the installer's output through pipes, also while
    // the guard waits for it.
    QTest::newRow("output read through pipes")
        << "instrpm" << QByteArray() << false << lost << "display lost, exit code 4";
    QTest::newRow("after a failed component")
        << "instexe"
        << QByteArray("<component name=\"broken\"><handler>instexe</handler>"
                      "<installer>kv-missing-installer</installer>"
                      "<display_name>Broken</display_name></component>")
        << false << failed << "failed, exit code 2";
    // As "2>&1 | tee log" once the session, and with it tee, went: Qt's
    // message of the broken connection goes to that pipe too.
    QTest::newRow("error output unread")
        << "instexe" << QByteArray() << true << lost << "display lost, exit code 4";
}

// Qt ends the program when the connection to its X server breaks. The
// installer that runs then is let end by itself, what it left running in its
// group is ended, and only then do the unpacked files go and the program
// ends; the caller can tell this end from a refused start. The installer
// script takes the display away, leaves a process behind and ends once the
// wizard has logged the display's loss. It is started with the signals'
// actions a program started from a shell has.
void tst_InstallRun::displayLostDuringTheRun()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, before);
    QFETCH(bool, errorsUnread);
    QFETCH(int, exitCode);
    QFETCH(QString, outcome);

    ULK_REQUIRE_XVFB();
    VirtualDisplay display;
    const QString name = display.start();
    QVERIFY2(!name.isNull(), "Xvfb did not start");

    Installer installer;
    const QString script = installer.path("scripts/lost.sh");
    // rpm's handler asks the installer for its version first.
    QVERIFY(writeFile(script,
        "#!/bin/sh\n"
        "[ \"$1\" = --version ] && exit 0\n"
        "[ \"$1\" = -q ] && shift\n"
        "here=$(dirname \"$0\")\n"
        "echo ran > \"$2\"\n"
        "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > \"$2.ignored\"\n"
        "sleep 30 &\n"
        "echo $! > \"$2.left\"\n"
        "kill \"$1\"\n"
        "i=0\n"
        "while ! grep -qF 'by the display going away' \"$3\" && [ $i -lt 600 ]; do printf '#'; "
        "sleep 0.1; i=$((i + 1)); done\n"
        "[ -d \"$here\" ] && echo 'ended beside its files' >> \"$2\"\n"));
    QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
    const QString marker = installer.path("ran.txt");
    // As rpm's, the words of a query are package names, which the file rule
    // judges only when they name files: so the script gets its paths as
    // files that are there.
    QVERIFY(writeFile(marker, ""));
    const QByteArray description = "<setup><product>Sample</product>" + before
        + "<component name=\"lost\"><handler>" + kind.toUtf8()
        + "</handler><display_name>Lost</display_name><installer>lost.sh</installer>"
          "<command_line>"
        + QByteArray(kind == QLatin1String("instrpm") ? "-q " : "")
        + QByteArray::number(display.processId()) + " " + QFile::encodeName(marker) + " "
        + QFile::encodeName(installer.path("setup.log")) + "</command_line></component></setup>";
    const QString program = installer.path("bin/install");
    QVERIFY(installer.pack(description, { { "readme.txt", "read me\n" } }, program, { script }));
    installer.setErrorsUnread(errorsUnread);
    const Run run = installer.run(program, { { "QT_QPA_PLATFORM", "xcb" }, { "DISPLAY", name } });

    QVERIFY2(run.exitCode == exitCode, qPrintable(run.errors + run.log));
    QFile ran(marker);
    QVERIFY(ran.open(QIODevice::ReadOnly));
    QCOMPARE(ran.readAll(), QByteArray("ran\nended beside its files\n"));
    QVERIFY(!leftProcessRuns(marker + ".left"));
    QFile ignored(marker + ".ignored");
    QVERIFY(ignored.open(QIODevice::ReadOnly));
    bool read = false;
    const qulonglong ignoredSignals = ignored.readAll().trimmed().toULongLong(&read, 16);
    QVERIFY(read);
    QVERIFY2(!(ignoredSignals & (1ULL << (SIGPIPE - 1))), "the installer ignores SIGPIPE");
    // The display went while the list page ran the installer; the driver
    // may have had no time to report that page.
    const QStringList order {
        "ERROR The program was ended while the wizard ran, by the display going away",
        kind + ": waiting for the installer "
            + QFileInfo(installer.path("tmp")).canonicalFilePath(),
        kind + ": exit code 0",
        kind + ": the installer left processes of its group running; they are ended",
        "The unpacked files are removed",
        "The installation run ended: " + outcome,
    };
    qsizetype from = 0;
    for (const QString &line : order) {
        from = run.log.indexOf(" : " + line, from);
        QVERIFY2(from >= 0, qPrintable(line + "\n" + run.log));
    }
    QVERIFY2(run.log.endsWith(" : " + order.last() + "\n"), qPrintable(run.log));
    QVERIFY2(Installer::endedAs(run, outcome), qPrintable(run.log));
    QVERIFY(installer.leftNothing());
    QVERIFY2(!run.errors.contains("Sanitizer"), qPrintable(run.errors));
}

// The display goes while the documentation copy writes a large file: the
// copy made under a name of its own goes with the program, nothing of the
// file is left in the destination, and the log says where the copy was cut
// off. The program is held still while the display goes, so that the copy
// is still going when it notices.
void tst_InstallRun::displayLostDuringTheDocumentationCopy()
{
    ULK_REQUIRE_XVFB();
    VirtualDisplay display;
    const QString name = display.start();
    QVERIFY2(!name.isNull(), "Xvfb did not start");

    Installer installer;
    // Root's tree beside the program, with one large file that holds no
    // blocks of its own.
    QVERIFY(QDir().mkpath(installer.path("bin/Help")));
    QFile large(installer.path("bin/Help/large.bin"));
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64(512) << 20));
    large.close();
    const QDir destination(installer.path("home/Help"));
    QVERIFY(QDir().mkpath(destination.path()));
    const QString program = installer.path("bin/install");
    QVERIFY(installer.pack("<setup><product>Sample</product><component name=\"docs\">"
                           "<handler>gvdocsinstaller</handler><display_name>Docs</display_name>"
                           "<size>1</size></component></setup>",
        {}, program));
    const auto takeDisplayMidway = [&](pid_t wizard) {
        const QDeadlineTimer deadline(30000);
        const QStringList copies { ".gvdocs-*" };
        while (destination.entryList(copies, QDir::Files | QDir::Hidden).isEmpty()
            && !deadline.hasExpired())
            QThread::usleep(500);
        ::kill(wizard, SIGSTOP);
        display.stop();
        ::kill(wizard, SIGCONT);
    };

    const Run run = installer.run(program, { { "QT_QPA_PLATFORM", "xcb" }, { "DISPLAY", name } },
        QString(), {}, takeDisplayMidway);

    QVERIFY2(run.exitCode == int(TStpExitCode::DisplayLost), qPrintable(run.errors + run.log));
    QCOMPARE(destination.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    const QStringList order {
        "ERROR The program was ended while the wizard ran, by the display going away",
        "gvdocsinstaller: copy to " + destination.path() + " cut off at "
            + destination.filePath("large.bin") + ", files copied: 0",
        "The unpacked files are removed",
        "The installation run ended: display lost, exit code 4",
    };
    qsizetype from = 0;
    for (const QString &line : order) {
        from = run.log.indexOf(" : " + line + "\n", from);
        QVERIFY2(from >= 0, qPrintable(line + "\n" + run.log));
    }
    QVERIFY(installer.leftNothing());
}

void tst_InstallRun::endFinishesWhateverWayOutComes_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("after the last installer ended")
        << "leftovers" << succeeded << "installed, exit code 0";
    QTest::newRow("while the installer runs")
        << "installer" << int(TStpExitCode::DisplayLost) << "display lost, exit code 4";
    // The signal comes instead of the display's loss.
    QTest::newRow("a quit signal after the last installer ended")
        << "signal" << succeeded << "installed, exit code 0";
}

// The installer leaves a helper in a session of its own, running from the
// unpacked files, that starts a new holder of them when asked to terminate:
// ending it takes a second round. The display goes while the installer
// runs, or once it has ended, while its helper is being ended; or a quit
// signal comes then. Whichever way, the end of the run is finished:
// nothing runs on from the files, they go, and the run ends as it stood.
void tst_InstallRun::endFinishesWhateverWayOutComes()
{
    QFETCH(QString, when);
    QFETCH(int, exitCode);
    QFETCH(QString, outcome);

    ULK_REQUIRE_XVFB();
    VirtualDisplay display;
    const QString name = display.start();
    QVERIFY2(!name.isNull(), "Xvfb did not start");

    Installer installer;
    const QString script = installer.path("scripts/leave.sh");
    QVERIFY(writeFile(script,
        "#!/bin/sh\n"
        "setsid sh -c 'trap \"sleep 60 & echo \\$! > \\\"$0.second\\\"\" TERM; echo $$ > \"$0\"; "
        "while :; do sleep 0.2; done' \"$2\" </dev/null >/dev/null 2>&1 &\n"
        "while [ ! -s \"$2\" ]; do sleep 0.01; done\n"
        "[ \"$1\" = - ] && exit 0\n"
        "kill \"$1\"\n"
        "i=0\n"
        "while ! grep -qF 'by the display going away' \"$3\" && [ $i -lt 600 ]; do "
        "sleep 0.1; i=$((i + 1)); done\n"));
    QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
    const QString helper = installer.path("helper.pid");
    const QString log = installer.path("setup.log");
    const QByteArray description
        = "<setup><product>Sample</product><component name=\"leave\"><handler>instexe</handler>"
          "<display_name>Leave</display_name><installer>leave.sh</installer><command_line>"
        + (when == QLatin1String("installer") ? QByteArray::number(display.processId())
                                              : QByteArray("-"))
        + ' ' + QFile::encodeName(helper) + ' ' + QFile::encodeName(log)
        + "</command_line></component></setup>";
    const QString program = installer.path("bin/install");
    QVERIFY(installer.pack(description, {}, program, { script }));
    const auto leaveWhileLeftoversEnd = [&](pid_t wizard) {
        if (when == QLatin1String("installer"))
            return;
        waitForLogged(log, "Processes left running");
        if (when == QLatin1String("signal"))
            ::kill(wizard, SIGTERM);
        else
            display.stop();
    };

    // The signal needs no display: on the virtual one, the sanitizers would
    // count what its libraries keep to the end as leaks of the program.
    const QMap<QString, QString> onTheDisplay { { "QT_QPA_PLATFORM", "xcb" }, { "DISPLAY", name } };
    const Run run = installer.run(program,
        when == QLatin1String("signal") ? QMap<QString, QString>() : onTheDisplay, QString(), {},
        leaveWhileLeftoversEnd);

    const bool helperRuns = leftProcessRuns(helper);
    const bool secondRuns = leftProcessRuns(helper + ".second");
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.errors + run.log));
    QVERIFY(!helperRuns);
    QVERIFY(!secondRuns);
    QVERIFY2(Installer::endedAs(run, outcome), qPrintable(run.log));
    const qsizetype removed = run.log.indexOf(" : The unpacked files are removed\n");
    QVERIFY2(removed >= 0 && removed < run.log.indexOf(" : The installation run ended: "),
        qPrintable(run.log));
    QVERIFY2(installer.leftNothing(), qPrintable(run.log));
}

// An installer leaves a helper in a session of its own that would run a
// second stage from the unpacked files later, by then perhaps from another
// user's directory of the name; and it starts a daemon from an installed
// path. The helper is ended before the files go, the log says so, and the
// daemon runs on.
void tst_InstallRun::escapedHelperEndsBeforeTheFilesGo()
{
    Installer installer;
    const QString stage = installer.path("stage2.txt");
    const QString script = installer.path("scripts/escape.sh");
    QVERIFY(writeFile(script,
        "#!/bin/sh\n"
        "echo 'echo ran > \"$1\"' > stage2.sh\n"
        "setsid sh -c 'echo $$ > \"$1\"; sleep 30; sh ./stage2.sh \"$0\"' \"$1\" \"$2\" &\n"
        "setsid sh -c 'cd / && echo $$ > \"$1\" && exec \"$0\" 30' \"$3\" \"$4\" &\n"
        "i=0\n"
        "while { [ ! -s \"$2\" ] || [ ! -s \"$4\" ]; } && [ $i -lt 1000 ]; do\n"
        "    sleep 0.01; i=$((i + 1))\n"
        "done\n"));
    QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
    const QString daemon = installer.path("bin/kvdaemon");
    QVERIFY(QFile::copy("/bin/sleep", daemon));
    const QString helperFile = installer.path("helper.pid");
    const QString daemonFile = installer.path("daemon.pid");
    const QByteArray description
        = "<setup><product>Sample</product><component name=\"escape\"><handler>instexe</handler>"
          "<display_name>Escape</display_name><installer>escape.sh</installer><command_line>"
        + QFile::encodeName(stage) + ' ' + QFile::encodeName(helperFile) + ' '
        + QFile::encodeName(daemon) + ' ' + QFile::encodeName(daemonFile)
        + "</command_line></component></setup>";
    const QString program = installer.path("bin/install");
    QVERIFY(installer.pack(description, {}, program, { script }));

    const Run run = installer.run(program);

    const bool daemonRuns = leftProcessRuns(daemonFile);
    QVERIFY2(run.exitCode == succeeded, qPrintable(run.errors + run.log));
    QVERIFY(!leftProcessRuns(helperFile));
    QVERIFY(daemonRuns);
    QVERIFY(!QFileInfo::exists(stage));
    QFile pid(helperFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const QString tmp = QFileInfo(installer.path("tmp")).canonicalFilePath();
    const QRegularExpression ended("^\\S+ \\S+ : Processes left running from "
            + QRegularExpression::escape(tmp) + "/setup-\\w+ are ended: " + pid.readAll().trimmed()
            + " \\(sh\\)",
        QRegularExpression::MultilineOption);
    QVERIFY2(ended.match(run.log).hasMatch(), qPrintable(run.log));
    // The daemon ran below the wizard to its end: the name stayed root's.
    const QStringList left = QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(left.size(), 1);
    const QString kept = tmp + '/' + left.first();
    QVERIFY(QDir(kept).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    struct stat status;
    QVERIFY(::lstat(QFile::encodeName(kept).constData(), &status) == 0);
    QCOMPARE(status.st_uid, 0u);
    QCOMPARE(status.st_mode & 07777, 0700u);
    QFile daemonPid(daemonFile);
    QVERIFY(daemonPid.open(QIODevice::ReadOnly));
    QVERIFY2(run.log.contains(" : Processes started during the run still run: "
                 + daemonPid.readAll().trimmed() + " (kvdaemon). The work directory " + kept
                 + " is kept, empty, so that its name stays root's; remove it once they have "
                   "ended\n"),
        qPrintable(run.log));
}

void tst_InstallRun::quitSignalShortensNoWaitOfTheEnd_data()
{
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QByteArray>("ended");
    QTest::addColumn<bool>("withoutPause");

    const QByteArray leftOutside = "Processes left running from ";
    QTest::newRow("left outside the group, during the grace") << "setsid" << leftOutside << false;
    QTest::newRow("left in the installer's group, during the grace")
        << "group" << QByteArray("the installer left processes of its group running") << false;
    QTest::newRow("left outside the group, frozen, during the grace and the kill wait")
        << "frozen" << leftOutside << false;
    QTest::newRow("left outside the group, from the grace until the program has exited")
        << "setsid" << leftOutside << true;
}

// The installer leaves a helper that ignores the request to terminate and
// runs from the unpacked files, outside its process group or in it, and
// exits 0. A quit signal comes four seconds into the helper's grace, and
// another, for a helper that cannot die of the kill yet, while the end
// waits for the kill to take effect; or signals come a millisecond apart
// from the grace on until the program has exited. None cuts a wait short
// or starts one again: the helper is killed once its five seconds are
// over, the kill wait goes on until it has died, and the end runs its
// rounds to the end as it does without a signal. The program's status is
// the code its log gives.
void tst_InstallRun::quitSignalShortensNoWaitOfTheEnd()
{
    QFETCH(QString, helper);
    QFETCH(QByteArray, ended);
    QFETCH(bool, withoutPause);

    Installer installer;
    // Until the file system is thawed, the helper cannot die of the kill.
    const bool duringTheKillWait = helper == QLatin1String("frozen");
    std::optional<FrozenFileSystem> frozen;
    if (duringTheKillWait && !frozen.emplace(installer.path("frozen")).isFrozen())
        QSKIP("cannot freeze a file system on a loop device here");
    // The helper's arguments: where it writes its process id, where the
    // time stamps of its life go and the frozen directory.
    const QString script = installer.path("scripts/leave.sh");
    QVERIFY(writeFile(script, R"(#!/bin/sh
loop='trap "" TERM; echo $$ > "$0"; while :; do date +%s%3N >> "$1"; sleep 0.05; done'
case "$1" in
frozen) setsid sh -c 'trap "" TERM; echo $$ > "$0"; : > "$2/file"' "$2" "$3" "$4" \
    </dev/null >/dev/null 2>&1 & ;;
setsid) setsid sh -c "$loop" "$2" "$3" </dev/null >/dev/null 2>&1 & ;;
*) sh -c "$loop" "$2" "$3" </dev/null >/dev/null 2>&1 & ;;
esac
while [ ! -s "$2" ]; do sleep 0.01; done
)"));
    QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
    const QString pidFile = installer.path("helper.pid");
    const QString stamps = installer.path("helper.stamps");
    const QString log = installer.path("setup.log");
    const QByteArray description
        = "<setup><product>Sample</product><component name=\"leave\"><handler>instexe</handler>"
          "<display_name>Leave</display_name><installer>leave.sh</installer><command_line>"
        + helper.toUtf8() + ' ' + QFile::encodeName(pidFile) + ' ' + QFile::encodeName(stamps) + ' '
        + QFile::encodeName(installer.path("frozen")) + "</command_line></component></setup>";
    const QString program = installer.path("bin/install");
    QVERIFY(installer.pack(description, {}, program, { script }));
    qint64 asked = 0;
    qint64 killed = 0;
    // Late in the grace: a wait started again in full would show.
    const int intoTheGrace = 4000;
    const auto signalWhileTheEndWaits = [&](pid_t wizard) {
        waitForLogged(log, ended);
        asked = QDateTime::currentMSecsSinceEpoch();
        if (withoutPause) {
            signalUntilExited(wizard);
            return;
        }
        QThread::msleep(intoTheGrace);
        ::kill(wizard, SIGTERM);
        if (!duringTheKillWait)
            return;
        // The installer wrote it before it ended.
        const pid_t left = writtenProcessId(pidFile);
        const QDeadlineTimer deadline(30000);
        while (!killPending(left) && !deadline.hasExpired())
            QThread::msleep(10);
        killed = QDateTime::currentMSecsSinceEpoch();
        ::kill(wizard, SIGTERM);
        QThread::msleep(1000);
        frozen->thaw();
    };

    const Run run = installer.run(program, {}, QString(), {}, signalWhileTheEndWaits);

    const bool helperRuns = leftProcessRuns(pidFile);
    QVERIFY2(run.exitCode == succeeded, qPrintable(run.errors + run.log));
    QVERIFY2(!helperRuns, qPrintable(run.log));
    QVERIFY2(Installer::endedAs(run, "installed, exit code 0"), qPrintable(run.log));
    QVERIFY2(!run.log.contains("could not be ended"), qPrintable(run.log));
    QVERIFY2(installer.leftNothing(), qPrintable(run.log));
    // The helper's last sign of life, stamped every 50 ms or so, or the kill
    // that it could not act on.
    QFile life(stamps);
    const qint64 lastSeen = duringTheKillWait
        ? killed
        : (life.open(QIODevice::ReadOnly) ? life.readAll().trimmed().split('\n').last().toLongLong()
                                          : 0);
    const QString lived
        = QStringLiteral("killed %1 ms after it was asked to end").arg(lastSeen - asked);
    QVERIFY2(lastSeen - asked >= 4500, qPrintable(lived));
    // A wait begun again in full at the signal would add its time into the
    // grace; half of that is room enough for a slow machine.
    QVERIFY2(
        lastSeen - asked < StpTerminateGraceMilliseconds + intoTheGrace / 2, qPrintable(lived));
}

// A chroot-style installer binds the other account's directory into the
// unpacked files, as into a staging tree, and ends well before its umount.
// Nothing of that directory is removed or changed, the log names the mount
// and the directory kept for it, and the run installed.
void tst_InstallRun::mountLeftInTheUnpackDirectoryStays()
{
    Installer installer;
    const QString victim = installer.path("victim");
    QVERIFY(makeOthersTree(victim));
    const QStringList before = treeState(victim);
    const QString mountPoint = installer.path("mount-point");
    const auto unmount = qScopeGuard([&mountPoint] {
        QFile file(mountPoint);
        if (file.open(QIODevice::ReadOnly))
            ::umount2(file.readAll().trimmed().constData(), MNT_DETACH);
    });
    const QString script = installer.path("scripts/bind.sh");
    QVERIFY(writeFile(script,
        "#!/bin/sh\n"
        "mkdir mnt && echo \"$(pwd -P)/mnt\" > \"$2\" && mount --bind \"$1\" mnt\n"));
    QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
    const QByteArray description
        = "<setup><product>Sample</product><component name=\"bind\"><handler>instexe</handler>"
          "<display_name>Bind</display_name><installer>bind.sh</installer><command_line>"
        + QFile::encodeName(victim) + ' ' + QFile::encodeName(mountPoint)
        + "</command_line></component></setup>";
    const QString program = installer.path("bin/install");
    QVERIFY(installer.pack(description, {}, program, { script }));

    const Run run = installer.run(program);

    QCOMPARE(treeState(victim), before);
    QVERIFY2(run.exitCode == succeeded, qPrintable(run.errors + run.log));
    QVERIFY2(Installer::endedAs(run, "installed, exit code 0"), qPrintable(run.log));
    const QString tmp = QFileInfo(installer.path("tmp")).canonicalFilePath();
    const QStringList left = QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(left.size(), 1);
    const QString kept = tmp + '/' + left.first();
    QCOMPARE(QDir(kept).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList("mnt"));
    struct stat status;
    QVERIFY(::lstat(QFile::encodeName(kept).constData(), &status) == 0);
    QCOMPARE(status.st_uid, 0u);
    QCOMPARE(status.st_mode & 07777, 0700u);
    QVERIFY2(Installer::logged(run,
                 "ERROR A mount is left at " + kept
                     + "/mnt in the work directory; nothing of it is removed or changed"),
        qPrintable(run.log));
    QVERIFY2(Installer::logged(run,
                 "The work directory " + kept
                     + " is kept, private, since a mount is left in it; unmount it, then remove "
                       "the directory"),
        qPrintable(run.log));
}

QTEST_GUILESS_MAIN(tst_InstallRun)
#include "tst_installrun.moc"
