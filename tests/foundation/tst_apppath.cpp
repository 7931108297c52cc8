/*
 * Checks how the program's directory is found. Most rows drive ulkComputeAppPath, which takes the
 * running executable, argv[0], a working directory and a colon-separated path list, against a
 * temporary tree built once in initTestCase; '@' in a row stands for that tree's root. The other
 * tests check the lines the search logs, and how ulkAppPath and ulkCachedAppPath keep their first
 * answer. cleanup resets that kept state after each test, so no test sees another's result.
 */
#include "currentdirectoryguard.h"
#include "environmentguard.h"
#include "logcapture.h"
#include "ulkapppath.h"
#include "ulkapppath_p.h"
#include "ulksystemhelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class tst_AppPath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void search_data();
    void search();
    void searchLogsWhatItTries();
    void withoutRunningExecutable();
    void fromRunningExecutable();

private:
    // Puts the temporary root in place of every '@', so rows can name paths before the root's own
    // name is known.
    QString fill(QString text) const
    {
        return text.replace(QLatin1Char('@'), m_root.path());
    }
    void makeExecutable(const QString &relative);

    QTemporaryDir m_root;
};

// Creates an empty shell script at the relative path, making its parent directories first, and
// gives the owner the right to run it.
void tst_AppPath::makeExecutable(const QString &relative)
{
    const QString path = m_root.filePath(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

// app/setup is the program; here/setup is a planted file of the same name in
// a working directory.
void tst_AppPath::initTestCase()
{
    QVERIFY(m_root.isValid());
    makeExecutable("app/setup");
    makeExecutable("bin/setup");
    makeExecutable("here/setup");
    QVERIFY(QDir().mkpath(m_root.filePath("other")));
    QVERIFY(QDir().mkpath(m_root.filePath("links")));
    // A relative link target is read from the links directory, so links/setup points at app/setup;
    // the row that goes through it expects the target's directory, not @/links.
    QVERIFY(QFile::link("../app/setup", m_root.filePath("links/setup")));
}

void tst_AppPath::cleanup()
{
    // The found directory is kept for the process; without this reset the next test would get the
    // earlier answer.
    ulkResetAppPath();
}

void tst_AppPath::search_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("argv0");
    QTest::addColumn<QString>("workingDirectory");
    QTest::addColumn<QString>("pathList");
    QTest::addColumn<QString>("expected");

    const QString none;
    // A known executable decides even though argv[0] alone would be found along the path in @/bin.
    QTest::newRow("running executable wins") << "@/app/setup"
                                             << "setup"
                                             << "@/here"
                                             << "@/bin"
                                             << "@/app";
    QTest::newRow("from the working directory") << none << "./setup"
                                                << "@/here" << none << "@/here";
    QTest::newRow("from a subdirectory") << none << "app/setup"
                                         << "@" << none << "@/app";
    QTest::newRow("absolute") << none << "@/app/setup"
                              << "@/other" << none << "@/app";
    QTest::newRow("bare name along the path") << none << "setup"
                                              << "@/other"
                                              << "@/missing:@/bin:@/app"
                                              << "@/bin";
    QTest::newRow("bare name through a link") << none << "setup"
                                              << "@/other"
                                              << "@/links"
                                              << "@/app";
    // argv[0] names a path, but @/other holds no setup, so the search falls back to the bare name
    // along the list and finds @/bin.
    QTest::newRow("missing path looked up by name") << none << "./setup"
                                                    << "@/other"
                                                    << "@/bin"
                                                    << "@/bin";
    // A bare name with no matching list entry gives null even though the working directory holds a
    // setup.
    QTest::newRow("bare name never from the working directory") << none << "setup"
                                                                << "@/here"
                                                                << "@/missing" << none;
    // '.', the empty entry and 'here' are all relative and skipped, which leaves only the missing
    // absolute entry, so nothing is found.
    QTest::newRow("relative path entries ignored") << none << "setup"
                                                   << "@/here"
                                                   << ".::here:@/missing" << none;
    QTest::newRow("only relative path entries") << none << "setup"
                                                << "@/here"
                                                << "." << none;
    QTest::newRow("nothing found") << none << "setup"
                                   << "@/other"
                                   << "@/other" << none;
    QTest::newRow("no argument") << none << none << "@/here"
                                 << "@/bin" << none;
}

void tst_AppPath::search()
{
    QFETCH(QString, executable);
    QFETCH(QString, argv0);
    QFETCH(QString, workingDirectory);
    QFETCH(QString, pathList);
    QFETCH(QString, expected);

    // Relative path entries would be read from the process's own directory.
    const CurrentDirectoryGuard directory;
    QVERIFY(QDir::setCurrent(fill(workingDirectory)));
    const QString found
        = ulkComputeAppPath(fill(executable), fill(argv0), fill(workingDirectory), fill(pathList));
    QCOMPARE(found, fill(expected));
    // QCOMPARE of texts does not tell a null string from an empty one; this check demands null
    // exactly where the row expects no directory.
    QCOMPARE(found.isNull(), expected.isNull());
}

void tst_AppPath::searchLogsWhatItTries()
{
    const LogCapture log;
    // With './setup' the search resolves against the given working directory; the expected lines
    // are every step it logs on the way to @/here.
    QCOMPARE(ulkComputeAppPath(QString(), "./setup", fill("@/here"), QString()), fill("@/here"));
    QCOMPARE(log.lines(),
        fill("ulkAppPath: cwd: @/here\n"
             "ulkAppPath: argv[0]: ./setup\n"
             "ulkAppPath: looking at directory: @/here\n"
             "ulkAppPath: setting FileInfo : @/here/setup\n"
             "Application extension: \n"
             "ulkAppPath: checking Existence @/here/setup\n"
             "found directory: @/here")
            .split('\n'));

    ulkComputeAppPath(QString(), "setup", fill("@/other"), fill("@/bin"));
    QCOMPARE(log.lines().last(), fill("Found appPath: @/bin"));
}

// Without an application object nothing names the program: the first call
// fails and leaves the working directory for every later one, while the
// branding lookup still learns that there is no application directory.
void tst_AppPath::withoutRunningExecutable()
{
    const CurrentDirectoryGuard directory;
    QVERIFY(QDir::setCurrent(fill("@/here")));

    QVERIFY(ulkAppPath().isNull());
    QVERIFY(ulkCachedAppPath().isNull());
    QVERIFY(QDir::setCurrent(fill("@/other")));
    QCOMPARE(ulkAppPath(), fill("@/here"));
    QVERIFY(ulkCachedAppPath().isNull());
}

void tst_AppPath::fromRunningExecutable()
{
    int argc = 1;
    QByteArray name("setup");
    char *argv[] = { name.data(), nullptr };
    // A real application object makes the running executable known, so the planted setup in the
    // working directory and in PATH must lose to it.
    const QCoreApplication application(argc, argv);
    const CurrentDirectoryGuard directory;
    QVERIFY(QDir::setCurrent(fill("@/here")));
    EnvironmentGuard environment;
    environment.set("PATH", QFile::encodeName(fill("@/bin")));

    const QString expected = QCoreApplication::applicationDirPath();
    // Without this the test could pass by chance: the answer must differ from the working
    // directory.
    QVERIFY(expected != fill("@/here"));
    QCOMPARE(ulkAppPath(), expected);
    QCOMPARE(ulkCachedAppPath(), expected);

    // Capture starts only after the first call, so an empty log shows that the second call answers
    // from the kept result without searching.
    const LogCapture log;
    QCOMPARE(ulkAppPath(), expected);
    QCOMPARE(log.lines(), QStringList());
}

// No application object is made here, so withoutRunningExecutable truly runs without one, while
// fromRunningExecutable makes its own.
QTEST_APPLESS_MAIN(tst_AppPath)
#include "tst_apppath.moc"
