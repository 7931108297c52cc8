/*
 * Tests the documentation copy handler by writing a setup description, building the plugin, then
 * running the handler's copy against trees made on disk, often with entries chowned to another uid
 * or given loose modes. Each test reads back the handler's status, last message, log text and
 * progressUpdate signals. DocsFixture owns the setup: it points HOME into its own tree, writes the
 * description, makes the plugin, and copyTo sets the destination before running setup. The
 * ownership changes need root. WithoutFileOverride drops root's power to ignore file modes for the
 * length of one copy. Tests that change the umask or private directories undo that change with a
 * scope guard.
 */
#include "../../foundation/environmentguard.h"
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "../../payload/filetree.h"
#include "installfixture.h"
#include "stpgravelledocshandler.h"
#include "stpimages.h"
#include "stpinstallaction.h"
#include "stpmanager.h"
#include "ulkframe.h"
#include "ulktrustedread.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The uid used as "another user" in every ownership change; expected messages spell out 65534, so
// they change with it.
constexpr uid_t otherUser = 65534;

bool makeLink(const QByteArray &text, const QString &path)
{
    // The text is stored as given and never resolved, so relative texts such as "../.." or
    // "missing" survive unchanged for comparison.
    return ::symlink(text.constData(), QFile::encodeName(path).constData()) == 0;
}

QByteArray linkText(const QString &path)
{
    char text[4096];
    // readlink does not add a terminating NUL, so the returned length bounds the bytes taken; text
    // longer than the buffer is cut at 4096.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    // A failed readlink gives an empty array, which then fails any comparison with a real link's
    // text.
    return length < 0 ? QByteArray() : QByteArray(text, int(length));
}

// Takes the superuser's right to read and write any file away while it
// lives, so that file modes stop a test running as root as they stop a user.
class WithoutFileOverride
{
public:
    WithoutFileOverride()
    {
        // If the current sets cannot be read, m_reduced stays false and the destructor restores
        // nothing.
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        // Version 3 spreads each set over two 32-bit words, so both words are copied and written
        // back together.
        __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
        // Only the effective set loses the two capabilities, and both sit below bit 32, in word 0;
        // the permitted set keeps them, which lets the destructor raise them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // Records whether the drop took effect, so only a real drop is undone.
        m_reduced = syscall(SYS_capset, &m_header, reduced) == 0;
    }

    // Copying is deleted so that exactly one object restores the saved sets.
    WithoutFileOverride(const WithoutFileOverride &) = delete;
    WithoutFileOverride &operator=(const WithoutFileOverride &) = delete;

    ~WithoutFileOverride()
    {
        // The saved sets are the ones read before the drop, so the process returns to what it had,
        // not to a fixed set.
        if (m_reduced)
            syscall(SYS_capset, &m_header, m_saved);
    }

private:
    // Pid 0 addresses the calling thread.
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
    bool m_reduced = false;
};

// The setup plugin with a description in its working directory, as the
// wizard finds one beside it, and a home directory of its own.
class DocsFixture
{
public:
    explicit DocsFixture(const QString &setup)
    {
        // HOME points into the fixture's own tree, so a default destination derived from it, such
        // as home/Help in installsThroughItsPages, stays inside the test tree.
        QDir().mkpath(path(QStringLiteral("home")));
        m_environment.set("HOME", QFile::encodeName(path(QStringLiteral("home"))));
        // Placeholders in the caller's setup text are filled before it is wrapped in the
        // description, so the handler sees absolute paths.
        writeFile(path(QStringLiteral("cwd/setup.xml")),
            QStringLiteral("<setup><product>Docs</product><version>2</version>%1</setup>")
                .arg(fill(setup))
                .toUtf8());
        install.makePlugin();
    }

    QString path(const QString &name) const
    {
        return install.path(name);
    }

    QString fill(QString text) const
    {
        // The text is taken by value, so replace changes only the copy. cleanPath drops any
        // trailing slash of the root, so "{dir}/out" yields one slash, not two.
        return text.replace(QStringLiteral("{src}"), path(QStringLiteral("src")))
            .replace(QStringLiteral("{dir}"), QDir::cleanPath(path(QString())));
    }

    TStpGravelleDocsHandler *handler() const
    {
        // Looked up on every call rather than kept, so after rebuildHandlerList the current
        // handler at index 0 is used; the result is null if that handler is of another type.
        return qobject_cast<TStpGravelleDocsHandler *>(install.setupManager()->handlerAt(0));
    }

    bool copyTo(const QString &destination)
    {
        // Each call overwrites the previous destination, so one fixture can run several copies.
        install.action()->setString(QStringLiteral("destination_path"), destination, false);
        // Runs the copy and returns its result directly; status, lastMessage and the log are read
        // afterwards.
        return handler()->setup();
    }

    // Public so tests reach the action, manager, frame and widget directly.
    InstallFixture install;

private:
    EnvironmentGuard m_environment;
};

QString component(const QString &values)
{
    // The values are spliced in as given, with no escaping, so callers pass ready XML.
    return QStringLiteral(
        "<component name=\"docs\"><handler>gvdocsinstaller</handler>%1</component>")
        .arg(values);
}

} // namespace

class tst_DocsHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsItsValues_data();
    void readsItsValues();
    void welcomeNamesSiteAndMedia();
    void sampleWelcomeNamesItsOwnSite();
    void copiesTheTree();
    void copiesNamesBeginningWithZeroWidthSpace();
    void replacesLinksInTheDestination();
    void neverWritesThroughTheDestination_data();
    void neverWritesThroughTheDestination();
    void failures_data();
    void failures();
    void cancelStopsTheCopy();
    void anotherUsersTreePassedOver();
    void entriesOthersControlFailTheCopy_data();
    void entriesOthersControlFailTheCopy();
    void destinationDirectoriesPassTheRule_data();
    void destinationDirectoriesPassTheRule();
    void madeEntriesWritableByRootAlone_data();
    void madeEntriesWritableByRootAlone();
    void installsThroughItsPages_data();
    void installsThroughItsPages();
};

void tst_DocsHandler::initTestCase()
{
    // Runs once before any test.
    qInitImages_plugins_setup();
    stpRegisterDocsHandler();
}

void tst_DocsHandler::readsItsValues_data()
{
    // setup is the component text, source the expected source directory before filling, size the
    // expected src_size, logged the lines that must appear.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("logged");

    // Both defaults are logged only when their tag is absent; rows that give the tags expect no
    // lines.
    const QStringList defaults {
        "getSrcSize(): no \"size\" tag found in config file; defaulting to 500",
        "getSrcFileCount(): no \"filecount\" tag found in config file; defaulting to 10000",
    };
    // With no srcdir, the source is taken as Help below the description's root.
    QTest::newRow("defaults, Help below the root")
        << "<root>{dir}/shipped</root>" + component("") << "{dir}/shipped/Help" << 500 << defaults;
    QTest::newRow("given") << component(
        "<srcdir>{src}</srcdir><size>12</size><filecount>3</filecount>")
                           << "{src}" << 12 << QStringList();
    // A size tag that is present but not a number reads as 0, and no default line is logged for
    // it.
    QTest::newRow("a size that is no number")
        << component("<srcdir>{src}</srcdir><size>lots</size><filecount>3</filecount>") << "{src}"
        << 0 << QStringList();
    // A size past the int range is clamped to 2147483647 instead of wrapping.
    QTest::newRow("a size beyond the range")
        << component("<srcdir>{src}</srcdir><size>99999999999</size><filecount>3</filecount>")
        << "{src}" << 2147483647 << QStringList();
}

void tst_DocsHandler::readsItsValues()
{
    QFETCH(QString, setup);
    QFETCH(QString, source);

    LogCapture log;
    DocsFixture fixture(setup);
    // Both candidate sources are made in every row, so getSrcDir is compared only by path.
    QDir().mkpath(fixture.path("shipped/Help"));
    QDir().mkpath(fixture.path("src"));
    TStpGravelleDocsHandler *handler = fixture.handler();
    QVERIFY(handler);
    QCOMPARE(handler->getSrcDir(), fixture.fill(source));
    QTEST(fixture.install.action()->intValue("src_size"), "size");
    QFETCH(QStringList, logged);
    // Each expected line must be present; other log lines are not checked.
    for (const QString &line : std::as_const(logged))
        QVERIFY2(log.lines().contains(line), qPrintable(line));

    // Its pages come after the component page, in this order.
    const QStringList pages { "StpGravelleDocsIntroPage", "StpGetDestinationPage" };
    // The list is compared whole, so adding, removing or reordering the handler's pages breaks
    // this test.
    QCOMPARE(fixture.install.setupManager()->pageNames(), pages);
    for (const QString &page : pages)
        QVERIFY(fixture.install.action()->findPage(page));
}

void tst_DocsHandler::welcomeNamesSiteAndMedia()
{
    // {product} is not touched by fill; the handler itself expands it from the description's
    // product "Docs", giving "Docs Library".
    DocsFixture fixture(component(
        "<doc_site>docs.example</doc_site><doc_media_name>{product} Library</doc_media_name>"));
    TUlkPluginPage *page = fixture.install.action()->findPage("StpGravelleDocsIntroPage");
    QVERIFY(page);
    // The page must be built before its labels exist to be found.
    QVERIFY(fixture.install.build(page));
    // A missing fpHead label would be a null pointer here, so the label name must match the
    // page's.
    const QString text = fixture.install.frame().findChild<QLabel *>("fpHead")->text();
    QVERIFY2(text.contains("<b>docs.example</b>"), qPrintable(text));
    QVERIFY2(text.contains("a PDF on the Docs Library CD."), qPrintable(text));
}

// The sample names an address, not the fallback "the ... web site".
void tst_DocsHandler::sampleWelcomeNamesItsOwnSite()
{
    // Uses the shipped sample description instead of DocsFixture, so HOME is not redirected here.
    QFile sample(ULK_SAMPLE_DESCRIPTION);
    QVERIFY(sample.open(QIODevice::ReadOnly));
    InstallFixture install;
    install.makePlugin();
    QVERIFY(install.describe(QString::fromUtf8(sample.readAll())));
    TUlkPluginPage *page = install.action()->findPage("StpGravelleDocsIntroPage");
    QVERIFY(page);
    QVERIFY(install.build(page));
    const QString text = install.frame().findChild<QLabel *>("fpHead")->text();
    QVERIFY2(text.contains("<b>https://docs.kivrel-sample.example/1.0/</b>"), qPrintable(text));
    QVERIFY2(text.contains("a PDF on the Kivrel Sample Documentation CD."), qPrintable(text));
}

void tst_DocsHandler::copiesTheTree()
{
    LogCapture log;
    // The filecount of 2 is deliberately below the real count, to show how progress handles an
    // expected total that is too small.
    DocsFixture fixture(component("<srcdir>{src}</srcdir><filecount>2</filecount>"));
    const QDir source(fixture.path("src"));
    QVERIFY(writeFile(source.filePath("top.txt"), "top"));
    QVERIFY(writeFile(source.filePath("a/b/c.txt"), "deep"));
    QVERIFY(writeFile(source.filePath(".hidden"), "h"));
    QVERIFY(writeFile(source.filePath(".hiddendir/inner.txt"), "i"));
    // Four kinds of link: to a file beside it, upward out of the tree, to the filesystem root and
    // to nothing. All must be copied as links, never followed.
    QVERIFY(makeLink("b/c.txt", source.filePath("a/to-file")));
    QVERIFY(makeLink("../..", source.filePath("a/b/up")));
    QVERIFY(makeLink("/", source.filePath("slash")));
    QVERIFY(makeLink("missing", source.filePath("dangling")));
    // A FIFO must be left out with a log line; opening it would block the copy.
    QCOMPARE(mkfifo(QFile::encodeName(source.filePath("fifo")).constData(), 0600), 0);

    TStpGravelleDocsHandler *handler = fixture.handler();
    QSignalSpy progress(handler, &TStpHandler::progressUpdate);
    const QDir target(fixture.path("out/Help"));
    // Only the parent exists; the copy itself creates Help.
    QDir().mkpath(fixture.path("out"));
    QVERIFY(fixture.copyTo(target.path()));
    QCOMPARE(handler->status(), STP::eStatusOk);

    QCOMPARE(readFile(target.filePath("top.txt")), "top");
    QCOMPARE(readFile(target.filePath("a/b/c.txt")), "deep");
    QCOMPARE(readFile(target.filePath(".hidden")), "h");
    QCOMPARE(readFile(target.filePath(".hiddendir/inner.txt")), "i");
    // Links stay links, with their own text: nothing they point to is read.
    for (const char *link : { "a/to-file", "a/b/up", "slash", "dangling" }) {
        QVERIFY2(QFileInfo(target.filePath(link)).isSymLink(), link);
        QCOMPARE(linkText(target.filePath(link)), linkText(source.filePath(link)));
    }
    // The full listing, hidden and system entries included, proves the FIFO was left out and
    // nothing else appeared.
    QCOMPARE(QDir(target.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList({ ".hidden", ".hiddendir", "a", "dangling", "slash", "top.txt" }));
    // The skipped entry is named by its source path.
    QVERIFY(log.text().contains(source.filePath("fifo") + " is not a regular file, left out"));
    QVERIFY2(log.text().contains(
                 "gvdocsinstaller: copying " + source.path() + " to " + target.path() + "\n"),
        qPrintable(log.text()));
    // The summary is the last log line. 8 counts four regular files and four links; directories
    // are not counted.
    QVERIFY2(log.text().endsWith(
                 "gvdocsinstaller: copy to " + target.path() + " done, files copied: 8\n"),
        qPrintable(log.text()));

    // Eight entries copied against an expected two: the total follows.
    QCOMPARE(progress.size(), 8);
    // Each signal carries the count so far and the total; the total is raised from the expected 2
    // to the 8 copied.
    QCOMPARE(progress.last(), QList<QVariant>({ 8, 8 }));
}

void tst_DocsHandler::copiesNamesBeginningWithZeroWidthSpace()
{
    DocsFixture fixture(component("<srcdir>{src}</srcdir>"));
    const QDir source(fixture.path("src"));
    // The name starts with U+FEFF, which text handling may treat as a byte order mark and strip.
    // The file and the directory must both keep it.
    const QString name = QStringLiteral("\uFEFFnotes.txt");
    QVERIFY(writeFile(source.filePath(name), "zero width"));
    QVERIFY(writeFile(source.filePath(QStringLiteral("\uFEFFdir/inner.txt")), "inner"));

    const QDir target(fixture.path("out/Help"));
    QDir().mkpath(fixture.path("out"));
    QVERIFY(fixture.copyTo(target.path()));
    QCOMPARE(fixture.handler()->status(), STP::eStatusOk);
    QCOMPARE(readFile(target.filePath(name)), "zero width");
    QCOMPARE(readFile(target.filePath(QStringLiteral("\uFEFFdir/inner.txt"))), "inner");
}

void tst_DocsHandler::replacesLinksInTheDestination()
{
    DocsFixture fixture(component("<srcdir>{src}</srcdir>"));
    QVERIFY(writeFile(fixture.path("src/top.txt"), "new"));
    QVERIFY(writeFile(fixture.path("src/a/inner.txt"), "inner"));
    QVERIFY(writeFile(fixture.path("victim.txt"), "keep"));
    QDir().mkpath(fixture.path("victimdir"));
    QDir().mkpath(fixture.path("out"));
    // Absolute links in the destination point at files outside it. A copy that followed them would
    // overwrite victim.txt or fill victimdir.
    QVERIFY(makeLink(QFile::encodeName(fixture.path("victim.txt")), fixture.path("out/top.txt")));
    QVERIFY(makeLink(QFile::encodeName(fixture.path("victimdir")), fixture.path("out/a")));

    // The copy goes straight into out, where the two links already sit.
    QVERIFY(fixture.copyTo(fixture.path("out")));
    QCOMPARE(readFile(fixture.path("victim.txt")), "keep");
    // Nothing was created through the directory link.
    QVERIFY(QDir(fixture.path("victimdir")).isEmpty());
    // The link itself was replaced by a regular file holding the new text.
    QVERIFY(!QFileInfo(fixture.path("out/top.txt")).isSymLink());
    QCOMPARE(readFile(fixture.path("out/top.txt")), "new");
    QVERIFY(!QFileInfo(fixture.path("out/a")).isSymLink());
    QCOMPARE(readFile(fixture.path("out/a/inner.txt")), "inner");
}

void tst_DocsHandler::neverWritesThroughTheDestination_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("occupant");

    QTest::newRow("a hard link at a file") << "out"
                                           << "hard link";
    QTest::newRow("a FIFO at a file") << "out"
                                      << "fifo";
    // Here the destination itself is a link, and nothing occupies top.txt.
    QTest::newRow("the destination a link to a directory") << "outlink"
                                                           << "";
}

// What is at a file's place in the destination is replaced, never opened:
// the file it is a second name of keeps its text, and a FIFO is neither
// written to nor waited on. A destination that links to a directory stays a
// link and the copy goes where it points.
void tst_DocsHandler::neverWritesThroughTheDestination()
{
    QFETCH(QString, destination);
    QFETCH(QString, occupant);

    DocsFixture fixture(component("<srcdir>{src}</srcdir>"));
    QVERIFY(writeFile(fixture.path("src/top.txt"), "new"));
    QVERIFY(writeFile(fixture.path("victim.txt"), "keep"));
    QVERIFY(QDir().mkpath(fixture.path("out")));
    // The link text is relative, so it resolves beside the link to the out directory.
    QVERIFY(makeLink("out", fixture.path("outlink")));
    const QByteArray target = QFile::encodeName(fixture.path("out/top.txt"));
    if (occupant == "hard link")
        QCOMPARE(::link(QFile::encodeName(fixture.path("victim.txt")), target), 0);
    if (occupant == "fifo")
        QCOMPARE(mkfifo(target.constData(), 0600), 0);
    // A reader keeps a copy that opened the FIFO from waiting for one, so
    // that such a fault fails here instead of hanging.
    const int reader = occupant == "fifo" ? ::open(target.constData(), O_RDONLY | O_NONBLOCK) : -1;

    QVERIFY(fixture.copyTo(fixture.path(destination)));
    QCOMPARE(fixture.handler()->status(), STP::eStatusOk);
    QCOMPARE(readFile(fixture.path("victim.txt")), "keep");
    struct stat copied
    {
    };
    // lstat looks at the entry itself, so a link left at the place would not pass as a regular
    // file.
    QCOMPARE(::lstat(target.constData(), &copied), 0);
    QVERIFY(S_ISREG(copied.st_mode));
    // A link count of 1 shows a new inode, not the victim's with its second name.
    QCOMPARE(copied.st_nlink, nlink_t(1));
    QCOMPARE(readFile(fixture.path("out/top.txt")), "new");
    // The destination link keeps its text; it was not replaced by a directory.
    QCOMPARE(linkText(fixture.path("outlink")), QByteArray("out"));
    QCOMPARE(QDir(fixture.path("out"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { "top.txt" });
    // Only the FIFO row has a reader to check and close.
    if (reader < 0)
        return;
    char byte = 0;
    // Reading 0 bytes means end of file: nothing was written into the FIFO, and no writer holds it
    // open.
    QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
    ::close(reader);
}

void tst_DocsHandler::failures_data()
{
    // blocked is a path made as a directory where a file must be written; unreadable is a source
    // entry stripped of all permissions; copied is the expected number of progress signals.
    QTest::addColumn<QString>("srcdir");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("unreadable");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("copied");

    // An empty destination is refused before anything is copied.
    QTest::newRow("no destination") << "{src}"
                                    << ""
                                    << ""
                                    << ""
                                    << "No destination was chosen for the documentation." << 0;
    // A destination inside the source would copy the tree into itself, so it is refused up front.
    QTest::newRow("into itself")
        << "{src}"
        << "{src}/copy"
        << ""
        << ""
        << "The destination {src}/copy lies inside the documentation directory {src}." << 0;
    // srclink resolves to src, so the check sees through links, and the message names the source
    // by its real path.
    QTest::newRow("into itself through a link")
        << "{src}"
        << "{dir}/srclink/copy"
        << ""
        << ""
        << "The destination {dir}/srclink/copy lies inside the documentation directory {src}." << 0;
    QTest::newRow("no source") << "{dir}/nothing"
                               << "{dir}/out"
                               << ""
                               << ""
                               << "The documentation directory {dir}/nothing was not found." << 0;
    // The error names a.txt, the first entry tried, and the missing parents are not created.
    QTest::newRow("parent missing") << "{src}"
                                    << "{dir}/no/such/out"
                                    << ""
                                    << ""
                                    << "{dir}/no/such/out/a.txt: No such file or directory" << 0;
    // Root's own directory, reached through another user's link, which they
    // could point elsewhere at any time.
    QTest::newRow("through another user's link")
        << "{src}"
        << "{dir}/sticky/theirs/out"
        << ""
        << ""
        << "{dir}/sticky/theirs/out: the link {dir}/sticky/theirs is owned by uid 65534, not by "
           "root"
        << 0;
    // a.txt is copied before b.txt's place turns out to be a directory, so one progress signal is
    // expected.
    QTest::newRow("target cannot be written") << "{src}"
                                              << "{dir}/out"
                                              << "{dir}/out/b.txt"
                                              << ""
                                              << "{dir}/out/b.txt: Is a directory" << 1;
    // a.txt is copied, then b.txt cannot be opened; that failure is not counted.
    QTest::newRow("file cannot be read") << "{src}"
                                         << "{dir}/out"
                                         << ""
                                         << "b.txt"
                                         << "{src}/b.txt: Permission denied" << 1;
    // a.txt and b.txt are copied before sub cannot be listed, giving two signals.
    QTest::newRow("folder cannot be read") << "{src}"
                                           << "{dir}/out"
                                           << ""
                                           << "sub"
                                           << "{src}/sub: Permission denied" << 2;
}

void tst_DocsHandler::failures()
{
    QFETCH(QString, srcdir);
    QFETCH(QString, destination);
    QFETCH(QString, blocked);
    QFETCH(QString, unreadable);

    DocsFixture fixture(component(QStringLiteral("<srcdir>%1</srcdir>").arg(srcdir)));
    QVERIFY(writeFile(fixture.path("src/a.txt"), "a"));
    QVERIFY(writeFile(fixture.path("src/b.txt"), "b"));
    QVERIFY(writeFile(fixture.path("src/sub/c.txt"), "c"));
    // Used by the row that reaches src through a link.
    QVERIFY(makeLink(QFile::encodeName(fixture.path("src")), fixture.path("srclink")));
    QVERIFY(QDir().mkpath(fixture.path("real")) && QDir().mkpath(fixture.path("sticky")));
    // A world-writable sticky directory, in which another user may own a link.
    QCOMPARE(::chmod(QFile::encodeName(fixture.path("sticky")).constData(), 01777), 0);
    QVERIFY(makeLink(QFile::encodeName(fixture.path("real")), fixture.path("sticky/theirs")));
    // lchown changes the link itself, not real, which stays root's.
    QCOMPARE(::lchown(QFile::encodeName(fixture.path("sticky/theirs")).constData(), otherUser,
                 gid_t(-1)),
        0);
    if (!blocked.isEmpty())
        QVERIFY(QDir().mkpath(fixture.fill(blocked)));
    if (!unreadable.isEmpty())
        QVERIFY(QFile::setPermissions(fixture.path("src/" + unreadable), {}));

    TStpGravelleDocsHandler *handler = fixture.handler();
    QSignalSpy progress(handler, &TStpHandler::progressUpdate);
    QSignalSpy messages(handler, &TStpHandler::exceptionMessage);
    bool copied = false;
    // Made after the fixture, so only the copy's lines are captured.
    const LogCapture log;
    {
        // Capabilities are dropped only for the copy, so the chmod and lchown above still run as
        // full root, and root cannot read the stripped entry past its mode.
        WithoutFileOverride asUser;
        copied = fixture.copyTo(fixture.fill(destination));
    }
    QVERIFY(!copied);
    QCOMPARE(handler->status(), STP::eStatusFailed);
    QFETCH(QString, message);
    QCOMPARE(handler->lastMessage(), "Copy failed: " + fixture.fill(message));
    // The expected count comes from the spy, so log and signals must agree, and the reason ends
    // the line.
    const QString ended
        = QStringLiteral("gvdocsinstaller: copy to %1 failed, files copied: %2; %3\n")
              .arg(fixture.fill(destination), QString::number(progress.size()),
                  fixture.fill(message));
    QVERIFY2(log.text().endsWith(ended), qPrintable(log.text()));
    // Exactly one fatal message is emitted, whatever the cause.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().first().value<STP::eMessageType>(), STP::eMessageTypeFatal);
    // What failed is never counted, and a refused copy makes nothing.
    QTEST(int(progress.size()), "copied");
    // Covers the into-itself rows: the refused copy created no src/copy.
    QVERIFY(!QFileInfo::exists(fixture.path("src/copy")));
    // Covers the link row: nothing was written through the other user's link into real.
    QVERIFY(QDir(fixture.path("real")).isEmpty());
    if (unreadable.isEmpty())
        return;
    // The unreadable entry left nothing at its place in the destination.
    QVERIFY(!QFileInfo::exists(fixture.path("out/" + unreadable)));
    // Gives the owner back read, write and search. A failed check above returns first and leaves
    // the entry stripped.
    QFile::setPermissions(
        fixture.path("src/" + unreadable), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void tst_DocsHandler::cancelStopsTheCopy()
{
    DocsFixture fixture(component("<srcdir>{src}</srcdir>"));
    for (const char *name : { "a.txt", "b.txt", "c.txt" })
        QVERIFY(writeFile(fixture.path("src/") + name, name));
    TStpGravelleDocsHandler *handler = fixture.handler();
    TStpManager *manager = fixture.install.setupManager();
    QSignalSpy progress(handler, &TStpHandler::progressUpdate);
    const LogCapture log;
    // Cancel arrives as the button's click would, through the event loop.
    connect(handler, &TStpHandler::progressUpdate, manager,
        [manager] { QMetaObject::invokeMethod(manager, "cancel", Qt::QueuedConnection); });

    QVERIFY(!fixture.copyTo(fixture.path("out")));
    QCOMPARE(handler->status(), STP::eStatusFailed);
    // A cancelled copy fails with "aborted" and a hint naming the destination; files already
    // copied stay.
    QCOMPARE(handler->lastMessage(),
        "Copy failed: aborted\n\nYou may want to remove any files copied to " + fixture.path("out")
            + ".");
    // Only a.txt was copied before the queued cancel was seen.
    QCOMPARE(progress.size(), 1);
    // Only the first file copied is left in the destination.
    QCOMPARE(QDir(fixture.path("out")).entryList(QDir::Files), QStringList { "a.txt" });
    QVERIFY2(log.text().endsWith("gvdocsinstaller: copy to " + fixture.path("out")
                 + " cancelled, files copied: 1\n"),
        qPrintable(log.text()));
}

// The description's root names a shared place, where another user made a
// tree of the name; the browse path has root's own.
void tst_DocsHandler::anotherUsersTreePassedOver()
{
    // The root tag sits outside the component, and the component has no srcdir, so the source is
    // looked up as Help below a root.
    DocsFixture fixture(component(QString()) + "<root>{dir}/shared</root>");
    QVERIFY(writeFile(fixture.path("shared/Help/theirs.html"), "theirs"));
    QVERIFY(writeFile(fixture.path("trusted/Help/ours.html"), "ours"));
    // Only the Help directory is given to the other user, not the file inside it.
    QCOMPARE(
        ::chown(QFile::encodeName(fixture.path("shared/Help")).constData(), otherUser, gid_t(-1)),
        0);
    TStpManager *manager = fixture.install.setupManager();
    // The browse path offers a root-owned Help as another candidate.
    manager->setBrowsePath(fixture.path("trusted"));
    const LogCapture log;
    // The log is captured before the rebuild, so the refusal logged while the handler list is
    // rebuilt is seen.
    manager->rebuildHandlerList();

    QVERIFY(fixture.copyTo(fixture.path("out")));
    // Only the trusted tree's file arrives; the refused tree was never copied from.
    QCOMPARE(QDir(fixture.path("out")).entryList(QDir::Files), QStringList { "ours.html" });
    QVERIFY2(log.lines().contains("ERROR gvdocsinstaller: refusing " + fixture.path("shared/Help")
                 + ": the directory " + fixture.path("shared/Help")
                 + " is owned by uid 65534, not by root"),
        qPrintable(log.text()));
}

void tst_DocsHandler::entriesOthersControlFailTheCopy_data()
{
    QTest::addColumn<QString>("change");
    // payloads marks the row in which the fixture's root is registered as a private directory.
    QTest::addColumn<bool>("payloads");
    QTest::addColumn<QString>("reason");

    // Each reason holds {entry}, which is replaced by the entry's path before comparing.
    QTest::newRow("another user's file")
        << "owner" << false << "the file {entry} is owned by uid 65534, not by root";
    QTest::newRow("another user's link")
        << "link" << false << "the link {entry} is owned by uid 65534, not by root";
    QTest::newRow("a file others can write")
        << "mode" << false << "the file {entry} is writable by group or others";
    QTest::newRow("another user's directory")
        << "directory" << false << "the directory {entry} is owned by uid 65534, not by root";
    // What the payload brought into the work directory is its own.
    QTest::newRow("in the work directory") << "mode" << true << "";
}

// Root's tree with one entry in it that another user controls: the copy
// fails on that entry, which the message names, and it is not copied.
void tst_DocsHandler::entriesOthersControlFailTheCopy()
{
    QFETCH(QString, change);
    QFETCH(bool, payloads);
    QFETCH(QString, reason);

    DocsFixture fixture(component("<srcdir>{src}</srcdir>"));
    QVERIFY(writeFile(fixture.path("src/a.html"), "a"));
    // The directory row uses src/m so its inner file is inside the entry; the other rows use
    // src/m.html.
    const QString entry = fixture.path(change == "directory" ? "src/m" : "src/m.html");
    if (change == "link")
        QVERIFY(makeLink("a.html", entry));
    else if (change == "directory")
        QVERIFY(writeFile(entry + "/inner.html", "inner"));
    else
        QVERIFY(writeFile(entry, "m"));
    if (change == "mode")
        QCOMPARE(::chmod(QFile::encodeName(entry).constData(), 0666), 0);
    else
        QCOMPARE(::lchown(QFile::encodeName(entry).constData(), otherUser, gid_t(-1)), 0);
    // The tree lies in the work directory, as the payload's own does.
    const QString work = QFileInfo(fixture.path("src")).path();
    if (payloads)
        ulkAddPrivateDirectory(work);
    // Runs in every row, even where nothing was added, so no later test inherits a registration.
    const auto forget = qScopeGuard([&work] { ulkRemovePrivateDirectory(work); });

    const bool copied = fixture.copyTo(fixture.path("out"));

    QCOMPARE(copied, reason.isEmpty());
    // a.html is copied in every row, ahead of the entry that stops the copy.
    QCOMPARE(QFileInfo::exists(fixture.path("out/a.html")), true);
    // The entry arrives at its mirrored place only when it is acceptable.
    QCOMPARE(QFileInfo::exists(QString(entry).replace("/src/", "/out/")), reason.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(fixture.handler()->lastMessage(),
            "Copy failed: " + entry + ": " + QString(reason).replace("{entry}", entry));
}

void tst_DocsHandler::destinationDirectoriesPassTheRule_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");

    // Rows name the change made to out/sub and the reason expected; an empty reason means the copy
    // must succeed.
    QTest::newRow("another user's")
        << "owner"
        << "the directory {dir}/out/sub is owned by uid 65534, not by root";
    QTest::newRow("writable by others")
        << "0777"
        << "the directory {dir}/out/sub is writable by group or others";
    // Sticky and world-writable, like a shared temporary directory, is accepted.
    QTest::newRow("sticky and writable by others") << "1777"
                                                   << "";
    // Made for the copy under no mask at all, it is still root's alone.
    QTest::newRow("made under umask 000") << "made"
                                          << "";
}

// Root's destination with a directory below it that another user controls:
// the copy fails on that directory, which the message names, and writes
// nothing into it.
void tst_DocsHandler::destinationDirectoriesPassTheRule()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);

    DocsFixture fixture(component("<srcdir>{src}</srcdir>"));
    QVERIFY(writeFile(fixture.path("src/a.html"), "a"));
    QVERIFY(writeFile(fixture.path("src/sub/b.html"), "b"));
    // In the made row only out exists, so the copy itself creates out/sub.
    QVERIFY(QDir().mkpath(fixture.path(change == "made" ? "out" : "out/sub")));
    const QByteArray sub = QFile::encodeName(fixture.path("out/sub"));
    if (change == "owner")
        QCOMPARE(::chown(sub.constData(), otherUser, gid_t(-1)), 0);
    else if (change != "made")
        QCOMPARE(::chmod(sub.constData(), change.toUInt(nullptr, 8)), 0);
    // umask can only be read by setting it, so it is set to 0 and read back at once. Every row but
    // made puts the old mask back straight away.
    const mode_t mask = ::umask(0);
    if (change != "made")
        ::umask(mask);
    // Restores the old mask after the test, even when a check fails; for the made row this ends
    // the zero mask.
    const auto restore = qScopeGuard([mask] { ::umask(mask); });

    const bool copied = fixture.copyTo(fixture.path("out"));

    QCOMPARE(copied, reason.isEmpty());
    // a.html is copied in every row before the copy reaches sub.
    QCOMPARE(readFile(fixture.path("out/a.html")), "a");
    // b.html arrives only when sub was acceptable; in failing rows nothing was written into sub.
    QCOMPARE(QFileInfo::exists(fixture.path("out/sub/b.html")), reason.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(fixture.handler()->lastMessage(),
            fixture.fill("Copy failed: {dir}/out/sub: " + reason));
}

void tst_DocsHandler::madeEntriesWritableByRootAlone_data()
{
    QTest::addColumn<int>("mask");

    // 002 and 000 leave group or others write, 077 would hide everything from them; all must give
    // the same modes.
    QTest::newRow("umask 002") << 002;
    QTest::newRow("umask 000") << 000;
    // Nor does a strict one hide the documentation from the users.
    QTest::newRow("umask 077") << 077;
}

// A permissive umask, as a packager's shell may hand it to root: what the
// copy makes keeps the payload's modes without the write of group and
// others and the set-id bits, and the directories it makes are 0755.
void tst_DocsHandler::madeEntriesWritableByRootAlone()
{
    QFETCH(int, mask);

    DocsFixture fixture(component("<srcdir>{src}</srcdir>"));
    // Loose, executable, private and set-id modes, with one file in a subdirectory to cover nested
    // copies.
    const QMap<QString, mode_t> sources { { "src/shared.html", 0664 }, { "src/run.sh", 0777 },
        { "src/private.txt", 0600 }, { "src/setid", 06755 }, { "src/sub/inner.html", 0666 } };
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        QVERIFY(writeFile(fixture.path(it.key()), "x"));
        QCOMPARE(::chmod(QFile::encodeName(fixture.path(it.key())).constData(), it.value()), 0);
    }
    // The payload's own tree, which may hold what group and others can write.
    const QString work = QFileInfo(fixture.path("src")).path();
    // Registering the fixture's root makes the loose source modes acceptable, so the copy gets as
    // far as making entries.
    ulkAddPrivateDirectory(work);
    const auto forget = qScopeGuard([&work] { ulkRemovePrivateDirectory(work); });
    QVERIFY(QDir().mkpath(fixture.path("out")));
    // Set just before the copy and put back by the guard after it.
    const mode_t saved = ::umask(mode_t(mask));
    const auto restore = qScopeGuard([saved] { ::umask(saved); });

    QVERIFY2(
        fixture.copyTo(fixture.path("out/Help")), qPrintable(fixture.handler()->lastMessage()));

    const auto modeOf = [&fixture](const QString &name) {
        struct stat info;
        // Only the permission, sticky and set-id bits are compared. -1 marks a missing entry, and
        // it equals no expected mode.
        return ::lstat(QFile::encodeName(fixture.path(name)).constData(), &info) == 0
            ? int(info.st_mode & 07777)
            : -1;
    };
    // Made directories are 0755 under every mask.
    QCOMPARE(modeOf("out/Help"), 0755);
    QCOMPARE(modeOf("out/Help/sub"), 0755);
    // 0664 loses group write, giving 0644.
    QCOMPARE(modeOf("out/Help/shared.html"), 0644);
    QCOMPARE(modeOf("out/Help/run.sh"), 0755);
    // Bits the source lacks are not added: 0600 stays 0600 even under umask 000.
    QCOMPARE(modeOf("out/Help/private.txt"), 0600);
    // 06755 loses its set-user and set-group bits, giving 0755.
    QCOMPARE(modeOf("out/Help/setid"), 0755);
    // 0666 loses group and others write, giving 0644.
    QCOMPARE(modeOf("out/Help/sub/inner.html"), 0644);
}

void tst_DocsHandler::installsThroughItsPages_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<STP::eStatus>("status");
    QTest::addColumn<QStringList>("copied");

    // copied lists the files expected under home/Help/guide after each run.
    QTest::newRow("copied") << false << STP::eStatusOk << QStringList { "a.html", "b.html" };
    QTest::newRow("cancelled") << true << STP::eStatusFailed << QStringList { "a.html" };
}

void tst_DocsHandler::installsThroughItsPages()
{
    QFETCH(bool, cancel);

    // A size is given, so no default size is logged here.
    DocsFixture fixture(component("<srcdir>{src}</srcdir><size>1</size>"));
    QVERIFY(writeFile(fixture.path("src/guide/a.html"), "<html/>"));
    QVERIFY(writeFile(fixture.path("src/guide/b.html"), "<html/>"));
    TUlkPluginWidget &widget = fixture.install.widget();
    // Entering shows the handler's first page, its intro page.
    fixture.install.enter();
    QCOMPARE(fixture.install.currentPage(), QString("StpGravelleDocsIntroPage"));

    // Made before the first Next, so the destination page's enableNext signal is caught.
    QSignalSpy next(&widget, &TUlkPluginWidget::enableNext);
    widget.next();
    QCOMPARE(fixture.install.currentPage(), QString("StpGetDestinationPage"));
    const QString home = fixture.path("home/Help");
    const TUlkFrame *frame = fixture.install.manager().currentPage()->frame();
    // The default destination is Help below HOME, which the fixture set to its own home directory.
    QCOMPARE(frame->findChild<QLabel *>("destIndicator")->text(), home);
    // The default destination is accepted, so Next is enabled without any choice.
    QCOMPARE(next.last().first().toBool(), true);

    // The wizard's Cancel, pressed while the first file is being copied.
    if (cancel) {
        // Queued, so the widget's cancel runs when the event loop next turns after the first
        // file's progress.
        connect(fixture.handler(), &TStpHandler::progressUpdate, &widget,
            [&widget] { QMetaObject::invokeMethod(&widget, "cancel", Qt::QueuedConnection); });
    }
    // The second Next starts the install and moves on to the list page.
    widget.next();
    QCOMPARE(fixture.install.currentPage(), QString("StpListPage"));
    // The copy runs while the event loop turns, so the check waits until the status has left
    // installing and unchecked.
    QTRY_VERIFY(fixture.handler()->status() != STP::eStatusInstalling
        && fixture.handler()->status() != STP::eStatusUnchecked);
    QTEST(fixture.handler()->status(), "status");
    // The cancelled row keeps only a.html, the file copied before the cancel.
    QTEST(QDir(home + "/guide").entryList(QDir::Files), "copied");
}

// The test needs a full QApplication because it builds and reads widgets such as QLabel.
ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_DocsHandler, QApplication)
#include "tst_docshandler.moc"
