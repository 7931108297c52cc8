/*
 * Tests two path checks. stpRpmShellCharacter names the first character of a path that a shell
 * would read specially, or gives null. stpRpmRereadCharacter names the character that rpm would
 * reread under the given EStpRpmRereads mode. Each row holds a mode, a path and both expected
 * answers, so every row runs both checks.
 */
#include "stprpminputs.h"

#include <QTest>

// What makes rpm read another name than the path it is given, told from the
// path alone.
class tst_RpmInputs : public QObject
{
    Q_OBJECT

private slots:
    void charactersRpmRereads_data();
    void charactersRpmRereads();
};

void tst_RpmInputs::charactersRpmRereads_data()
{
    QTest::addColumn<EStpRpmRereads>("rereads");
    QTest::addColumn<QString>("path");
    // Null for the shell's characters, then those of the row's.
    QTest::addColumn<QString>("shellCharacter");
    QTest::addColumn<QString>("rowCharacter");

    // ListSeparators names spaces and colons, and MacroCharacters names percent signs and closing
    // braces. Nothing names no character of its own, so only the shell check can answer a row of
    // that mode.
    const auto list = EStpRpmRereads::ListSeparators;
    const auto macros = EStpRpmRereads::MacroCharacters;
    const auto nothing = EStpRpmRereads::Nothing;
    QTest::newRow("a plain path") << list << "/srv/a.rpm" << QString() << QString();
    QTest::newRow("a space") << list << "/srv/a b" << QString() << "a space";
    QTest::newRow("a colon") << list << "/srv/a:b" << QString() << "a colon";
    QTest::newRow("a percent sign") << macros << "/srv/a%b" << QString() << "a percent sign";
    QTest::newRow("a closing brace") << macros << "/srv/a}b" << QString() << "a closing brace";
    // The same colon that is named under ListSeparators gives null here, because the mode decides
    // and the character alone does not.
    QTest::newRow("a colon where none rereads it") << nothing << "/a:b" << QString() << QString();
    QTest::newRow("a quote") << nothing << "/srv/a'b"
                             << "a quote" << QString();
    QTest::newRow("a backslash") << nothing << "/srv/a\\b"
                                 << "a backslash" << QString();
    QTest::newRow("a wildcard") << nothing << "/srv/a[1]"
                                << "a wildcard" << QString();
    // A brace and a leading tilde are both reported as "a wildcard", the same text as the square
    // brackets above.
    QTest::newRow("a brace") << nothing << "/srv/{a,b}"
                             << "a wildcard" << QString();
    QTest::newRow("a leading tilde") << nothing << "~x/a"
                                     << "a wildcard" << QString();
    QTest::newRow("a tab") << nothing << "/srv/a\tb"
                           << "a control character or white space other than a space" << QString();
    // rpm's white space is that of the C locale; a control character above
    // 127 is refused as one.
    QTest::newRow("a no-break space")
        << nothing << QString::fromUtf8("/srv/a\u00a0b") << QString() << QString();
    // U+2028 and U+00A0 are white space to Unicode but are neither white space nor control
    // characters in the C locale, so both checks pass them; U+0085 is a control character and is
    // refused.
    QTest::newRow("a line separator")
        << nothing << QString::fromUtf8("/srv/a\u2028b") << QString() << QString();
    QTest::newRow("a next-line control")
        << nothing << QString::fromUtf8("/srv/a\u0085b")
        << "a control character or white space other than a space" << QString();
}

void tst_RpmInputs::charactersRpmRereads()
{
    QFETCH(EStpRpmRereads, rereads);
    QFETCH(QString, path);
    // The shell check takes no mode, so it names a quote or backslash even in rows whose mode is
    // Nothing.
    QTEST(stpRpmShellCharacter(path), "shellCharacter");
    QTEST(stpRpmRereadCharacter(rereads, path), "rowCharacter");
}

QTEST_GUILESS_MAIN(tst_RpmInputs)
#include "tst_rpminputs.moc"
