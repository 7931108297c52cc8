/*
 * Checks the ulkfiletrust walks that open a directory or file by path and refuse entries other
 * users could change. Each row builds a TrustTree, applies one change to it and calls the function
 * under test. It then compares the descriptor, the path reached with links resolved, any missing
 * trailing names and the fault text. Rows that hand entries to another user need root, and the
 * trusted-open rules are checked as root only.
 */
#include "rootonly.h"
#include "ulkfiletrust.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uid of the "nobody" account, or 65534 when there is none. The expected messages in
// refusalNamesTheRunningUser_data name uid 65534 and match only when this returns that value.
uid_t otherUser()
{
    const struct passwd *entry = getpwnam("nobody");
    return entry ? entry->pw_uid : 65534;
}

// A tree below a private directory: a/b, a/c, a/file, \uFEFFz/b, and the
// links l -> a, deep -> a/b, z -> \uFEFFz, a/c/up -> ../b and
// a/filelink -> file. One change of a row's own makes it another user's, or
// adds to it.
class TrustTree
{
public:
    // Relative link targets (l, z, a/c/up, a/filelink) resolve against the link's own directory,
    // while deep holds an absolute target.
    TrustTree()
    {
        QDir base(root());
        base.mkpath(QStringLiteral("a/b"));
        base.mkpath(QStringLiteral("a/c"));
        QFile file(base.filePath(QStringLiteral("a/file")));
        file.open(QIODevice::WriteOnly);
        QFile::link(QStringLiteral("a"), base.filePath(QStringLiteral("l")));
        QFile::link(base.filePath(QStringLiteral("a/b")), base.filePath(QStringLiteral("deep")));
        base.mkpath(QStringLiteral("\uFEFFz/b"));
        QFile::link(QStringLiteral("\uFEFFz"), base.filePath(QStringLiteral("z")));
        QFile::link(QStringLiteral("../b"), base.filePath(QStringLiteral("a/c/up")));
        QFile::link(QStringLiteral("file"), base.filePath(QStringLiteral("a/filelink")));
    }

    // Canonical, with links resolved, so it can be compared with the resolved paths the walks
    // report.
    QString root() const
    {
        return QDir(m_dir.path()).canonicalPath();
    }

    QString path(const QString &name) const
    {
        // An empty name stands for the root itself.
        return name.isEmpty() ? root() : root() + QLatin1Char('/') + name;
    }

    // A change is "links N"; "give NAME", which hands the entry itself to otherUser through lchown
    // without following a link; "hardlink NAME", which adds the second name NAME2; or an octal
    // mode such as "1777 a", applied with chmod. An empty change does nothing and succeeds.
    bool apply(const QString &change) const
    {
        if (change.isEmpty())
            return true;
        const QStringList words = change.split(QLatin1Char(' '));
        if (words.at(0) == QLatin1String("links"))
            return linkChain(words.at(1).toInt());
        const QByteArray target = QFile::encodeName(path(words.at(1)));
        if (words.at(0) == QLatin1String("give"))
            return lchown(target.constData(), otherUser(), otherUser()) == 0;
        if (words.at(0) == QLatin1String("hardlink"))
            return link(target.constData(), QByteArray(target + "2").constData()) == 0;
        return chmod(target.constData(), words.at(0).toUInt(nullptr, 8)) == 0;
    }

private:
    // c0 -> c1 -> ... -> a: that many links from c0 to a.
    bool linkChain(int count) const
    {
        // Worked count 2: c0 links to c1 and c1 to a, so a path through c0 follows two links.
        for (int i = 0; i < count; ++i) {
            // Targets are relative names, so each link resolves within the root.
            const QString next = i + 1 < count ? QStringLiteral("c%1").arg(i + 1) : "a";
            if (!QFile::link(next, path(QStringLiteral("c%1").arg(i))))
                return false;
        }
        return true;
    }

    // Removed with its contents when the tree goes out of scope at the end of each test function.
    QTemporaryDir m_dir;
};

// One of the rule's opens of the row's path, after the row's change: the
// path as checked, or the start of the fault.
void checkTrustedOpen(int (*open)(const QString &, QString &, QString *))
{
    QFETCH(QString, change);
    QFETCH(QString, path);
    QFETCH(QString, checked);
    QFETCH(QString, fault);

    const TrustTree tree;
    QVERIFY(tree.apply(change));
    QString reason;
    QString checkedPath;
    const TUlkFileDescriptor opened(open(tree.path(path), reason, &checkedPath));

    // An empty fault means the open must succeed with a null reason, not merely an empty one.
    if (fault.isEmpty()) {
        QVERIFY2(reason.isNull(), qPrintable(reason));
        QVERIFY(opened.isValid());
        QCOMPARE(checkedPath, tree.path(checked));
    } else {
        QVERIFY(!opened.isValid());
        QVERIFY2(reason.contains(fault), qPrintable(reason));
    }
}

} // namespace

class tst_FileTrust : public QObject
{
    Q_OBJECT

private slots:
    void directoryPath_data();
    void directoryPath();
    void trustedDirectory_data();
    void closedDirectoryPath_data();
    void closedDirectoryPath();
    void trustedDirectory();
    void trustedFile_data();
    void trustedFile();
    void refusalNamesTheRunningUser_data();
    void refusalNamesTheRunningUser();
};

void tst_FileTrust::directoryPath_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("allowMissing");
    // Where the walk ends, what it found missing, and the start of the fault.
    QTest::addColumn<QString>("reached");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QString>("fault");

    const QStringList none;
    QTest::newRow("plain") << ""
                           << "a/b" << false << "a/b" << none << "";
    QTest::newRow("root's link") << ""
                                 << "l/b" << false << "a/b" << none << "";
    QTest::newRow("absolute link, then up") << ""
                                            << "deep/../c" << false << "a/c" << none << "";
    QTest::newRow("link to a name beginning with U+FEFF")
        << ""
        << "z/b" << false << QStringLiteral("\uFEFFz/b") << none << "";
    QTest::newRow("relative link upwards") << ""
                                           << "a/c/up" << false << "a/b" << none << "";
    // links 40 makes c0 a chain of 40 links to a, which must resolve. links 41 must fail with a
    // fault that does not begin with "the ", so it is not counted as control by others.
    QTest::newRow("as many links as the system follows") << "links 40"
                                                         << "c0/b" << false << "a/b" << none << "";
    QTest::newRow("one link more") << "links 41"
                                   << "c0/b" << false << "" << none << "too many links";
    // A sticky directory writable by all passes this walk. Write permission for the group or
    // others without the sticky bit is refused, and so is another owner.
    QTest::newRow("sticky directory") << "1777 a"
                                      << "a/b" << false << "a/b" << none << "";
    QTest::newRow("another user's link") << "give l"
                                         << "l/b" << false << "" << none << "the link";
    QTest::newRow("another user's directory") << "give a"
                                              << "a/b" << false << "" << none << "the directory";
    QTest::newRow("writable by others") << "0777 a"
                                        << "a/b" << false << "" << none << "the directory";
    QTest::newRow("writable by group") << "0775 a/b"
                                       << "l/b" << false << "" << none << "the directory";
    // With allowMissing the walk stops at the last existing directory, a reached through l, and
    // lists the names still to be made, in order.
    QTest::newRow("missing allowed")
        << ""
        << "l/new/deeper" << true << "a" << QStringList { "new", "deeper" } << "";
    // Without allowMissing a missing name gives no descriptor and a null fault, which tells it
    // apart from a refusal.
    QTest::newRow("missing") << ""
                             << "a/new" << false << "" << none << "";
    // A ".." after a missing name cannot be resolved, so even with allowMissing the walk fails and
    // the fault names a/new.
    QTest::newRow("missing, then up") << ""
                                      << "a/new/../b" << true << "" << none << "a/new";
    QTest::newRow("file on the way") << ""
                                     << "a/file/x" << true << "" << none << "";
}

void tst_FileTrust::directoryPath()
{
    ULK_REQUIRE_ROOT("only root can give a directory to another user");
    QFETCH(QString, change);
    QFETCH(QString, path);
    QFETCH(bool, allowMissing);
    QFETCH(QString, reached);
    QFETCH(QStringList, missing);
    QFETCH(QString, fault);

    const TrustTree tree;
    QVERIFY(tree.apply(change));
    const SUlkDirectoryPath answer = ulkOpenDirectoryPath(tree.path(path), allowMissing);

    QCOMPARE(answer.missing, missing);
    // Told apart from a path that is not there or cannot be opened.
    QCOMPARE(answer.controlledByOthers, fault.startsWith(QLatin1String("the ")));
    // When a directory is reached, the inode comparison ties the returned descriptor to the
    // reported path.
    if (!reached.isEmpty()) {
        QVERIFY2(answer.fault.isNull(), qPrintable(answer.fault));
        QVERIFY(answer.directory.isValid());
        QCOMPARE(answer.path, tree.path(reached));
        struct stat opened, named;
        QCOMPARE(fstat(answer.directory.get(), &opened), 0);
        QCOMPARE(stat(QFile::encodeName(tree.path(reached)).constData(), &named), 0);
        QCOMPARE(opened.st_ino, named.st_ino);
        return;
    }
    QVERIFY(!answer.directory.isValid());
    // Rows whose path passes through the regular file a/file expect the "is not a directory"
    // fault, whatever the fault column holds.
    if (path.contains(QLatin1String("file")))
        QVERIFY(answer.fault.contains(QLatin1String("is not a directory")));
    else if (fault.isEmpty())
        QVERIFY2(answer.fault.isNull(), qPrintable(answer.fault));
    else
        QVERIFY2(answer.fault.contains(fault), qPrintable(answer.fault));
}

void tst_FileTrust::trustedDirectory_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("fault");

    QTest::newRow("plain") << ""
                           << "a/b"
                           << "a/b"
                           << "";
    QTest::newRow("through a link") << ""
                                    << "l/b"
                                    << "a/b"
                                    << "";
    // The final name may not itself be a symbolic link, though links earlier on the path are
    // followed.
    QTest::newRow("a link itself") << ""
                                   << "l"
                                   << ""
                                   << "is a symbolic link";
    QTest::newRow("another user's") << "give a/b"
                                    << "a/b"
                                    << ""
                                    << "owned by uid";
    // Mode 0777 makes a writable by its group as well as by others, and the expected fault text
    // names the group.
    QTest::newRow("above, writable by others") << "0777 a"
                                               << "l/b"
                                               << ""
                                               << "writable by group";
}

// Where nothing may appear but by root's hand, a sticky directory will not
// do, though it passes the walk.
void tst_FileTrust::closedDirectoryPath_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reached");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QString>("fault");

    QTest::newRow("root's directory") << ""
                                      << "a/b"
                                      << "a/b" << QStringList() << "";
    // Only the directory where the walk ends must be closed; a sticky directory above it is
    // accepted.
    QTest::newRow("below a sticky one") << "1777 a"
                                        << "a/b"
                                        << "a/b" << QStringList() << "";
    // Sticky, and writable by all, by the group alone, or by others alone.
    for (const char *mode : { "1777", "1770", "1775", "1757" })
        QTest::newRow(qPrintable(QStringLiteral("sticky, %1").arg(QLatin1String(mode))))
            << QStringLiteral("%1 a/b").arg(QLatin1String(mode)) << "a/b"
            << "" << QStringList() << "others can add files to the directory";
    // With names missing, the walk ends at a, which must be closed because the missing names would
    // be made there; the sticky a in the next row fails for that reason.
    QTest::newRow("missing below root's") << ""
                                          << "a/new/x"
                                          << "a" << QStringList { "new", "x" } << "";
    QTest::newRow("missing below a sticky one")
        << "1777 a"
        << "a/new"
        << "" << QStringList { "new" } << "others can add files to the directory";
    QTest::newRow("another user's") << "give a"
                                    << "a/b"
                                    << "" << QStringList() << "the directory";
}

void tst_FileTrust::closedDirectoryPath()
{
    ULK_REQUIRE_ROOT("only root can give a directory to another user");
    QFETCH(QString, change);
    QFETCH(QString, path);
    QFETCH(QString, reached);
    QFETCH(QStringList, missing);
    QFETCH(QString, fault);

    const TrustTree tree;
    QVERIFY(tree.apply(change));
    // allowMissing is true for every row, so missing rows report their missing names instead of
    // failing.
    const SUlkDirectoryPath answer = ulkOpenClosedDirectoryPath(tree.path(path), true);

    // Every refusal in these rows counts as control by others, and the fault must begin with the
    // expected text.
    QCOMPARE(answer.directory.isValid(), fault.isEmpty());
    QCOMPARE(answer.controlledByOthers, !fault.isEmpty());
    QVERIFY2(fault.isEmpty() ? answer.fault.isNull() : answer.fault.startsWith(fault),
        qPrintable(answer.fault));
    QCOMPARE(answer.missing, missing);
    if (!reached.isEmpty())
        QCOMPARE(answer.path, tree.path(reached));
}

void tst_FileTrust::trustedDirectory()
{
    ULK_REQUIRE_ROOT("the rule applies to root only");
    // checkTrustedOpen reads the current row of trustedDirectory_data and passes it this open
    // function.
    checkTrustedOpen(ulkOpenTrustedDirectory);
}

void tst_FileTrust::trustedFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("fault");

    // A file reached through l is reported as a/file. In the hardlink row, the extra name a/file2
    // gives a link count of 2, which alone gets the file refused.
    QTest::newRow("plain") << ""
                           << "a/file"
                           << "a/file"
                           << "";
    QTest::newRow("through a link to its directory") << ""
                                                     << "l/file"
                                                     << "a/file"
                                                     << "";
    // Root's own file and link, in root's own directory.
    QTest::newRow("with a second name") << "hardlink a/file"
                                        << "a/file"
                                        << ""
                                        << "has 2 links";
    QTest::newRow("a link itself") << ""
                                   << "a/filelink"
                                   << ""
                                   << "is a symbolic link";
    QTest::newRow("another user's") << "give a/file"
                                    << "a/file"
                                    << ""
                                    << "owned by uid";
}

void tst_FileTrust::trustedFile()
{
    ULK_REQUIRE_ROOT("the rule applies to root only");
    checkTrustedOpen(ulkOpenTrustedFile);
}

void tst_FileTrust::refusalNamesTheRunningUser_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fault");

    // {a} and {l} are replaced with the tree's full paths before comparing, so the whole message
    // must match exactly.
    QTest::newRow("another user's directory")
        << "give a"
        << "a/b"
        << "the directory {a} is owned by uid 65534, not by root or the running user";
    QTest::newRow("another user's link")
        << "give l"
        << "l/b"
        << "the link {l} is owned by uid 65534, not by root or the running user";
}

// Not running as root, the running user's own entries pass as well, and the
// refusal says so.
void tst_FileTrust::refusalNamesTheRunningUser()
{
    ULK_REQUIRE_ROOT("only root can take on another user's identity and come back");
    QFETCH(QString, change);
    QFETCH(QString, path);
    QFETCH(QString, fault);

    const TrustTree tree;
    QVERIFY(tree.apply(change));
    // QTemporaryDir makes its directory with owner-only permissions; 0755 lets the effective uid
    // 12345 search the root to reach the rows' entries.
    QCOMPARE(chmod(QFile::encodeName(tree.root()).constData(), 0755), 0);
    SUlkDirectoryPath answer;
    {
        // Neither root nor the owner of the row's entry.
        QCOMPARE(seteuid(12345), 0);
        // The guard switches the effective uid back to 0 as the block ends, so the checks below
        // and later tests run as root again.
        const auto back = qScopeGuard([] { QCOMPARE(seteuid(0), 0); });
        answer = ulkOpenDirectoryPath(tree.path(path));
    }

    QVERIFY(!answer.directory.isValid());
    QCOMPARE(
        answer.fault, QString(fault).replace("{a}", tree.path("a")).replace("{l}", tree.path("l")));
}

QTEST_GUILESS_MAIN(tst_FileTrust)
#include "tst_filetrust.moc"
