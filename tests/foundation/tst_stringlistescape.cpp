/*
 * Tests ulkEscapeStringList, which joins a list into one colon-separated text, and
 * ulkUnescapeStringList, which splits it back. Colons, bangs and braces inside elements become
 * !{code}, empty elements are dropped, and any !{…} that is not a usable code stays as text.
 */
#include "ulkstringlistescape.h"

#include <QTest>

class tst_StringListEscape : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void unescape_data();
    void unescape();
};

void tst_StringListEscape::roundTrip_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("back");

    const QStringList pair { "a:b", "c!" };
    // Only the colon and bang inside elements are coded; the separating colon stays plain.
    QTest::newRow("colon and bang") << pair << "a!{58}b:c!{33}" << pair;
    const QStringList braces { "{x}" };
    QTest::newRow("braces") << braces << "!{123}x!{125}" << braces;
    const QStringList looksEscaped { "!{58}" };
    // The bang and braces of the escaped-looking element are coded again, so unescaping cannot
    // take the element for a code.
    QTest::newRow("element that looks escaped")
        << looksEscaped << "!{33}!{123}58!{125}" << looksEscaped;
    QTest::newRow("empty element dropped")
        << QStringList { "a", "", "b" } << "a::b" << QStringList { "a", "b" };
    QTest::newRow("empty list") << QStringList() << "" << QStringList();
    const QStringList paths { "/usr/lib", QString::fromUtf8("/opt/grüße") };
    QTest::newRow("paths") << paths << QString::fromUtf8("/usr/lib:/opt/grüße") << paths;
}

void tst_StringListEscape::roundTrip()
{
    QFETCH(QStringList, list);
    QFETCH(QString, text);

    QCOMPARE(ulkEscapeStringList(list), text);
    QTEST(ulkUnescapeStringList(text), "back");
}

void tst_StringListEscape::unescape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("list");

    QTest::newRow("any code") << "!{65}!{98}" << QStringList { "Ab" };
    // Code 0 with or without leading zeros, codes above 16 bits and numbers too long to parse all
    // stay as written.
    QTest::newRow("code zero stays") << "x!{0}y" << QStringList { "x!{0}y" };
    QTest::newRow("code zero with leading zeros stays") << "!{000}" << QStringList { "!{000}" };
    QTest::newRow("beyond 16 bits stays") << "a!{70000}b" << QStringList { "a!{70000}b" };
    QTest::newRow("huge number stays")
        << "!{99999999999999999999}" << QStringList { "!{99999999999999999999}" };
    // The unclosed !{58 stays as text, and the colon after it still splits.
    QTest::newRow("incomplete sequence") << "!{58:!{}" << QStringList { "!{58", "!{}" };
    QTest::newRow("leading and double colons") << ":a::b:" << QStringList { "a", "b" };
}

void tst_StringListEscape::unescape()
{
    QFETCH(QString, text);
    QTEST(ulkUnescapeStringList(text), "list");
}

QTEST_APPLESS_MAIN(tst_StringListEscape)
#include "tst_stringlistescape.moc"
