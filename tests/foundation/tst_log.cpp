/*
 * Tests TUlkLog, which writes time-stamped debug and error lines to a file. Lines are written only
 * while a file is open. Opening under a new name truncates the file, reopening under the same name
 * keeps its lines, and an append flag keeps the old content. The tests check how control and
 * invisible characters are escaped so that one message cannot forge another line. They also check
 * that symbolic links, non-regular files and, when run as root, files or directories another user
 * could control are refused. init gives each test a fresh temporary directory.
 */
#include "rootonly.h"
#include "ulklog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class tst_Log : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void lineFormat_data();
    void lineFormat();
    void dropsLinesWhileClosed();
    void reopenSameNameKeepsLines();
    void otherNameTruncates();
    void appendKeepsContent();
    void symbolicLinkIsNotFollowed();
    void refusesNonRegularFile();
    void refusesPlantedFileAsRoot_data();
    void refusesPlantedFileAsRoot();
    void refusesPlantedDirectoryAsRoot_data();
    void refusesPlantedDirectoryAsRoot();
    void newFileIsPrivate();

private:
    QString path(const QString &name) const
    {
        return m_dir->filePath(name);
    }
    static QByteArray read(const QString &fileName);
    static void write(const QString &fileName, const QByteArray &data);

    std::unique_ptr<QTemporaryDir> m_dir;
};

QByteArray tst_Log::read(const QString &fileName)
{
    QFile file(fileName);
    // A missing or unreadable file reads as an empty array, so checks on content treat it as
    // empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_Log::write(const QString &fileName, const QByteArray &data)
{
    QFile file(fileName);
    // QVERIFY only returns from this helper, but a failure is still recorded against the running
    // test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

void tst_Log::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Log::lineFormat_data()
{
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expectedTail");

    // The expected tail is everything after the 23-character time stamp: " : ", then "ERROR " for
    // errors, then the escaped text and a line feed.
    QTest::newRow("debug") << false << "hello"
                           << " : hello\n";
    QTest::newRow("error") << true << "disk full"
                           << " : ERROR disk full\n";
    // Another user's name with a line break must not forge a line of its own.
    QTest::newRow("line feed inside") << false << "plugin\n2024-01-01 00:00:00:000 : forged"
                                      << " : plugin\\n2024-01-01 00:00:00:000 : forged\n";
    QTest::newRow("carriage return, tab") << true << "a\rb\tc"
                                          << " : ERROR a\\rb\\tc\n";
    // The length 8 keeps the embedded NUL and the "c" after it; control characters become
    // lowercase "\x" with two hex digits.
    QTest::newRow("terminal escape, NUL")
        << false << QString::fromLatin1("a\x1b[2Jb\0c", 8) << " : a\\x1b[2Jb\\x00c\n";
    QTest::newRow("C1 next line, line separator")
        << false << QString::fromUtf8("a\u0085b\u2028c") << " : a\\x85b\\u2028c\n";
    // Escaped itself, a backslash cannot pass for the start of an escape.
    QTest::newRow("backslash doubled") << false << "a\\nb\\"
                                       << " : a\\\\nb\\\\\n";
    QTest::newRow("bidirectional override and isolate")
        << false << QString::fromUtf8("a\u202Eb\u2066c\u2069") << " : a\\u202eb\\u2066c\\u2069\n";
    QTest::newRow("zero-width characters")
        << false << QString::fromUtf8("a\u200Bb\u200Dc\uFEFF") << " : a\\u200bb\\u200dc\\ufeff\n";
    // A character beyond the basic plane takes the eight-digit "\U" form.
    QTest::newRow("format character beyond the basic plane")
        << false << QString::fromUtf8("a\U000E0041b") << " : a\\U000e0041b\n";
    // "%1" and "%2" come out unchanged, so the text does not go through argument substitution.
    QTest::newRow("per cent") << false << "100%1 %2"
                              << " : 100%1 %2\n";
    // Printable non-ASCII text is written unescaped as UTF-8.
    QTest::newRow("non-ASCII") << false << QString::fromUtf8("日本語")
                               << QString::fromUtf8(" : 日本語\n");
}

void tst_Log::lineFormat()
{
    QFETCH(bool, isError);
    QFETCH(QString, text);
    QFETCH(QString, expectedTail);

    TUlkLog log(path("log.txt"));
    QVERIFY(log.isOpen());
    isError ? log.error(text) : log.debug(text);

    // Flushed at once: readable before the log is closed.
    const QString line = QString::fromUtf8(read(path("log.txt")));
    // "yyyy-MM-dd hh:mm:ss:zzz" is 10 + 1 + 12 = 23 characters, with a colon before the
    // milliseconds, which is why the tail starts at 23.
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}$"));
    QVERIFY2(stamp.match(line.left(23)).hasMatch(), qPrintable(line));
    QCOMPARE(line.mid(23), expectedTail);
}

void tst_Log::dropsLinesWhileClosed()
{
    TUlkLog log;
    log.debug("lost");
    QVERIFY(!log.isOpen());

    // open with a name opens that file, and open with a null string closes the log.
    log.open(path("a.txt"));
    log.debug("kept");
    log.open(QString());
    QVERIFY(!log.isOpen());
    log.debug("lost too");
    QVERIFY(read(path("a.txt")).endsWith(" : kept\n"));
    QVERIFY(!QFile::exists(path("b.txt")));
}

void tst_Log::reopenSameNameKeepsLines()
{
    TUlkLog log(path("a.txt"));
    log.debug("one");
    // Reopening the same name does not truncate, so "one" survives.
    log.open(path("a.txt"));
    log.debug("two");
    const QByteArray content = read(path("a.txt"));
    QVERIFY(content.contains(" : one\n"));
    QVERIFY(content.contains(" : two\n"));
}

void tst_Log::otherNameTruncates()
{
    // Longer than what is written: without the truncation its tail would stay.
    write(path("b.txt"), QByteArray("old content\n").repeated(20));
    TUlkLog log(path("a.txt"));
    log.debug("first");
    log.open(path("b.txt"));
    log.debug("second");
    QVERIFY(read(path("a.txt")).endsWith(" : first\n"));
    const QByteArray content = read(path("b.txt"));
    // b.txt holds only the new line, and a.txt keeps its own line after the switch.
    QCOMPARE(content.count('\n'), 1);
    QVERIFY(content.endsWith(" : second\n"));
}

void tst_Log::appendKeepsContent()
{
    write(path("a.txt"), "old content\n");
    // The second argument true appends to the existing file.
    TUlkLog log(path("a.txt"), true);
    log.debug("new");
    const QByteArray content = read(path("a.txt"));
    QVERIFY(content.startsWith("old content\n"));
    QVERIFY(content.endsWith(" : new\n"));
}

void tst_Log::symbolicLinkIsNotFollowed()
{
    write(path("target.txt"), "precious\n");
    // QFile::link makes symbolic links: log.txt points to a real file and dangling.txt to a file
    // that does not exist.
    QVERIFY(QFile::link(path("target.txt"), path("log.txt")));
    QVERIFY(QFile::link(path("missing.txt"), path("dangling.txt")));

    TUlkLog log(path("log.txt"));
    QVERIFY(!log.isOpen());
    log.debug("must not land");
    QCOMPARE(read(path("target.txt")), QByteArray("precious\n"));

    log.open(path("dangling.txt"));
    QVERIFY(!log.isOpen());
    // Opening the dangling link must not create its target either.
    QVERIFY(!QFile::exists(path("missing.txt")));
}

// A FIFO without a reader must neither block the start nor take the log.
void tst_Log::refusesNonRegularFile()
{
    // A directory and a path under a missing directory are refused as well.
    TUlkLog log(m_dir->path());
    QVERIFY(!log.isOpen());
    TUlkLog below(path("missing/log.txt"));
    QVERIFY(!below.isOpen());
    // The FIFO is made with mode 0600, and nothing ever opens it for reading.
    QCOMPARE(mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    TUlkLog pipe(path("pipe"));
    QVERIFY(!pipe.isOpen());
}

void tst_Log::refusesPlantedFileAsRoot_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("second hard link") << true;
    QTest::newRow("owned by another user") << false;
}

void tst_Log::refusesPlantedFileAsRoot()
{
    QFETCH(bool, hardLink);
    ULK_REQUIRE_ROOT("only root refuses such files");
    write(path("victim.txt"), "precious\n");
    const QByteArray log = QFile::encodeName(path("log.txt"));
    // A hard link gives the file a link count of 2; otherwise the file has a single link but
    // belongs to uid and gid 65534 instead of root.
    if (hardLink)
        QCOMPARE(link(QFile::encodeName(path("victim.txt")).constData(), log.constData()), 0);
    else
        QVERIFY(QFile::rename(path("victim.txt"), path("log.txt"))
            && chown(log.constData(), 65534, 65534) == 0);

    // Both the truncating and the appending open are refused, and the later debug call writes
    // nothing.
    for (const bool append : { false, true }) {
        TUlkLog planted(path("log.txt"), append);
        QVERIFY(!planted.isOpen());
        planted.debug("must not land");
    }
    QCOMPARE(read(path("log.txt")), QByteArray("precious\n"));
}

void tst_Log::refusesPlantedDirectoryAsRoot_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("opens");

    QTest::newRow("another user's link") << "link nobody" << false;
    QTest::newRow("another user's directory") << "directory nobody" << false;
    QTest::newRow("directory writable by others") << "directory 0777" << false;
    QTest::newRow("sticky directory writable by others") << "directory 1777" << true;
    QTest::newRow("root's own link") << "link root" << true;
}

// The log's directory part leads to root's directory "victim" through
// "shared/logs": a link or directory there that another user controls
// could be changed to lead anywhere.
void tst_Log::refusesPlantedDirectoryAsRoot()
{
    QFETCH(QString, way);
    QFETCH(bool, opens);
    ULK_REQUIRE_ROOT("only root refuses such paths");
    // The first word picks link or directory, and the second is either the owner or an octal mode.
    const QStringList words = way.split(' ');
    QVERIFY(QDir().mkpath(path("victim")));
    write(path("victim/run.log"), "precious\n");
    QVERIFY(QDir().mkpath(path("shared")));
    const QByteArray logs = QFile::encodeName(path("shared/logs"));
    // lchown changes the owner of the link itself, not of the victim directory it points to.
    if (words[0] == "link") {
        QVERIFY(QFile::link(path("victim"), path("shared/logs")));
        if (words[1] == "nobody")
            QCOMPARE(lchown(logs.constData(), 65534, 65534), 0);
    } else {
        // Here victim is moved to shared/logs, so the path leads to it through a real directory.
        QVERIFY(QDir().rename(path("victim"), path("shared/logs")));
        if (words[1] == "nobody")
            QCOMPARE(chown(logs.constData(), 65534, 65534), 0);
        else
            QCOMPARE(chmod(logs.constData(), words[1].toUInt(nullptr, 8)), 0);
    }

    TUlkLog log(path("shared/logs/run.log"));
    // Only the sticky world-writable directory and root's own link are accepted.
    QCOMPARE(log.isOpen(), opens);
    log.debug("written");
    const QByteArray content = read(path("shared/logs/run.log"));
    if (opens)
        QVERIFY(content.endsWith(" : written\n"));
    else
        QCOMPARE(content, QByteArray("precious\n"));
}

void tst_Log::newFileIsPrivate()
{
    TUlkLog log(path("log.txt"));
    QVERIFY(log.isOpen());
    // The mask 0x0077 covers the group and other bits of QFileDevice::Permissions, so a new log
    // file must grant nothing to them.
    QCOMPARE(QFile::permissions(path("log.txt")) & 0x0077, QFileDevice::Permissions());
}

QTEST_GUILESS_MAIN(tst_Log)
#include "tst_log.moc"
