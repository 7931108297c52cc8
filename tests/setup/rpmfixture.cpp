/*
 * Builds four small packages once with rpmbuild, then gives each test a fresh case directory with
 * an empty rpm root and database, which both the rpm command line and the setup manager use.
 * initTestCase must run before init, and describe must run before run, runInChild or
 * expectOutcome, because those use the manager it creates. runInChild forks. The child runs the
 * manager and sends the handler's failure reason back through a pipe, and its exit code carries
 * the outcome. cleanup drops the manager before it undoes the private directory registration that
 * placeTheCase may make.
 */
#include "rpmfixture.h"

#include "stpinstrpmhandler.h"
#include "ulkquitrequest.h"
#include "ulktrustedread.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

QByteArray spec(const char *name, const char *extra)
{
    // Each package installs one file, /opt/<name>/<name>.txt, which holds its name; AutoReqProv is
    // off, so only the extra Requires lines count. For example, spec("tinydep", "Requires:
    // nonexistent-thing") gives a package whose install needs something nothing provides.
    return QByteArray("Name: ") + name
        + "\nVersion: 1.0\nRelease: 1\nSummary: test\nLicense: none\nBuildArch: noarch\n"
          "AutoReqProv: no\nPrefix: /opt/"
        + name + "\n" + extra + "\n%description\ntest\n%install\nmkdir -p %{buildroot}/opt/" + name
        + "\necho " + name + " > %{buildroot}/opt/" + name + "/" + name + ".txt\n%files\n/opt/"
        + name + "/" + name + ".txt\n";
}

bool ownMountNamespace()
{
    // The recursive private remount must follow unshare, so that it changes only the new namespace
    // and later mounts do not spread back to the parent; both calls must succeed.
    return unshare(CLONE_NEWNS) == 0
        && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

QStringList words(const QString &text)
{
    // Double quotes keep a path with a space as one argument: "--root \"/t/the root\"" gives two
    // words, not three.
    return QProcess::splitCommand(text);
}

void RpmFixture::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("rpmbuild")).isEmpty(),
        "rpmbuild is needed: scripts/setup.sh installs it");
    m_environment.set("HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    const QDir top(m_dir.filePath(QStringLiteral("top")));
    top.mkpath(QStringLiteral("SPECS"));
    const QList<QPair<const char *, const char *>> packages
        = { { "tinypkg", "" }, { "tinyb", "" }, { "tinydep", "Requires: nonexistent-thing" },
              { "tinymany",
                  "Requires: gone-1\nRequires: gone-2\nRequires: gone-3\nRequires: gone-4\n"
                  "Requires: gone-5\nRequires: gone-6\nRequires: gone-7" } };
    // One rpmbuild call builds every spec; the _topdir and _dbpath defines keep its output and its
    // database inside m_dir, and -bb builds binary packages only.
    QStringList arguments { QStringLiteral("--define"), QStringLiteral("_topdir ") + top.path(),
        QStringLiteral("--define"),
        QStringLiteral("_dbpath ") + m_dir.filePath(QStringLiteral("builddb")),
        QStringLiteral("--quiet"), QStringLiteral("-bb") };
    for (const auto &package : packages) {
        QFile file(top.filePath(QStringLiteral("SPECS/%1.spec").arg(QLatin1String(package.first))));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(spec(package.first, package.second));
        arguments.append(file.fileName());
    }
    QProcess build;
    build.start(QStringLiteral("rpmbuild"), arguments);
    QVERIFY(build.waitForFinished(60000));
    QVERIFY2(build.exitStatus() == QProcess::NormalExit && build.exitCode() == 0,
        build.readAllStandardError().constData());
    m_packages = top.filePath(QStringLiteral("RPMS/noarch"));
    // BuildArch noarch puts every package under RPMS/noarch; only tinydep's file is checked as a
    // sample.
    QVERIFY(QFile::exists(m_packages + QStringLiteral("/tinydep-1.0-1.noarch.rpm")));
    // Registered after the build, so the manager made in describe can create the handler for the
    // instrpm component.
    stpRegisterRpmHandler();
}

void RpmFixture::init()
{
    // Replaces the previous case directory. "the root" contains a space, so every path passed to
    // rpm must stay quoted.
    m_case = std::make_unique<QTemporaryDir>();
    QVERIFY(m_case->isValid());
    QVERIFY(QDir(m_case->path()).mkpath(QStringLiteral("the root")));
    // Creates the empty database in the case's db directory; a nonzero result stops the test
    // before it starts.
    QCOMPARE(rpm(QStringLiteral("--initdb")), 0);
}

void RpmFixture::cleanup()
{
    // m_case itself stays until the next init replaces it, and m_outside stays until placeTheCase
    // makes another.
    m_manager.reset();
    ulkRemovePrivateDirectory(m_case->path());
    ulkResetQuitRequest();
}

// rpm keeps the database below the root; the path lies in the test's
// directory either way. Only the rpm tool itself takes --force-debian, the
// database tool behind --initdb does not.
QString RpmFixture::rpmOptions() const
{
    return QStringLiteral("--root \"%1\" --dbpath \"%2\"")
        .arg(m_case->filePath(QStringLiteral("the root")), m_case->filePath(QStringLiteral("db")));
}

int RpmFixture::rpm(const QString &arguments)
{
    QProcess process;
    // Answers -1 on a timeout or a crash, so -1 never looks like one of rpm's own exit codes.
    process.start(QStringLiteral("rpm"), words(rpmOptions() + QLatin1Char(' ') + arguments));
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void RpmFixture::copyPackage(const QString &name)
{
    // The file name follows the spec's fixed version 1.0, release 1 and noarch, e.g.
    // "tinyb-1.0-1.noarch.rpm".
    const QString file = name + QStringLiteral("-1.0-1.noarch.rpm");
    QVERIFY(QFile::copy(m_packages + QLatin1Char('/') + file, m_case->filePath(file)));
}

void RpmFixture::shareTheCaseDirectory()
{
    // 01777 is world-writable with the sticky bit, so other users can add files but cannot remove
    // each other's.
    QCOMPARE(::chmod(QFile::encodeName(m_case->path()).constData(), 01777), 0);
}

QString RpmFixture::placeTheCase(CasePlace place)
{
    // RootOnly and Shared answer the case directory itself. Payload registers the case directory
    // as private and answers a separate sticky world-writable directory, or a null string when its
    // chmod fails.
    if (place == Shared)
        shareTheCaseDirectory();
    if (place != Payload)
        return m_case->path();
    ulkAddPrivateDirectory(m_case->path());
    m_outside = std::make_unique<QTemporaryDir>();
    const QByteArray outside = QFile::encodeName(m_outside->path());
    return ::chmod(outside.constData(), 01777) == 0 ? m_outside->path() : QString();
}

void RpmFixture::giveToNobody(const QString &name)
{
    // lchown re-owns a link itself rather than its target, so writeFile and the tests can hand
    // over symlinks as well.
    const struct passwd *nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    const QByteArray file = QFile::encodeName(QDir(m_case->path()).filePath(name));
    QCOMPARE(::lchown(file.constData(), nobody->pw_uid, nobody->pw_gid), 0);
}

void RpmFixture::writeFile(const QString &name, const QByteArray &content, bool nobodys)
{
    QFile file(QDir(m_case->path()).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (nobodys)
        giveToNobody(name);
}

void RpmFixture::describe(const QString &children, const QString &topLevel)
{
    QFile file(m_case->filePath(QStringLiteral("setup.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The component's rpmroot and rpmdb are the same paths that rpmOptions gives the rpm tool.
    // children goes inside the component and topLevel directly under setup.
    file.write(
        QStringLiteral("<setup><product>Tiny</product>%1<component><handler>instrpm</handler>"
                       "<display_name>Tiny</display_name><rpmroot>%2</rpmroot>"
                       "<rpmdb>%3</rpmdb>%4</component></setup>")
            .arg(topLevel, m_case->filePath(QStringLiteral("the root")),
                m_case->filePath(QStringLiteral("db")), children)
            .toUtf8());
    file.close();
    m_manager = std::make_unique<TStpManager>(m_case->path());
    m_manager->setConfigPath(file.fileName());
    QCOMPARE(m_manager->handlerCount(), 1);
}

RpmFixture::Run RpmFixture::run()
{
    // The spies connect before start, so they see every signal of the run.
    TStpHandler *handler = m_manager->handlerAt(0);
    QSignalSpy progress(m_manager.get(), &TStpManager::progressUpdate);
    QSignalSpy aborted(handler, &TStpHandler::aborted);
    QStringList warnings;
    // The connection ends when listener is destroyed on return, so the lambda never outlives the
    // warnings it captures by reference.
    const QObject listener;
    connect(m_manager.get(), &TStpManager::exceptionMessage, &listener,
        [&warnings](
            STP::eMessageType, TStpHandler *from) { warnings.append(from->lastMessage()); });
    const TStpManager::RunResult result = m_manager->start();
    QList<QVariantList> updates(progress.cbegin(), progress.cend());
    // The first update is the manager's own, before anything runs.
    updates.removeFirst();
    return { result, warnings, updates, int(aborted.count()) };
}

RpmFixture::ChildRun RpmFixture::runInChild(const std::function<bool()> &prepare)
{
    // The child writes the failure reason into said[1]; the parent reads said[0] until EOF.
    int said[2];
    if (::pipe(said) != 0)
        return { -1, QString() };
    const pid_t child = fork();
    if (child == 0) {
        // The exit codes are 10 when prepare refuses, 3 when the reason was not fully written, 0
        // installed, 1 failed with the handler in the failed status, and 2 otherwise. _exit skips
        // the exit handlers and Qt teardown of the copied process.
        if (!prepare())
            _exit(10);
        const TStpManager::RunResult result = m_manager->start();
        const QByteArray reason = m_manager->handlerAt(0)->failureReason().toUtf8();
        const bool told = ::write(said[1], reason.constData(), reason.size()) == reason.size();
        const bool failed = result == TStpManager::RunResult::Failed
            && m_manager->handlerAt(0)->status() == STP::eStatusFailed;
        _exit(!told ? 3 : result == TStpManager::RunResult::Installed ? 0 : failed ? 1 : 2);
    }
    ::close(said[1]);
    QFile told;
    told.open(said[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    const QString reason = QString::fromUtf8(told.readAll());
    int status = 0;
    // Only a normal exit of the forked child counts; a signal, a failed fork or a failed wait
    // gives -1.
    const bool ended = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
    return { ended ? WEXITSTATUS(status) : -1, reason };
}

void RpmFixture::expectOutcome(const QString &fault)
{
    const Run outcome = run();
    const QString reason = m_manager->handlerAt(0)->failureReason();
    // An empty fault expects Installed and a null reason; otherwise it expects Failed and a reason
    // that contains the fault. The reason is printed when the check fails.
    QCOMPARE(outcome.result,
        fault.isEmpty() ? TStpManager::RunResult::Installed : TStpManager::RunResult::Failed);
    QVERIFY2(fault.isEmpty() ? reason.isNull() : reason.contains(fault), qPrintable(reason));
}
