/*
 * Runs the paypack tool as a separate process against a small tree that is built fresh for each
 * test, then checks its exit code, its stderr text and what it leaves on disk. init builds the
 * tree and a FIFO in a new temporary directory before every test function. pack runs the tool from
 * inside that tree, so relative paths resolve there, and runProgram collects each result into a
 * Run. A packed installer is checked three ways: its bytes are compared with the stub, it is run
 * so it reports the payload it finds, and it is opened and unpacked through TPayload.
 */
#include "filetree.h"
#include "tpayload.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Result of one child process. exitCode stays -1 and both texts stay empty when the process timed
// out or did not exit normally, so any comparison with an expected code then fails.
struct Run
{
    int exitCode = -1;
    QString output;
    QString errors;
};

} // namespace

class tst_PayPack : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void packsATreeOntoAProgram();
    void showsItsUsage();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void refusesTextsThatAreNotUtf8_data();
    void refusesTextsThatAreNotUtf8();
    void takesTextsAtTheirLimits();
    void warnsWithoutTheDescriptionWhereItIsReadFirst_data();
    void warnsWithoutTheDescriptionWhereItIsReadFirst();

private:
    Run pack(const QStringList &arguments) const;
    static Run runProgram(
        const QString &program, const QStringList &arguments, const QString &directory);
    QString tree() const
    {
        return m_dir->filePath(QStringLiteral("tree"));
    }

    // Replaced in init before each test function, so each test starts from a fresh directory and
    // the previous QTemporaryDir, with its contents, is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_PayPack::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(writeFile(tree() + QStringLiteral("/setup.xml"), "<setup/>"));
    // The modes 0640 here and 0600 below differ from the 100644 the other files unpack with, so
    // the unpacked modes show that permissions travel with the files.
    QVERIFY(writeFile(tree() + QStringLiteral("/README"), "read me", 0640));
    QVERIFY(writeFile(tree() + QStringLiteral("/empty.dat"), QByteArray()));
    QVERIFY(writeFile(tree() + QStringLiteral("/docs/guide.txt"), "guide"));
    QVERIFY(writeFile(tree() + QStringLiteral("/docs/html/index.htm"), "<html/>"));
    // The unpacked copy is later compared with a second randomBytes(300000) call, which relies on
    // that call giving the same bytes each time.
    QVERIFY(writeFile(tree() + QStringLiteral("/rpms/tool.rpm"), randomBytes(300000), 0600));
    // Lies outside the tree, so --custom-data must reach it through ../ from the working directory
    // pack uses.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("requirements.xml")), "<requirements/>"));
    // The refusal tests name this FIFO as source, stub and custom data file, and expect each to be
    // refused with a message.
    QVERIFY(mkfifo(QFile::encodeName(tree() + QStringLiteral("/pipe")).constData(), 0600) == 0);
}

// Run from the tree, as a user packing a directory would.
Run tst_PayPack::pack(const QStringList &arguments) const
{
    // Relative arguments such as ../out and ../requirements.xml therefore write to or read from
    // the temporary directory itself.
    return runProgram(QStringLiteral(PAYPACK_PATH), arguments, tree());
}

Run tst_PayPack::runProgram(
    const QString &program, const QStringList &arguments, const QString &directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(program, arguments);
    Run run;
    // Waits up to 60 seconds. A hang or crash returns the Run with its defaults, so the caller's
    // checks fail and the test does not stall.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

void tst_PayPack::packsATreeOntoAProgram()
{
    const QString installer = m_dir->filePath(QStringLiteral("out/installer"));
    QVERIFY(QDir().mkpath(QFileInfo(installer).path()));
    // Group html unpacks below its parent docs, and rpms is made with mode 700. The search path
    // ".:docs/html" finds index.htm in docs/html, guide.txt is found below its group's directory
    // docs, and the trailing comma gives empty.dat an empty group, which is accepted like default.
    const Run run = pack({ "--group", "docs,docs", "-g", "html,html,docs", "-g", "rpms,rpms,,700",
        "-s", ".:docs/html", "-f", "setup.xml,,default", "-f", "readme,README", "-f",
        "guide,guide.txt,docs", "-f", "index,index.htm,html", "-f", "tool.rpm,tool.rpm,rpms", "-f",
        "empty,empty.dat,", "--custom-data", "../requirements.xml", QStringLiteral(STUB_PATH),
        installer });
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(run.output, QString());
    // Only the installer is left in out, so no temporary file from the write survives a success.
    QCOMPARE(QDir(QFileInfo(installer).path()).entryList(QDir::Files), QStringList("installer"));

    const QByteArray program = readFile(QStringLiteral(STUB_PATH));
    const QByteArray packed = readFile(installer);
    // The packed file must exceed the stub by more than the random file alone.
    QVERIFY(packed.size() > program.size() + 300000);
    QVERIFY(QFileInfo(installer).isExecutable());
    QByteArray expected = program;
    // The stub carries this marker, followed by the digit 0, exactly once.
    const QByteArray pattern = QByteArray("__iNtErNaLoFfSeT:") + '0';
    QCOMPARE(program.count(pattern), 1);
    const QByteArray digits = QByteArray::number(packed.size() - 76);
    // Packing writes the decimal of the packed size less 76 over the bytes just after the 17-byte
    // "__iNtErNaLoFfSeT:", keeping the stub's length. For a packed size of 1000076, the seven
    // digits "1000000" replace seven bytes there.
    expected.replace(program.indexOf(pattern) + 17, digits.size(), digits);
    // Apart from that patch, the stub's bytes come through unchanged, and the payload follows
    // them.
    QCOMPARE(packed.left(program.size()), expected);

    // The packed program finds its payload, also through the patched
    // offset when bytes follow the trailer.
    const QString found = QStringLiteral("files 6, groups 4\n");
    QCOMPARE(runProgram(installer, {}, m_dir->path()).output, found);
    QFile grown(installer);
    QVERIFY(grown.open(QIODevice::Append));
    QCOMPARE(grown.write(QByteArray(1000, 'x')), qint64(1000));
    grown.close();
    QCOMPARE(runProgram(installer, {}, m_dir->path()).output, found);
    // Cut back to the packed size, so TPayload below reads the archive exactly as it was written.
    QVERIFY(QFile::resize(installer, packed.size()));

    // Opens the installer with the same marker text that the tool and the stub use.
    TPayload payload("pAyLodE");
    QVERIFY(payload.open(installer));
    QCOMPARE(payload.fileCount(), 6);
    QCOMPARE(payload.groupCount(), 4);
    // The custom data holds the bytes of requirements.xml as they are.
    QCOMPARE(payload.customData().toQString(), QStringLiteral("<requirements/>"));
    const QString destination = m_dir->filePath(QStringLiteral("dest"));
    QVERIFY(QDir().mkdir(destination));
    QVERIFY(payload.unpack(TStr::null, destination));
    // The expected values show each entry as its octal st_mode, followed for files by a colon and
    // the content. Directories carry 40755, except rpms, which gets the 700 asked for.
    QMap<QString, QString> unpacked = snapshot(destination);
    // The large file is taken out of the map first, so the remaining entries compare against the
    // short literal map below.
    QCOMPARE(unpacked.take(QStringLiteral("rpms/tool.rpm")),
        QStringLiteral("100600:") + QString::fromLatin1(randomBytes(300000)));
    const QMap<QString, QString> expectedTree {
        { "setup.xml", "100644:<setup/>" },
        { "README", "100640:read me" },
        { "empty.dat", "100644:" },
        { "docs", "40755" },
        { "docs/guide.txt", "100644:guide" },
        { "docs/html", "40755" },
        { "docs/html/index.htm", "100644:<html/>" },
        { "rpms", "40700" },
    };
    QCOMPARE(unpacked, expectedTree);
    // Removing what was unpacked leaves the destination empty again, directories included.
    QVERIFY(payload.removeUnpacked(TStr::null, TStr()));
    QVERIFY(snapshot(destination).isEmpty());
}

void tst_PayPack::showsItsUsage()
{
    const Run run = pack({ "--help" });
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.output.startsWith(QStringLiteral("Usage: paypack [options] STUB OUTPUT")));
    QVERIFY(run.output.contains(QStringLiteral("--custom-data FILE")));
}

void tst_PayPack::refusesBadRequests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString stub = QStringLiteral(STUB_PATH);
    // Relative to the tree that pack runs in, so a wrongly written output would appear in the
    // temporary directory, where refusesBadRequests looks for new entries.
    const QString out = QStringLiteral("../out");
    QTest::newRow("nothing") << QStringList() << 2 << "STUB and OUTPUT are needed";
    QTest::newRow("output missing") << QStringList { stub } << 2 << "STUB and OUTPUT are needed";
    QTest::newRow("extra argument")
        << QStringList { stub, out, "more" } << 2 << "unexpected argument \"more\"";
    QTest::newRow("unknown option")
        << QStringList { "--zip", stub, out } << 2 << "unknown option \"--zip\"";
    QTest::newRow("option without a value")
        << QStringList { stub, out, "-f" } << 2 << "option \"-f\" needs a value";
    // octalMode refuses "789" at its second digit, 8.
    QTest::newRow("mode not octal")
        << QStringList { "-g", "g,g,,789", stub, out } << 2 << "mode \"789\" is not an octal mode";
    // "a,b,c,d" has a fourth field beyond the three a file takes.
    QTest::newRow("too many fields") << QStringList { "-f", "a,b,c,d", stub, out } << 2
                                     << "file \"a,b,c,d\" has more than 3 fields";
    QTest::newRow("file without a name")
        << QStringList { "-f", ",README", stub, out } << 2 << "has no name";
    // Without -s, only the working directory is searched, reported as ./gone.
    QTest::newRow("missing source") << QStringList { "-f", "gone", stub, out } << 1
                                    << "Could not find payload file: gone (tried ./gone)\n";
    // The places are tried in search path order, then below the file's group directory docs.
    QTest::newRow("missing source, every place named")
        << QStringList { "-s", ".:docs/html", "-g", "docs,docs", "-f", "gone,gone.txt,docs", stub,
               out }
        << 1
        << "Could not find payload file: gone.txt (tried ./gone.txt, docs/html/gone.txt, "
           "docs/gone.txt)\n";
    QTest::newRow("file in an undeclared group") << QStringList { "-f", "a,README,NOGROUP", stub,
        out } << 2 << "file \"a\": group \"NOGROUP\" is not declared with -g";
    // Group names compare case-sensitively, so declaring Docs does not declare docs.
    QTest::newRow("group named in another case")
        << QStringList { "-g", "Docs,docs", "-f", "guide,guide.txt,docs", stub, out } << 2
        << "file \"guide\": group \"docs\" is not declared with -g";
    // Duplicates are refused by the library while adding, hence exit code 1 rather than 2.
    QTest::newRow("file given twice")
        << QStringList { "-f", "readme,README", "-f", "readme,setup.xml", stub, out } << 1
        << "file \"readme\" is given twice";
    QTest::newRow("group given twice")
        << QStringList { "-g", "a,a", "-g", "a,b", stub, out } << 1 << "group \"a\" is given twice";
    // An ordinary package file name is one byte too long for a name.
    QTest::newRow("name too long")
        << QStringList { "-f", "heronmark-app-7.0-1.noarch.rpm", stub, out } << 2
        << "file \"heronmark-app-7.0-1.noarch.rpm\" has a name of 30 bytes, more than the 29 a "
           "name takes; a long file name goes into PATH, under a short NAME: -f NAME,PATH\n";
    // Fifteen U+00E9 characters take 30 bytes in UTF-8, so the limit counts bytes, not characters.
    QTest::newRow("name too long in bytes")
        << QStringList { "-f", QString(15, QChar(0xE9)) + ",README", stub, out } << 2
        << QString(15, QChar(0xE9)) + "\" has a name of 30 bytes, more than the 29";
    QTest::newRow("path too long") << QStringList { "-f", "a," + QString(254, 'p'), stub, out } << 2
                                   << "file \"a\" has a path of 254 bytes, more than the 253 a "
                                      "path takes\n";
    QTest::newRow("group name too long") << QStringList { "-g", QString(30, 'g'), stub, out } << 2
                                         << "group \"" + QString(30, 'g')
            + "\" has a name of 30 bytes, more than the 29 a name "
              "takes\n";
    QTest::newRow("group directory too long") << QStringList { "-g", "g," + QString(254, 'd'), stub,
        out } << 2 << "group \"g\" has a directory of 254 bytes, more than the 253 a path takes\n";
    // A parent is a group name, so its limit is 29 bytes, not the 253 of a path.
    QTest::newRow("parent too long") << QStringList { "-g", "g,g," + QString(30, 'p'), stub,
        out } << 2 << "group \"g\" has a parent of 30 bytes, more than the 29 a name takes\n";
    // The installer would keep one of them, without a word.
    QTest::newRow("two files at one path")
        << QStringList { "-f", "a,README", "-f", "b,./README", stub, out } << 2
        << "paypack: files \"a\" and \"b\" both unpack to "
           "\"README\": the installer would keep only one\n";
    // The message keeps the command-line order of the two files.
    QTest::newRow("two files at one path, named in their order") << QStringList { "-f", "b,README",
        "-f", "a,./README", stub, out } << 2 << "files \"b\" and \"a\" both unpack to \"README\"";
    // The backslash in docs\guide.txt counts as a separator, so this default-group file meets
    // docs/guide.txt of group docs.
    QTest::newRow("two groups' files at one path") << QStringList {
        "-g", "docs,docs", "-f", "guide,guide.txt,docs", "-f", "copy,docs\\guide.txt", stub, out
    } << 2 << "files \"guide\" and \"copy\" both unpack to \"docs/guide.txt\"";
    // The installer's unpack page would stop at the file in the way.
    QTest::newRow("a file's path is another file's directory")
        << QStringList { "-f", "a,docs", "-f", "b,docs/guide.txt", stub, out } << 2
        << "paypack: files \"a\" and \"b\" unpack to \"docs\" and \"docs/guide.txt\": the "
           "installer cannot make \"docs\" both a file and a directory\n";
    // The same clash, with the two files given the other way round.
    QTest::newRow("a file's directory is another file's path")
        << QStringList { "-f", "a,docs/guide.txt", "-f", "b,docs", stub, out } << 2
        << "files \"a\" and \"b\" unpack to \"docs/guide.txt\" and \"docs\"";
    QTest::newRow("a file's path is another's directory, named in their order")
        << QStringList { "-f", "b,docs/guide.txt", "-f", "a,docs", stub, out } << 2
        << "files \"b\" and \"a\" unpack to \"docs/guide.txt\" and \"docs\"";
    // The directory comes from index's own PATH, html/index.htm, joined to its group's directory
    // docs, not from a group directory alone.
    QTest::newRow("a file's path is a directory further up") << QStringList {
        "-g", "docs,docs", "-f", "index,html/index.htm,docs", "-f", "html,docs/html", stub, out
    } << 2 << "files \"index\" and \"html\" unpack to \"docs/html/index.htm\" and \"docs/html\"";
    // A path climbing out with ../ is refused while packing, with exit code 1.
    QTest::newRow("path leaves the destination") << QStringList { "-f", "up,../requirements.xml",
        stub, out } << 1 << "Payload path leaves the destination";
    QTest::newRow("source is a fifo") << QStringList { "-f", "pipe", stub, out } << 1
                                      << "Could not open payload file for read :./pipe";
    QTest::newRow("stub is a fifo")
        << QStringList { "pipe", out } << 1 << "Could not open stub file for read";
    QTest::newRow("custom data file is a fifo") << QStringList { "-c", "pipe", stub,
        out } << 1 << "cannot read custom data file \"pipe\": not a regular file";
    QTest::newRow("missing custom data file") << QStringList { "-c", "gone.xml", stub, out } << 1
                                              << "cannot read custom data file \"gone.xml\"";
    QTest::newRow("missing stub") << QStringList { "no-such-stub", out } << 1
                                  << "Could not find stub file";
    // The write fails at its temporary file when OUTPUT's directory does not exist.
    QTest::newRow("output directory missing") << QStringList { stub, "../none/out" } << 1
                                              << "Could not open temp file for write: ../none/out.";
}

void tst_PayPack::refusesBadRequests()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // Hidden entries are listed too, so the final comparison shows that a refusal leaves neither
    // output nor temporary file behind.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden);
    const Run run = pack(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    // Named once, with no complaint about something else after it.
    QString report = run.errors;
    // main prints this hint only after an argument error. It is removed first, so exactly one line
    // must remain either way.
    report.remove(QStringLiteral("Try \"paypack --help\".\n"));
    QVERIFY2(report.count(QLatin1Char('\n')) == 1, qPrintable(run.errors));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

void tst_PayPack::refusesTextsThatAreNotUtf8_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    // printf makes the byte 0xFF, which no UTF-8 text holds.
    QTest::newRow("file name") << "-f" << "n\\377m,README" << "file \"n\uFFFDm\"";
    // Only the file or group name appears in the message, even when the bad byte is in the path or
    // directory.
    QTest::newRow("file path") << "-f" << "readme,R\\377" << "file \"readme\"";
    QTest::newRow("group directory") << "-g" << "docs,d\\377" << "group \"docs\"";
}

// Arguments the toolkit cannot hand over as they are: a shell makes them.
void tst_PayPack::refusesTextsThatAreNotUtf8()
{
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, message);

    // $0 becomes the paypack path and $1 the stub, both passed after the script. exec makes the
    // tool's exit code the shell's own. For the first row, the tool receives -f n<0xFF>m,README
    // STUB ../out.
    const QString script = QStringLiteral("exec \"$0\" %1 \"$(printf '%2')\" \"$1\" ../out")
                               .arg(option, value);
    const Run run = runProgram(QStringLiteral("/bin/sh"),
        { "-c", script, QStringLiteral(PAYPACK_PATH), QStringLiteral(STUB_PATH) }, tree());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(message + QStringLiteral(" is not UTF-8")), qPrintable(run.errors));
    // No output file appears in the temporary directory.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("out"))));
}

// Every text at the longest the archive takes.
void tst_PayPack::takesTextsAtTheirLimits()
{
    // Each text is exactly at its limit: 29 bytes for the file, group and parent names, and 253
    // for the file path and the group directory.
    const QString name(29, 'n'), path(253, 'p'), group(29, 'g'), parent(29, 'a');
    // Created at the 253-byte path, so the default search path "." finds it.
    QVERIFY(writeFile(tree() + "/" + path, "at the limit"));
    const QString installer = m_dir->filePath(QStringLiteral("installer"));
    const Run run = pack({ "-g", parent, "-g", group + "," + QString(253, 'd') + "," + parent, "-f",
        name + "," + path + "," + group, "-g", "config", "-f", "setup.xml,setup.xml,config",
        QStringLiteral(STUB_PATH), installer });
    // No error text at all, so no warning either, because setup.xml lies in group config, which
    // has no directory of its own.
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);
    // Three groups: the two long ones and config. No file uses default, so it is not added.
    QCOMPARE(
        runProgram(installer, {}, m_dir->path()).output, QStringLiteral("files 2, groups 3\n"));
}

void tst_PayPack::warnsWithoutTheDescriptionWhereItIsReadFirst_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("warned");

    QTest::newRow("in config") << QStringList { "-g", "config", "-f", "setup.xml,setup.xml,config" }
                               << false;
    // ./setup.xml names the same place as setup.xml, so the check compares paths after that
    // cleanup.
    QTest::newRow("in config, as an unpack reads the path")
        << QStringList { "-g", "config", "-f", "description,./setup.xml,config" } << false;
    // With its own directory cfg, config puts the file at cfg/setup.xml.
    QTest::newRow("in config's own directory")
        << QStringList { "-g", "config,cfg", "-f", "setup.xml,setup.xml,config" } << true;
    // The right path in the wrong group still warns.
    QTest::newRow("in the default group") << QStringList { "-f", "setup.xml" } << true;
    QTest::newRow("none") << QStringList { "-f", "readme,README" } << true;
}

// The payload may be meant for another program, so it is packed all the same.
void tst_PayPack::warnsWithoutTheDescriptionWhereItIsReadFirst()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, warned);

    const QString installer = m_dir->filePath(QStringLiteral("installer"));
    // arguments is the local copy QFETCH made, so appending the stub and the output changes no
    // data row.
    const Run run = pack(arguments << QStringLiteral(STUB_PATH) << installer);
    QCOMPARE(run.exitCode, 0);
    const QString warning = QStringLiteral(
        "paypack: warning: no file of group \"config\" unpacks to \"setup.xml\": the installer "
        "then shows no licence, and stops on its unpack page unless a file of another group "
        "unpacks there\n");
    QCOMPARE(run.errors, warned ? warning : QString());
    // The installer packed despite the warning still runs and opens its payload.
    QCOMPARE(runProgram(installer, {}, m_dir->path()).exitCode, 0);
}

QTEST_GUILESS_MAIN(tst_PayPack)
#include "tst_paypack.moc"
