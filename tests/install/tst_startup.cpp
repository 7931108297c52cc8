#include "pluginreport.h"
#include "rootonly.h"
#include "stpexitcode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const uid_t unprivileged = 65534;

// The installer and the plugin that answers its message boxes, copied where an
// unprivileged user can reach them whatever folder the build lives in.
bool stage(const QString &from, const QString &to)
{
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to)
        && QFile::setPermissions(to, QFile::permissions(from) | QFile::ReadOther | QFile::ExeOther);
}

// The installer on the offscreen platform with the box closer, its settings
// and its home in the work folder.
QProcessEnvironment testEnvironment(const QTemporaryDir &work, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_PLUGIN_PATH", work.filePath("plugins"));
    environment.insert("QT_QPA_GENERIC_PLUGINS", "boxcloser");
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.remove("XDG_RUNTIME_DIR");
    return environment;
}

bool stageWizard(const QTemporaryDir &work)
{
    return stage(ULK_INSTALL_EXECUTABLE, work.filePath("bin/install"))
        && stage(ULK_BOX_CLOSER_PLUGIN, work.filePath("plugins/generic/libboxcloser.so"));
}

struct WizardRun
{
    QProcess::ExitStatus status;
    int exitCode;
    QString errors;
};

// Runs the staged installer in the work folder until it ends; the box closer
// closes its window once it is shown.
WizardRun runWizard(const QTemporaryDir &work, const QStringList &arguments,
    const QMap<QString, QString> &settings = {})
{
    const QString home = work.filePath("home");
    QDir().mkpath(home);
    QProcess process;
    process.setProgram(work.filePath("bin/install"));
    process.setArguments(arguments);
    QProcessEnvironment environment = testEnvironment(work, home);
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    process.start();
    if (!process.waitForStarted())
        return { QProcess::CrashExit, -1, process.errorString() };
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return { QProcess::CrashExit, -1,
            "the installer did not end:\n" + process.readAllStandardError() };
    }
    return { process.exitStatus(), process.exitCode(),
        QString::fromUtf8(process.readAllStandardError()) };
}

// The window was shown once its task list was filled, then closed, and the
// program ended as a cancel before any run does.
bool windowClosedCleanly(const WizardRun &run)
{
    const QStringList expected { "loaded", "shown frmKivrelWiz", "closed 1" };
    // Built with sanitizers, the program reports objects used after they went.
    return run.status == QProcess::NormalExit && run.exitCode == int(TStpExitCode::Cancelled)
        && pluginReport(run.errors, "boxcloser") == expected && !run.errors.contains("Sanitizer");
}

} // namespace

class tst_StartUp : public QObject
{
    Q_OBJECT

private slots:
    void refusesUnprivilegedUser();
    void closingTheWindowEndsTheProgram();
    void pluginsBesideTheProgramAreLoaded();
    void qtPluginsOfAnotherUserAreNotLoaded_data();
    void qtPluginsOfAnotherUserAreNotLoaded();
};

void tst_StartUp::refusesUnprivilegedUser()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QFile::setPermissions(
        work.path(), QFile::permissions(work.path()) | QFile::ReadOther | QFile::ExeOther));
    const QString installer = work.filePath("bin/install");
    QVERIFY(stageWizard(work));
    QVERIFY(stage(ULK_TRANSLATION_FIXTURE, work.filePath("bin/l10n/setup.de_DE.qm")));
    const QString home = work.filePath("home");
    QVERIFY(QDir().mkpath(home));

    QProcess process;
    QStringList arguments;
    if (geteuid() == 0) {
        QVERIFY(chown(QFile::encodeName(home).constData(), unprivileged, unprivileged) == 0);
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        QVERIFY2(!setpriv.isEmpty(), "setpriv (util-linux) is needed to drop root");
        process.setProgram(setpriv);
        arguments << "--reuid=65534"
                  << "--regid=65534"
                  << "--clear-groups"
                  << "--" << installer;
    } else {
        process.setProgram(installer);
    }
    const QString logName = home + "/setup.log";
    process.setArguments(arguments << "-plog=" + logName);

    QProcessEnvironment environment = testEnvironment(work, home);
    environment.insert("LANG", "de_DE.UTF-8");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);

    process.start();
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        QFAIL(qPrintable("the installer did not end:\n" + process.readAllStandardError()));
    }
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    const QStringList report = pluginReport(errors, "boxcloser");

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), int(TStpExitCode::NotRoot));
    const QStringList expected {
        "loaded",
        "shown QMessageBox",
        "box icon=3 modal=1 parent=0 buttons=1",
        // The caption comes from the translation beside the program.
        "box title=Einrichtung",
        "box text=In order to install this package, you need to have super user previlege.",
        "windows QMessageBox",
    };
    QVERIFY2(report == expected, qPrintable(errors));

    // The log is opened before the check, by the user who started the program.
    QFileInfo log(logName);
    QVERIFY(log.exists());
    QCOMPARE(log.ownerId(), geteuid() == 0 ? unprivileged : geteuid());

    // The locale is stored before the check too, so a refused start updates it.
    const QSettings store(home + "/.config/Kivrel/Setup.conf", QSettings::IniFormat);
    QCOMPARE(store.value("ckvw/global/LanguageCode").toString(), QString("de_DE"));

    // The application directory is fixed before the check as well.
    QFile logFile(logName);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(logFile.readAll());
    QVERIFY2(logText.contains(" : found directory: " + QFileInfo(installer).canonicalPath() + "\n"),
        qPrintable(logText));
    // The refusal is how the run ended.
    QVERIFY2(logText.endsWith(
                 " : The installation run ended: refused without root rights, exit code 1\n"),
        qPrintable(logText));
}

void tst_StartUp::closingTheWindowEndsTheProgram()
{
    ULK_REQUIRE_ROOT("the wizard's window opens only for root");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(stageWizard(work));

    const WizardRun run = runWizard(work, {});
    QVERIFY2(windowClosedCleanly(run), qPrintable(run.errors));
}

// The plugin widget loads what it finds beside the program into a manager of
// its own; one put there by another user is refused.
void tst_StartUp::pluginsBesideTheProgramAreLoaded()
{
    ULK_REQUIRE_ROOT("the wizard's window opens only for root");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(stageWizard(work));
    QVERIFY(stage(ULK_TASKS_PLUGIN, work.filePath("bin/lib/libkvw_tasks.so")));
    const QString planted = work.filePath("bin/libkvw_twin.so");
    QVERIFY(stage(ULK_TWIN_PLUGIN, planted));
    QVERIFY(chown(QFile::encodeName(planted).constData(), unprivileged, unprivileged) == 0);

    const QString logName = work.filePath("setup.log");
    const WizardRun run = runWizard(work, { "-plog=" + logName });
    QVERIFY2(windowClosedCleanly(run), qPrintable(run.errors));

    QFile logFile(logName);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(logFile.readAll());
    const QString application = QFileInfo(work.filePath("bin/install")).canonicalPath();
    const QString library = application + "/lib/libkvw_tasks.so";
    for (const QString &line : {
             "-------------------------- Library: " + library,
             QStringLiteral("kvw_tasks initialised without configuration"),
             "registering: ::" + library,
             "ERROR Refusing plugin file " + application + "/libkvw_twin.so: the file "
                 + application + "/libkvw_twin.so is owned by uid 65534, not by root",
         })
        QVERIFY2(log.contains(" : " + line + "\n"), qPrintable(line + "\n" + log));
    QVERIFY2(!log.contains("kvw_twin initialised"), qPrintable(log));
}

void tst_StartUp::qtPluginsOfAnotherUserAreNotLoaded_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("pluginPath");
    QTest::addColumn<bool>("qtConf");

    QTest::newRow("beside the program") << "bin" << QString() << false;
    QTest::newRow("working directory, named relatively") << "home"
                                                         << "." << false;
    QTest::newRow("named by a qt.conf beside the program") << "planted" << QString() << true;
}

// The wizard driver stands in for a Qt plugin another user put where Qt
// looked for plugins by default: it says so when it is loaded.
void tst_StartUp::qtPluginsOfAnotherUserAreNotLoaded()
{
    ULK_REQUIRE_ROOT("only root refuses such plugins");
    QFETCH(QString, folder);
    QFETCH(QString, pluginPath);
    QFETCH(bool, qtConf);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(stageWizard(work));
    const QString planted = work.filePath(folder + "/generic/libwizarddriver.so");
    QVERIFY(stage(ULK_WIZARD_DRIVER_PLUGIN, planted));
    QVERIFY(chown(QFile::encodeName(planted).constData(), unprivileged, unprivileged) == 0);
    const QString configuration = work.filePath("bin/qt.conf");
    if (qtConf) {
        QFile file(configuration);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Paths]\nPlugins=" + QFile::encodeName(work.filePath(folder)) + "\n");
        file.close();
        QVERIFY(
            chown(QFile::encodeName(configuration).constData(), unprivileged, unprivileged) == 0);
    }
    QString searched = work.filePath("plugins");
    if (!pluginPath.isEmpty())
        searched += ':' + pluginPath;

    const WizardRun run = runWizard(work, {},
        { { "QT_PLUGIN_PATH", searched }, { "QT_QPA_GENERIC_PLUGINS", "boxcloser,wizarddriver" } });
    QVERIFY2(windowClosedCleanly(run), qPrintable(run.errors));
    QVERIFY2(pluginReport(run.errors, "wizarddriver").isEmpty(), qPrintable(run.errors));
}

QTEST_GUILESS_MAIN(tst_StartUp)
#include "tst_startup.moc"
