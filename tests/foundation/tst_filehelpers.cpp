/*
 * Exercises the ulk file helpers against a fresh temporary directory made before each test
 * function, so every row starts from an empty fixture. path turns a relative name into a path
 * inside that directory. makeFile and makeDirectory build the entries a row needs before the
 * helper under test runs. The tests cover choosing a temp directory from the environment,
 * comparing paths, creating directory chains, finding an unused file name, probing whether a file
 * or directory can be created, and telling whether a directory is empty.
 */
#include "environmentguard.h"
#include "ulkfilehelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class tst_FileHelpers : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void tempDirectory_data();
    void tempDirectory();
    void tempDirectoryWithNothingSet();

    void samePath_data();
    void samePath();

    void makePath();

    void uniqueFileName_data();
    void uniqueFileName();
    void uniqueFileNameContinues();
    void uniqueFileNameMissingDirectory();

    void canCreate_data();
    void canCreate();
    void canCreateAtDanglingLinkCreatesNothing_data();
    void canCreateAtDanglingLinkCreatesNothing();
    void canCreateFileNeverWritesExistingFile();

    void isDirEmpty();

private:
    QString path(const QString &name) const
    {
        return m_dir->filePath(name);
    }
    // Creates or truncates the file and writes content, failing the current test if it cannot be
    // opened or fully written.
    void makeFile(const QString &name, const QByteArray &content = QByteArray());
    // Uses mkpath, so a name such as "x/" or one with several levels is created along with any
    // missing parents.
    void makeDirectory(const QString &name);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_FileHelpers::init()
{
    // Qt Test calls init before each test function; assigning here destroys the previous
    // QTemporaryDir, which by default removes its directory.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_FileHelpers::makeFile(const QString &name, const QByteArray &content)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

void tst_FileHelpers::makeDirectory(const QString &name)
{
    QVERIFY(QDir(m_dir->path()).mkpath(name));
}

// Names below are made in the fixture folder; an empty cell leaves the
// variable unset, "<missing>" names a path that does not exist.
void tst_FileHelpers::tempDirectory_data()
{
    // Each row sets or unsets TMPDIR, TEMP and TMP. The rows expect the first of them, in that
    // order, that names an existing directory, so a missing path, a regular file or a path below a
    // file falls through to the next.
    QTest::addColumn<QString>("tmpdir");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("tmp");
    QTest::addColumn<QString>("expected");

    QTest::newRow("TMPDIR first") << "a"
                                  << "b"
                                  << "c"
                                  << "a";
    QTest::newRow("TEMP when TMPDIR unset") << ""
                                            << "b"
                                            << "c"
                                            << "b";
    QTest::newRow("TMP when the others unset") << ""
                                               << ""
                                               << "c"
                                               << "c";
    QTest::newRow("missing TMPDIR skipped") << "<missing>"
                                            << "b"
                                            << "c"
                                            << "b";
    QTest::newRow("regular file skipped") << "file"
                                          << ""
                                          << "c"
                                          << "c";
    QTest::newRow("below a regular file skipped") << "file/below"
                                                  << "b"
                                                  << ""
                                                  << "b";
    // The value is taken whole: a colon does not split it into several candidates, so the
    // directory named "x:y" is chosen.
    QTest::newRow("value holding a colon") << "x:y"
                                           << "b"
                                           << ""
                                           << "x:y";
}

void tst_FileHelpers::tempDirectory()
{
    QFETCH(QString, tmpdir);
    QFETCH(QString, temp);
    QFETCH(QString, tmp);
    QFETCH(QString, expected);

    // Every name a row may expect exists as a directory and "file" as a regular file; "<missing>"
    // and "file/below" are never created.
    for (const char *name : { "a", "b", "c", "x:y" })
        makeDirectory(QString::fromLatin1(name));
    makeFile(QStringLiteral("file"));

    EnvironmentGuard environment;
    // An empty cell unsets the variable; otherwise it gets the absolute fixture path, encoded for
    // the file system, so the answer can be compared with path(expected).
    const auto setOrUnset = [&](const QByteArray &variable, const QString &value) {
        if (value.isEmpty())
            environment.unset(variable);
        else
            environment.set(variable, QFile::encodeName(path(value)));
    };
    setOrUnset("TMPDIR", tmpdir);
    setOrUnset("TEMP", temp);
    setOrUnset("TMP", tmp);

    QCOMPARE(ulkTempDirectory(), path(expected));
}

void tst_FileHelpers::tempDirectoryWithNothingSet()
{
    EnvironmentGuard environment;
    environment.unset("TMPDIR");
    environment.unset("TEMP");
    environment.unset("TMP");

    // With no variable set the expected fallback is /tmp, and the comparison relies on /tmp being
    // writable, which is checked first.
    QVERIFY(QFileInfo(QStringLiteral("/tmp")).isWritable());
    QCOMPARE(ulkTempDirectory(), QStringLiteral("/tmp"));
}

void tst_FileHelpers::samePath_data()
{
    // The rows expect only backslashes to be turned into slashes before comparing: case, a
    // trailing slash and "." components all still make two paths differ.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("equal") << "/a/b"
                           << "/a/b" << true;
    QTest::newRow("backslashes") << "\\a\\b"
                                 << "/a/b" << true;
    QTest::newRow("case differs") << "/a/B"
                                  << "/a/b" << false;
    QTest::newRow("trailing slash") << "/a/b/"
                                    << "/a/b" << false;
    QTest::newRow("no other normalising") << "/a/./b"
                                          << "/a/b" << false;
}

void tst_FileHelpers::samePath()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);

    // Both argument orders are checked, so the answer must not depend on which side holds the
    // backslashes.
    QCOMPARE(ulkSamePath(a, b), same);
    QCOMPARE(ulkSamePath(b, a), same);
}

void tst_FileHelpers::makePath()
{
    // A chain of three missing levels is created in one call, and calling again on a part that
    // already exists still succeeds.
    QVERIFY(ulkMakePath(path("a/b/c")));
    QVERIFY(QFileInfo(path("a/b/c")).isDir());
    QVERIFY(ulkMakePath(path("a/b")));

    makeFile(QStringLiteral("file"));
    // An existing regular file, a path below one and an empty path all fail, and the failed deep
    // call leaves no partial "file/below" behind.
    QVERIFY(!ulkMakePath(path("file")));
    QVERIFY(!ulkMakePath(path("file/below/deeper")));
    QVERIFY(!QFileInfo::exists(path("file/below")));
    QVERIFY(!ulkMakePath(QString()));
}

void tst_FileHelpers::uniqueFileName_data()
{
    // name and counter are passed in and read back because the helper updates both: name becomes
    // the free name found and counter the next value to use. Worked row: with "x" and "x1"
    // present, name "x" and counter 0, the answer is "x2" with counter 3.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<int>("expectedCounter");

    QTest::newRow("name and first pattern taken")
        << QStringList { "x", "x1" } << "x" << 0 << 3 << true << "x2" << 3;
    QTest::newRow("name free") << QStringList() << "x" << 0 << 3 << true << "x" << 1;
    QTest::newRow("directory counts as taken")
        << QStringList { "x/" } << "x" << 0 << 3 << true << "x1" << 2;
    // An empty name goes straight to the pattern at the current counter, here "x0", leaving
    // counter at 1.
    QTest::newRow("empty name uses the pattern at 0")
        << QStringList() << "" << 0 << 3 << true << "x0" << 1;
    // On failure name keeps its value. With x, x1 and x2 taken and limit 2 the counter ends at 3,
    // while a counter already above the limit stays at 5.
    QTest::newRow("limit reached")
        << QStringList { "x", "x1", "x2" } << "x" << 0 << 2 << false << "x" << 3;
    QTest::newRow("counter already past the limit")
        << QStringList() << "x" << 5 << 3 << false << "x" << 5;
}

void tst_FileHelpers::uniqueFileName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(int, counter);
    QFETCH(int, limit);
    QFETCH(bool, found);
    QFETCH(QString, expectedName);
    QFETCH(int, expectedCounter);

    // Entries ending in "/" become directories, which the helper must also treat as taken; the
    // rest become empty files.
    for (const QString &entry : existing) {
        if (entry.endsWith(QLatin1Char('/')))
            makeDirectory(entry);
        else
            makeFile(entry);
    }
    QCOMPARE(ulkUniqueFileName(m_dir->path(), name, QStringLiteral("x%1"), counter, limit), found);
    QCOMPARE(name, expectedName);
    QCOMPARE(counter, expectedCounter);
}

void tst_FileHelpers::uniqueFileNameContinues()
{
    // tmp2.txt is a symbolic link whose target does not exist.
    makeFile(QStringLiteral("tmp.txt"));
    QVERIFY(QFile::link(path("nowhere"), path("tmp2.txt")));

    QString name = QStringLiteral("tmp.txt");
    int counter = 0;
    // The first call finds tmp.txt taken and settles on tmp1.txt, leaving counter at 2 for the
    // next call.
    QVERIFY(ulkUniqueFileName(m_dir->path(), name, QStringLiteral("tmp%1.txt"), counter, 100));
    QCOMPARE(name, QStringLiteral("tmp1.txt"));
    QCOMPARE(counter, 2);

    // The returned name and counter feed the second call. It must pass over tmp1.txt, now a real
    // file, and end at tmp3.txt with counter 4.
    makeFile(name);
    // A dangling link takes its name too.
    QVERIFY(ulkUniqueFileName(m_dir->path(), name, QStringLiteral("tmp%1.txt"), counter, 100));
    QCOMPARE(name, QStringLiteral("tmp3.txt"));
    QCOMPARE(counter, 4);
}

void tst_FileHelpers::uniqueFileNameMissingDirectory()
{
    makeFile(QStringLiteral("file"));
    // A missing directory, a regular file and an empty path each fail with name and counter
    // unchanged, unlike the limit case, where counter moves.
    for (const QString &directory : { path("missing"), path("file"), QString() }) {
        QString name = QStringLiteral("x");
        int counter = 0;
        QVERIFY(!ulkUniqueFileName(directory, name, QStringLiteral("x%1"), counter, 3));
        QCOMPARE(name, QStringLiteral("x"));
        QCOMPARE(counter, 0);
    }
}

void tst_FileHelpers::canCreate_data()
{
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<bool>("existsAfter");

    // Every case runs once per kind, and the row name carries the kind so names stay unique across
    // both passes. expected is the answer and existsAfter whether the target is left on disk. A
    // trailing slash is accepted only for a directory. An existing entry is accepted only when it
    // has the asked-for kind, and it is then left in place.
    for (const bool directory : { false, true }) {
        const char *const kind = directory ? "directory: " : "file: ";
        // QTest::newRow returns a reference, so the lambda hands back its address and each row is
        // dereferenced before the values are streamed in.
        const auto row = [kind](const char *name) {
            return &QTest::newRow((QByteArray(kind) + name).constData());
        };
        *row("new, removed again") << directory << "new" << false << true << false;
        *row("new, kept") << directory << "new" << true << true << true;
        *row("trailing slash") << directory << "new/" << false << directory << false;
        *row("existing file") << directory << "file" << false << !directory << true;
        *row("existing directory") << directory << "dir" << false << directory << true;
        *row("below a regular file") << directory << "file/new" << false << false << false;
        *row("below a missing parent") << directory << "missing/new" << false << false << false;
        *row("empty path") << directory << "" << false << false << false;
    }
}

void tst_FileHelpers::canCreate()
{
    QFETCH(bool, directory);
    QFETCH(QString, name);
    QFETCH(bool, keep);
    QFETCH(bool, expected);
    QFETCH(bool, existsAfter);

    makeFile(QStringLiteral("file"));
    makeDirectory(QStringLiteral("dir"));
    // An empty name is passed as a null QString rather than the fixture path itself, and the
    // existence check is skipped for it.
    const QString target = name.isEmpty() ? QString() : path(name);

    const bool answer
        = directory ? ulkCanCreateDirectory(target, keep) : ulkCanCreateFile(target, keep);
    QCOMPARE(answer, expected);
    QCOMPARE(!target.isEmpty() && QFileInfo::exists(target), existsAfter);
    // For a kept new entry, the helper must have made the kind asked for, not merely some entry.
    if (existsAfter && name == QLatin1String("new"))
        QCOMPARE(QFileInfo(target).isDir(), directory);
}

void tst_FileHelpers::canCreateAtDanglingLinkCreatesNothing_data()
{
    QTest::addColumn<bool>("directory");
    QTest::addColumn<bool>("keep");

    QTest::newRow("file") << false << false;
    QTest::newRow("file, kept") << false << true;
    QTest::newRow("directory") << true << false;
    QTest::newRow("directory, kept") << true << true;
}

void tst_FileHelpers::canCreateAtDanglingLinkCreatesNothing()
{
    QFETCH(bool, directory);
    QFETCH(bool, keep);

    const QString target = path("target");
    const QString probe = path("probe");
    // probe is a symbolic link to target, which does not exist.
    QVERIFY(QFile::link(target, probe));

    // Both helpers must refuse, with or without keep, neither creating target through the link nor
    // removing the link.
    QVERIFY(!(directory ? ulkCanCreateDirectory(probe, keep) : ulkCanCreateFile(probe, keep)));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(QFileInfo(probe).isSymLink());
}

void tst_FileHelpers::canCreateFileNeverWritesExistingFile()
{
    // A file with content and a link to it: a probe with keep false must answer yes for both and
    // leave the file in place with its bytes intact.
    makeFile(QStringLiteral("file"), "content");
    QVERIFY(QFile::link(path("file"), path("link")));

    for (const char *name : { "file", "link" }) {
        QVERIFY(ulkCanCreateFile(path(QString::fromLatin1(name)), false));
        QVERIFY(QFileInfo::exists(path(QString::fromLatin1(name))));
    }
    QFile file(path("file"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("content"));
}

void tst_FileHelpers::isDirEmpty()
{
    // A QDir built from a path alone uses the default filter, which leaves out hidden entries, so
    // .hidden does not count until the filter adds QDir::Hidden.
    QVERIFY(ulkIsDirEmpty(QDir(m_dir->path())));

    makeFile(QStringLiteral(".hidden"));
    QVERIFY(ulkIsDirEmpty(QDir(m_dir->path())));
    QVERIFY(!ulkIsDirEmpty(
        QDir(m_dir->path(), QString(), QDir::Name, QDir::AllEntries | QDir::Hidden)));

    // A subdirectory does count as an entry, and the new subdirectory is itself empty.
    makeDirectory(QStringLiteral("sub"));
    QVERIFY(!ulkIsDirEmpty(QDir(m_dir->path())));
    QVERIFY(ulkIsDirEmpty(QDir(path("sub"))));
}

// Builds a main that runs the tests without a GUI application; the moc output is included because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_FileHelpers)
#include "tst_filehelpers.moc"
