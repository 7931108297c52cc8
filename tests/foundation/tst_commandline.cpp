/*
 * Checks how TUlkCommandLine sorts its arguments. Plain arguments join one list shared by every
 * instance and are read through the static argumentCount and argument, so each test notes the
 * count before it builds an instance and reads from that point on. A -p option instead sets a
 * global string for this run only, named by the text before its '=', and logs it. The LogCapture
 * made in init and closed in cleanup lets arguments compare a row's whole log.
 */
#include "logcapture.h"
#include "privatesettings.h"
#include "ulkcommandline.h"
#include "ulkglobal.h"
#include "ulksettings.h"

class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void arguments_data();
    void arguments();
    void argumentVectorSkipsProgramName();
    void argumentVectorKeepsLeadingZeroWidthSpace();
    void argumentOutOfRangeIsNull();

private:
    // Made fresh for each test so the log holds only that test's lines; a LogCapture cannot be
    // copied.
    std::unique_ptr<LogCapture> m_log;
};

void tst_CommandLine::init()
{
    m_log = std::make_unique<LogCapture>();
    QVERIFY(m_log->isOpen());
}

void tst_CommandLine::cleanup()
{
    m_log.reset();
}

void tst_CommandLine::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("plain");
    // Each "name=value" set for this run, in order; each is logged once.
    QTest::addColumn<QStringList>("parameters");

    const QStringList none;
    // The -p argument is consumed entirely, and the plain arguments around it keep their order.
    QTest::newRow("p option among plain arguments") << QStringList { "a", "-plog=/x",
        "b" } << QStringList { "a", "b" } << QStringList { "log=/x" };
    QTest::newRow("p then parameter")
        << QStringList { "-p", "SETUP=/tmp/s.xml" } << none << QStringList { "SETUP=/tmp/s.xml" };
    QTest::newRow("p then dashed name")
        << QStringList { "-p", "-x=1" } << none << QStringList { "-x=1" };
    QTest::newRow("locale and log") << QStringList { "-p", "LANG=ja_JP", "-plog=/path/setup.log" }
                                    << none << QStringList { "LANG=ja_JP", "log=/path/setup.log" };
    // Other options are dropped, not kept as plain arguments.
    QTest::newRow("other options") << QStringList { "-v", "-q" } << none << none;
    QTest::newRow("no equals sign") << QStringList { "-pfoo" } << none << none;
    QTest::newRow("no name") << QStringList { "-p=5" } << none << none;
    // Only the first '=' divides, so the value keeps the rest: 'a=b=c' sets a to 'b=c'.
    QTest::newRow("value holds equals sign")
        << QStringList { "-pa=b=c" } << none << QStringList { "a=b=c" };
    // A p inside a cluster takes the rest of the cluster as its text; a p at a cluster's end takes
    // the next argument.
    QTest::newRow("p inside a cluster")
        << QStringList { "-xplog=/l" } << none << QStringList { "log=/l" };
    QTest::newRow("cluster ending in p")
        << QStringList { "-vp", "brand=x" } << none << QStringList { "brand=x" };
    QTest::newRow("trailing p") << QStringList { "-p" } << none << none;
    // The word after -p is used up even when it sets nothing.
    QTest::newRow("p then word") << QStringList { "-p", "foo" } << none << none;
    // The second -p is taken as the first one's text and sets nothing, which leaves k=v as a plain
    // argument.
    QTest::newRow("p takes a p") << QStringList { "-p", "-p", "k=v" } << QStringList { "k=v" }
                                 << none;
    QTest::newRow("lone dash") << QStringList { "-" } << none << none;
    // An empty argument is kept as a plain one, unlike a lone dash.
    QTest::newRow("empty argument") << QStringList { "" } << QStringList { "" } << none;
    // The name comes from the word joined to '=', so 'x y=z' sets y to z.
    QTest::newRow("found inside the text")
        << QStringList { "-p", "x y=z" } << none << QStringList { "y=z" };
    QTest::newRow("non-ASCII name") << QStringList { QString::fromUtf8("-pgrüße=1") } << none
                                    << QStringList { QString::fromUtf8("grüße=1") };
    QTest::newRow("value with line feed")
        << QStringList { "-pmsg=a\nb" } << none << QStringList { "msg=a\nb" };
}

void tst_CommandLine::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, plain);
    QFETCH(QStringList, parameters);

    // argumentCount grows with every instance in the process, so only the entries from before
    // onward belong to this row.
    const int before = TUlkCommandLine::argumentCount();
    const TUlkCommandLine commandLine(arguments);

    QStringList collected;
    for (int i = before; i < TUlkCommandLine::argumentCount(); ++i)
        collected.append(commandLine.argument(i));
    QCOMPARE(collected, plain);

    QString expectedLog;
    for (const QString &parameter : parameters) {
        const QString name = parameter.section(QLatin1Char('='), 0, 0);
        const QString value = parameter.section(QLatin1Char('='), 1);
        QCOMPARE(ulkGlobalString(name), value);
        // Only for this run: the store never sees it.
        QVERIFY(ulkReadSetting(name).isNull());
        // The log writes a line break inside a text as a backslash and "n".
        expectedLog
            += QStringLiteral("Setting Command Line Parameter: %1 = %2\n")
                   .arg(name, QString(value).replace(QLatin1Char('\n'), QLatin1String("\\n")));
    }
    // text() is the whole log with its stamps removed, so a row that sets nothing must leave the
    // log empty.
    QCOMPARE(m_log->text(), expectedLog);
}

void tst_CommandLine::argumentVectorSkipsProgramName()
{
    // argv[0] is the program and is skipped, even though it looks like a -p option.
    char program[] = "-pprogram=1";
    char parameter[] = "-pfromArgv=yes";
    char plain[] = "plain";
    char *argv[] = { program, parameter, plain, nullptr };

    const int before = TUlkCommandLine::argumentCount();
    const TUlkCommandLine commandLine(3, argv);
    QCOMPARE(TUlkCommandLine::argumentCount(), before + 1);
    QCOMPARE(commandLine.argument(before), QString("plain"));
    QCOMPARE(ulkGlobalString("fromArgv"), QString("yes"));
    QVERIFY(ulkGlobalString("program").isNull());

    // An argc of 0 with no vector adds nothing to the shared list.
    const TUlkCommandLine empty(0, nullptr);
    QCOMPARE(TUlkCommandLine::argumentCount(), before + 1);
}

void tst_CommandLine::argumentVectorKeepsLeadingZeroWidthSpace()
{
    char program[] = "install";
    char plain[] = "\xef\xbb\xbfplain";
    char *argv[] = { program, plain, nullptr };

    const int before = TUlkCommandLine::argumentCount();
    const TUlkCommandLine commandLine(2, argv);
    // The leading U+FEFF in the expected text must survive the conversion from bytes and not be
    // stripped.
    QCOMPARE(commandLine.argument(before), QStringLiteral("\uFEFFplain"));
}

void tst_CommandLine::argumentOutOfRangeIsNull()
{
    const TUlkCommandLine commandLine(QStringList { "one" });
    // Valid indices run from 0 to argumentCount() - 1; the count itself and -1 both give a null
    // string.
    QVERIFY(!commandLine.argument(TUlkCommandLine::argumentCount() - 1).isNull());
    QVERIFY(commandLine.argument(TUlkCommandLine::argumentCount()).isNull());
    QVERIFY(commandLine.argument(-1).isNull());
}

ULK_TEST_MAIN_PRIVATE_SETTINGS(tst_CommandLine)
#include "tst_commandline.moc"
