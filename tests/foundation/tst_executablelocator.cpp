/*
 * Tests TUlkExecutableLocator, which looks for a program name in each directory of a search path
 * and adds every executable match to a file list. Each test builds files and links in a fresh
 * temporary root. The search helper turns relative directory names into paths below that root,
 * runs one search and returns the listed paths. Candidates are the bare name and its .sh, .pl and
 * .py forms, tried in that order. Links are followed to the file they finally reach, while cycles
 * are logged and skipped. An unset path list falls back to PATH, and a spec can pass a process
 * type and arguments on to each record found.
 */
#include "currentdirectoryguard.h"
#include "environmentguard.h"
#include "logcapture.h"
#include "ulkexecutable.h"
#include "ulkexecutablelist.h"
#include "ulkexecutablelocator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class tst_ExecutableLocator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyMatchInPathOrder();
    void logsEveryCandidate();
    void notExecutables_data();
    void notExecutables();
    void emptyEntryIsCurrentDirectory();
    void relativeLinkTarget();
    void linkCycle();
    void linkReachedAgainIsNoCycle();
    void environmentPath();
    void noPathAtAll();
    void specCopiedToFinds();
    void heldPathsNotCounted();

private:
    // Maps a name relative to the temporary root to an absolute path inside it.
    QString path(const QString &relative) const
    {
        return m_root->filePath(relative);
    }
    void makeFile(const QString &relative, QFile::Permissions permissions);
    void makeExecutable(const QString &relative);
    void makeLink(const QString &target, const QString &relative);
    QStringList search(const QString &name, const QStringList &directories);

    // Made fresh in init before each test, so no test sees files left by another.
    std::unique_ptr<QTemporaryDir> m_root;
    // cleanup deletes the records with qDeleteAll before it resets the list itself.
    std::unique_ptr<TUlkExecutableList> m_list;
};

namespace {

// rwxr-xr-x, so owner, group and others may all run the file.
constexpr QFile::Permissions Executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

QStringList pathsOf(const TUlkFileList &list)
{
    QStringList paths;
    for (const TUlkFile *record : list)
        paths.append(record->path());
    return paths;
}

} // namespace

void tst_ExecutableLocator::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_list = std::make_unique<TUlkExecutableList>();
}

void tst_ExecutableLocator::cleanup()
{
    // Records are deleted here before the list goes, so none outlive the test.
    qDeleteAll(*m_list);
    m_list.reset();
}

void tst_ExecutableLocator::makeFile(const QString &relative, QFile::Permissions permissions)
{
    QVERIFY(QDir().mkpath(QFileInfo(path(relative)).absolutePath()));
    QFile file(path(relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

void tst_ExecutableLocator::makeExecutable(const QString &relative)
{
    makeFile(relative, Executable);
}

void tst_ExecutableLocator::makeLink(const QString &target, const QString &relative)
{
    QVERIFY(QDir().mkpath(QFileInfo(path(relative)).absolutePath()));
    QVERIFY(QFile::link(target, path(relative)));
}

QStringList tst_ExecutableLocator::search(const QString &name, const QStringList &directories)
{
    TUlkExecutableLocator locator(m_list.get(), name);
    QStringList paths;
    for (const QString &directory : directories)
        paths.append(directory.isEmpty() ? directory : path(directory));
    // Empty entries were passed through unchanged and keep their meaning as the current directory;
    // every other entry was made absolute below the root.
    locator.setPaths(paths);
    const int count = locator.search();
    // A count that disagrees with the list comes back as a message in place of the paths, so the
    // mismatch shows in the QCOMPARE output.
    if (count != m_list->count())
        return { QStringLiteral("count %1 for %2 records").arg(count).arg(m_list->count()) };
    return pathsOf(*m_list);
}

void tst_ExecutableLocator::everyMatchInPathOrder()
{
    makeExecutable("a/foo");
    makeExecutable("b/foo.sh");
    makeExecutable("b/foo.py");
    makeExecutable("b/foobar");

    // The missing directory is passed over, and foobar is no match because only whole candidate
    // names are tried. In b the matches follow candidate order, so .sh comes before .py.
    QCOMPARE(search("foo", { "a", "missing", "b" }),
        (QStringList { path("a/foo"), path("b/foo.sh"), path("b/foo.py") }));
    for (const TUlkFile *record : *m_list) {
        // Each record's icon is the searched name plus .png.
        QCOMPARE(record->icon(), QStringLiteral("foo.png"));
        QVERIFY(dynamic_cast<const TUlkExecutable *>(record));
    }
}

void tst_ExecutableLocator::logsEveryCandidate()
{
    makeExecutable("a/foo.sh");
    const LogCapture log;
    search("foo", { "a" });

    const QString a = path("a");
    // The log names the directory, then every candidate path tried. A Found line follows the one
    // that exists, and the search goes on through the candidates after it.
    QCOMPARE(log.lines(),
        (QStringList { "Location: " + a, "Path: " + a + "/foo", "Path: " + a + "/foo.sh",
            "*** Found: " + a + "/foo.sh", "Path: " + a + "/foo.pl", "Path: " + a + "/foo.py" }));
}

void tst_ExecutableLocator::notExecutables_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("no execute bit") << "plain";
    QTest::newRow("directory of the name") << "directory";
    QTest::newRow("link to a directory") << "directory link";
    QTest::newRow("dangling link") << "dangling link";
}

void tst_ExecutableLocator::notExecutables()
{
    QFETCH(QString, kind);

    if (kind == QLatin1String("plain"))
        makeFile("a/foo", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    if (kind == QLatin1String("directory")) {
        // The execute bits are set, yet a directory of the name is not a match.
        QVERIFY(QDir().mkpath(path("a/foo")));
        QVERIFY(QFile::setPermissions(path("a/foo"), Executable));
    }
    if (kind == QLatin1String("directory link")) {
        QVERIFY(QDir().mkpath(path("real")));
        makeLink(path("real"), "a/foo");
    }
    if (kind == QLatin1String("dangling link"))
        makeLink(path("nothing"), "a/foo");

    QCOMPARE(search("foo", { "a" }), QStringList());
}

void tst_ExecutableLocator::emptyEntryIsCurrentDirectory()
{
    makeExecutable("a/foo");
    makeExecutable("here/foo");
    makeExecutable("b/foo");
    const CurrentDirectoryGuard directory;
    QVERIFY(QDir::setCurrent(path("here")));

    // The empty entry sits between a and b, so the match in the current directory comes second.
    QCOMPARE(search("foo", { "a", "", "b" }),
        (QStringList { path("a/foo"), path("here/foo"), path("b/foo") }));
}

void tst_ExecutableLocator::relativeLinkTarget()
{
    makeExecutable("usr/lib/foo");
    // The link target is read relative to the link's own directory, so usr/bin/../lib/foo leads to
    // usr/lib/foo, and the record holds that resolved path.
    makeLink("../lib/foo", "usr/bin/foo");
    const LogCapture log;

    QCOMPARE(search("foo", { "usr/bin" }), QStringList { path("usr/lib/foo") });
    QVERIFY(log.lines().contains(QStringLiteral("    %1 is a symbolic link to %2")
                                     .arg(path("usr/bin/foo"), path("usr/lib/foo"))));
}

void tst_ExecutableLocator::linkCycle()
{
    // x and y point at each other, so following the links could never end.
    makeLink("y", "a/x");
    makeLink("x", "a/y");
    const LogCapture log;

    QCOMPARE(search("x", { "a" }), QStringList());
    QVERIFY(log.lines().contains("Found a symbolic link cycle. Ignoring: " + path("a/x")));
}

// Alternatives-style chains: b/foo leads through a/foo, which the search has
// already followed from a.
void tst_ExecutableLocator::linkReachedAgainIsNoCycle()
{
    makeExecutable("real/foo");
    makeLink("../real/foo", "a/foo");
    makeLink("../a/foo", "b/foo");
    const LogCapture log;

    // Both directories lead to real/foo, which appears only once, and reaching a/foo a second time
    // must not be reported as a cycle.
    QCOMPARE(search("foo", { "a", "b" }), QStringList { path("real/foo") });
    for (const QString &line : log.lines())
        QVERIFY2(!line.startsWith(QLatin1String("Found a symbolic link cycle")), qPrintable(line));
}

void tst_ExecutableLocator::environmentPath()
{
    makeExecutable("a/foo");
    makeExecutable("b/foo");
    EnvironmentGuard environment;
    // No paths were set on the locator, so the first search reads PATH and then reports the joined
    // string through paths().
    environment.set("PATH", QFile::encodeName(path("a") + ":" + path("b")));

    TUlkExecutableLocator locator(m_list.get(), QStringLiteral("foo"));
    QVERIFY(locator.paths().isEmpty());
    QCOMPARE(locator.search(), 2);
    QCOMPARE(locator.paths(), path("a") + ":" + path("b"));

    // The list stays fixed to what PATH was at the first search.
    environment.set("PATH", QFile::encodeName(path("c")));
    // The list is emptied so that the second count starts from zero.
    qDeleteAll(*m_list);
    m_list->clear();
    QCOMPARE(locator.search(), 2);
}

void tst_ExecutableLocator::noPathAtAll()
{
    makeExecutable("here/foo");
    EnvironmentGuard environment;
    // With PATH unset and no paths given, the search looks in the current directory alone.
    environment.unset("PATH");
    const CurrentDirectoryGuard directory;
    QVERIFY(QDir::setCurrent(path("here")));

    TUlkExecutableLocator locator(m_list.get(), QStringLiteral("foo"));
    QCOMPARE(locator.search(), 1);
    QCOMPARE(m_list->at(0)->path(), path("here/foo"));
}

void tst_ExecutableLocator::specCopiedToFinds()
{
    makeExecutable("a/foo");
    makeExecutable("a/bar");

    TUlkExecutableLocator locator(m_list.get(), QStringLiteral("foo"));
    locator.setPaths(QStringList { path("a") });
    // The spec's process type and argument template are copied into each record the search adds.
    locator.setSpec(SUlkExecutableSpec("foo", "script", "-v {file}"));
    QCOMPARE(locator.name(), QStringLiteral("foo"));
    QVERIFY(!locator.option());
    locator.setOption(true);
    QVERIFY(locator.option());
    QCOMPARE(locator.search(), 1);

    // spec() gives access to the locator's own spec, so these edits change what the next search
    // looks for and what it copies.
    locator.spec()->name = QStringLiteral("bar");
    locator.spec()->processType.clear();
    locator.spec()->argumentTemplate.clear();
    QCOMPARE(locator.search(), 1);

    // The foo record was made before the spec changed and keeps the script type and arguments;
    // bar, made after the edit, gets none.
    const auto *foo = dynamic_cast<const TUlkExecutable *>(m_list->at(0));
    const auto *bar = dynamic_cast<const TUlkExecutable *>(m_list->at(1));
    QVERIFY(foo && bar);
    QCOMPARE(foo->processType(), QStringLiteral("script"));
    QCOMPARE(foo->details(), QStringLiteral("-v {file}"));
    QVERIFY(bar->processType().isNull());
    QVERIFY(bar->details().isNull());
    QCOMPARE(bar->icon(), QStringLiteral("bar.png"));
}

void tst_ExecutableLocator::heldPathsNotCounted()
{
    makeExecutable("a/foo");
    // This list makes plain records rather than TUlkExecutable ones.
    TUlkFileList plainList(false);
    TUlkExecutableLocator locator(&plainList, QStringLiteral("foo"));
    // Three entries: a, an empty one meaning the current directory (also a) and a again, so the
    // one file is reached three times but counted once.
    locator.setPaths(path("a") + "::" + path("a"));
    locator.setSpec(SUlkExecutableSpec("foo", "script", "-v"));
    const CurrentDirectoryGuard directory;
    QVERIFY(QDir::setCurrent(path("a")));

    QCOMPARE(locator.search(), 1);
    // A second search finds only a path the list already holds, and held paths add nothing to the
    // count.
    QCOMPARE(locator.search(), 0);
    QCOMPARE(plainList.count(), 1);
    // Plain records take nothing from the SUlkExecutableSpec.
    QCOMPARE(plainList.at(0)->details(), QString());
    qDeleteAll(plainList);
}

QTEST_GUILESS_MAIN(tst_ExecutableLocator)
#include "tst_executablelocator.moc"
