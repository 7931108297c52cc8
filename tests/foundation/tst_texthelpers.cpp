/*
 * Checks the text helpers: command-line splitting, white-space cleanup, ${NAME} environment
 * expansion, word wrapping, byte-count text and UTF-8 decoding. Each helper has a data function
 * whose rows pair an input with the exact expected output, so each row name states the rule it
 * pins down. The environment rows set their variables through EnvironmentGuard inside the test
 * function, so every row sees the same values.
 */
#include "environmentguard.h"
#include "ulktexthelpers.h"

#include <QTest>

class tst_TextHelpers : public QObject
{
    Q_OBJECT

private slots:
    void splitCommandLine_data();
    void splitCommandLine();
    void cleanWhiteSpace_data();
    void cleanWhiteSpace();
    void cleanWhiteSpaceKeepsNull();
    void expandEnvironment_data();
    void expandEnvironment();
    void expandEnvironmentEndsOnSelfReference();
    void wordWrap_data();
    void wordWrap();
    void bytesText_data();
    void bytesText();
    void decodeUtf8Piece_data();
    void decodeUtf8Piece();
};

void tst_TextHelpers::splitCommandLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // Words split on blanks and tabs. A quote opens a quoted word only at the start of a word and
    // closes it even with no blank after, so "ab"c gives ab and c; a quote inside a plain word is
    // kept as an ordinary character.
    QTest::newRow("quoted word with blank")
        << R"(-i "my file" x)" << QStringList { "-i", "my file", "x" };
    QTest::newRow("quote inside plain word") << R"(a"b c)" << QStringList { R"(a"b)", "c" };
    // Empty quotes yield no word, and an unterminated quote runs to the end of the text.
    QTest::newRow("empty quotes") << R"("")" << QStringList();
    QTest::newRow("unterminated quote") << R"("abc)" << QStringList { "abc" };
    QTest::newRow("quoted word then plain") << R"("ab"c)" << QStringList { "ab", "c" };
    QTest::newRow("quoted blank word then plain") << R"("a b"c)" << QStringList { "a b", "c" };
    QTest::newRow("tabs and blanks at both ends") << " \ta\t b \t" << QStringList { "a", "b" };
    QTest::newRow("tab inside quotes kept") << "\"a\tb\"" << QStringList { "a\tb" };
    // Backslash does not escape: in "c\"d the quote after the backslash closes the quoted word c\,
    // which leaves d as a separate word.
    QTest::newRow("backslash is ordinary")
        << R"(a\ b "c\"d)" << QStringList { R"(a\)", "b", R"(c\)", "d" };
    QTest::newRow("empty text") << "" << QStringList();
    QTest::newRow("blanks only") << "  \t " << QStringList();
}

void tst_TextHelpers::splitCommandLine()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    QCOMPARE(ulkSplitCommandLine(text), expected);
}

void tst_TextHelpers::cleanWhiteSpace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");

    // Flag 1 folds runs of white space into one blank and trims the ends. Flag 2 removes all white
    // space, including no-break space. With both set, removal wins, and bit 4 has no effect.
    QTest::newRow("remove wins over simplify") << " a\tb" << 3 << "ab";
    QTest::newRow("simplify") << " a  b " << 1 << "a b";
    QTest::newRow("simplify folds line feeds") << "a\n\t b" << 1 << "a b";
    QTest::newRow("remove line feed, tab and no-break space")
        << QString::fromUtf8("a\nb\tc\u00a0d e") << 2 << "abcde";
    QTest::newRow("no flag leaves text") << " a  b " << 0 << " a  b ";
    QTest::newRow("other bits ignored") << " a  b " << 4 << " a  b ";
}

void tst_TextHelpers::cleanWhiteSpace()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(QString, expected);

    QCOMPARE(ulkCleanWhiteSpace(text, flags), expected);
}

void tst_TextHelpers::cleanWhiteSpaceKeepsNull()
{
    // Null input stays null for every flag, while a single blank becomes an empty but non-null
    // string once any cleanup flag is set.
    for (int flags : { 0, 1, 2, 3 }) {
        QVERIFY(ulkCleanWhiteSpace(QString(), flags).isNull());
        const QString blank = ulkCleanWhiteSpace(QStringLiteral(" "), flags);
        QVERIFY(flags == 0 || blank.isEmpty());
        QVERIFY(!blank.isNull());
    }
}

void tst_TextHelpers::expandEnvironment_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Only the braced form expands: $HOME and an empty ${} stay as written, and an unset variable
    // expands to nothing.
    QTest::newRow("set variable") << "${HOME}/x"
                                  << "/root/x";
    QTest::newRow("unset variable disappears") << "a${ULK_UNSET}b"
                                               << "ab";
    QTest::newRow("dollar without braces stays") << "$HOME/${}x"
                                                 << "$HOME/${}x";
    // An expanded value is itself expanded, so the ${HOME} inside ULK_OUTER becomes /root within
    // the brackets.
    QTest::newRow("value with a reference") << "${ULK_OUTER}"
                                            << "[/root]";
    QTest::newRow("several references") << "${HOME}:${HOME}"
                                        << "/root:/root";
    // ULK_WIDE is stored in the local 8-bit encoding and must decode back to the same text. A
    // leading U+FEFF inside a value is kept, not stripped.
    QTest::newRow("non-ASCII value") << "${ULK_WIDE}" << QString::fromUtf8("é日");
    QTest::newRow("value beginning with U+FEFF") << "a${ULK_ZWNBSP}" << QStringLiteral("a\uFEFFb");
    QTest::newRow("null text") << QString() << QString();
}

void tst_TextHelpers::expandEnvironment()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    EnvironmentGuard environment;
    environment.set("HOME", "/root");
    environment.unset("ULK_UNSET");
    environment.set("ULK_OUTER", "[${HOME}]");
    environment.set("ULK_WIDE", QString::fromUtf8("é日").toLocal8Bit());
    environment.set("ULK_ZWNBSP", QStringLiteral("\uFEFFb").toUtf8());

    const QString result = ulkExpandEnvironment(text);
    QCOMPARE(result, expected);
    QCOMPARE(result.isNull(), expected.isNull());
}

void tst_TextHelpers::expandEnvironmentEndsOnSelfReference()
{
    EnvironmentGuard environment;
    environment.set("ULK_SELF", "x${ULK_SELF}");
    environment.set("ULK_PING", "${ULK_PONG}");
    environment.set("ULK_PONG", "${ULK_PING}");

    const QString self = ulkExpandEnvironment(QStringLiteral("${ULK_SELF}"));
    // Expansion stops after a bounded number of rounds. The self reference grows by one x per
    // round and still ends unexpanded. The two-variable cycle may stop on either name, so the test
    // does not pin down the round count.
    QVERIFY(self.startsWith(QLatin1String("xxxx")));
    QVERIFY(self.endsWith(QLatin1String("${ULK_SELF}")));

    const QString cycle = ulkExpandEnvironment(QStringLiteral("a${ULK_PING}b"));
    QVERIFY(cycle == QLatin1String("a${ULK_PING}b") || cycle == QLatin1String("a${ULK_PONG}b"));
}

void tst_TextHelpers::wordWrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("width");
    QTest::addColumn<QString>("expected");

    // The break goes after the blank, which stays at the end of the line: aaa bbb at width 5 gives
    // aaa and a blank, then a line feed and bbb.
    QTest::newRow("break keeps trailing blank") << "aaa bbb" << 5u << "aaa \nbbb";
    QTest::newRow("fits") << "ab cd" << 10u << "ab cd";
    // aa bb with its trailing blank is 6 characters, exactly the width, so the break comes before
    // cc.
    QTest::newRow("several lines") << "aa bb cc dd" << 6u << "aa bb \ncc dd";
    // A word longer than the width is kept whole, and a line that starts with one gets no empty
    // line before it.
    QTest::newRow("long first word has no empty line") << "aaaaaaa bb" << 5u << "aaaaaaa \nbb";
    QTest::newRow("long word alone at the end") << "abcdefg" << 3u << "abcdefg";
    QTest::newRow("long word after a line") << "a bcdefg" << 3u << "a \nbcdefg";
    // An existing line feed restarts the column count, and a tab or U+2029 is turned into a line
    // feed.
    QTest::newRow("line feed restarts the column") << "aaa\nbbb ccc" << 8u << "aaa\nbbb ccc";
    QTest::newRow("tab becomes line feed") << "a\tb" << 10u << "a\nb";
    QTest::newRow("paragraph separator becomes line feed")
        << QString::fromUtf8("a\u2029b") << 10u << "a\nb";
    QTest::newRow("empty") << "" << 5u << "";
}

void tst_TextHelpers::wordWrap()
{
    QFETCH(QString, text);
    QFETCH(uint, width);
    QFETCH(QString, expected);

    QCOMPARE(ulkWordWrap(text, width), expected);
}

void tst_TextHelpers::bytesText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << "0 bytes";
    // The value is truncated toward zero to a 64-bit integer with no unit scaling. Values beyond
    // that range clamp to its limits, and NaN gives 0.
    QTest::newRow("truncated") << 1536.9 << "1536 bytes";
    QTest::newRow("negative toward zero") << -2.5 << "-2 bytes";
    QTest::newRow("beyond 32 bits") << 5e9 << "5000000000 bytes";
    QTest::newRow("too large clamps") << 1e300 << "9223372036854775807 bytes";
    QTest::newRow("too small clamps") << -1e300 << "-9223372036854775808 bytes";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0 bytes";
}

void tst_TextHelpers::bytesText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);

    QCOMPARE(ulkBytesText(value), expected);
}

void tst_TextHelpers::decodeUtf8Piece_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // A leading U+FEFF decodes as a character rather than being dropped as a byte order mark. Each
    // broken sequence, such as the lone ff byte or the cut-off c3 byte, becomes one U+FFFD.
    QTest::newRow("U+FEFF first") << QByteArray("\xef\xbb\xbfx") << QStringLiteral("\uFEFFx");
    QTest::newRow("U+FEFF alone") << QByteArray("\xef\xbb\xbf") << QStringLiteral("\uFEFF");
    QTest::newRow("two U+FEFF") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf")
                                << QStringLiteral("\uFEFF\uFEFF");
    QTest::newRow("non-ASCII") << QByteArray("\xc3\xa9\xe6\x97\xa5") << QString::fromUtf8("é日");
    QTest::newRow("broken sequences replaced")
        << QByteArray("a\xff\xc3") << QStringLiteral("a\uFFFD\uFFFD");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("");
}

void tst_TextHelpers::decodeUtf8Piece()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    const QString decoded = ulkDecodeUtf8Piece(bytes);
    QCOMPARE(decoded, expected);
    // Even empty input must give an empty, non-null string.
    QVERIFY(!decoded.isNull());
}

QTEST_GUILESS_MAIN(tst_TextHelpers)
#include "tst_texthelpers.moc"
