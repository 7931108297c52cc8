#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QStringList boxCloserReport(const QString &errors)
{
    QStringList report;
    for (const QString &line : errors.split(QLatin1Char('\n')))
        if (line.startsWith("boxcloser: "))
            report.append(line.mid(11));
    return report;
}

} // namespace

class tst_StartUp : public QObject
{
    Q_OBJECT

private slots:
    void refusesUnprivilegedUser();
    void closingTheWindowEndsTheProgram();
};

void tst_StartUp::refusesUnprivilegedUser()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QFile::setPermissions(
        work.path(), QFile::permissions(work.path()) | QFile::ReadOther | QFile::ExeOther));
    const QString installer = work.filePath("bin/install");
    QVERIFY(stage(ULK_INSTALL_EXECUTABLE, installer));
    QVERIFY(stage(ULK_BOX_CLOSER_PLUGIN, work.filePath("plugins/generic/libboxcloser.so")));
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
    const QStringList report = boxCloserReport(errors);

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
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
}

void tst_StartUp::closingTheWindowEndsTheProgram()
{
    if (geteuid() != 0)
        QSKIP("the wizard's window opens only for root");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString installer = work.filePath("bin/install");
    QVERIFY(stage(ULK_INSTALL_EXECUTABLE, installer));
    QVERIFY(stage(ULK_BOX_CLOSER_PLUGIN, work.filePath("plugins/generic/libboxcloser.so")));
    const QString home = work.filePath("home");
    QVERIFY(QDir().mkpath(home));

    QProcess process;
    process.setProgram(installer);
    process.setProcessEnvironment(testEnvironment(work, home));
    process.setWorkingDirectory(home);
    process.start();
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        QFAIL(qPrintable("the installer did not end:\n" + process.readAllStandardError()));
    }
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // Shown by the home page once its task list is filled.
    const QStringList expected { "loaded", "shown frmKivrelWiz", "closed 1" };
    QVERIFY2(boxCloserReport(errors) == expected, qPrintable(errors));
}

QTEST_GUILESS_MAIN(tst_StartUp)
#include "tst_startup.moc"
