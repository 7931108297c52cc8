/*
 * Checks that TUlkNumberFormatter turns byte counts into unit texts, as data-driven Qt tests. Each
 * test builds a formatter from a flag set and a unit index, where -1 picks the unit from the
 * value. It then compares the format() output, including whether it is null, against the expected
 * text. The rows use the flag bits as 1 short texts, 2 long texts and 4 digit grouping. setUnits()
 * swaps in caller tables and may rewrite the flags, and failed parsing of text is checked through
 * the captured log.
 */
#include "logcapture.h"
#include "ulknumberformatter.h"

#include <QTest>

#include <limits>

namespace {

// Binary units: each step in the expected texts divides by 1024, not 1000.
constexpr double KiB = 1024.0;
constexpr double MiB = KiB * 1024;
constexpr double GiB = MiB * 1024;
constexpr double TiB = GiB * 1024;

// Caller tables for setUnits(), one entry per unit from bytes to terabytes, with %1 for the count;
// the plural and singular lists are matched by index.
const QStringList freePlural { "%1 bytes free", "%1 kilobytes free", "%1 megabytes free",
    "%1 gigabytes free", "%1 terabytes free" };
const QStringList freeSingular { "%1 byte free", "%1 kilobyte free", "%1 megabyte free",
    "%1 gigabyte free", "%1 terabyte free" };

} // namespace

class tst_NumberFormatter : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void integerOverloads();
    void formatText_data();
    void formatText();
    void ownUnitTexts_data();
    void ownUnitTexts();
    void unitTablesSetTheirFlags_data();
    void unitTablesSetTheirFlags();
};

void tst_NumberFormatter::format_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Counts of 1 or less take the singular text, so 0 reads "0 byte"; the negative row below
    // shows the same rule.
    QTest::newRow("long, zero is singular") << 2 << -1 << 0.0 << "0 byte";
    QTest::newRow("long, one") << 2 << -1 << 1.0 << "1 byte";
    QTest::newRow("long, two is plural") << 2 << -1 << 2.0 << "2 bytes";
    // A unit is taken only when the value goes above 1024 of the unit below. So 1024 stays "1024
    // bytes", while 1025 gives 1025/1024 = 1.0009, truncated to "1 kilobyte".
    QTest::newRow("long, 1024 stays bytes") << 2 << -1 << KiB << "1024 bytes";
    QTest::newRow("long, 1025") << 2 << -1 << KiB + 1 << "1 kilobyte";
    QTest::newRow("long, 1.5 KiB truncated") << 2 << -1 << 1536.0 << "1 kilobyte";
    // 1234567 / 1048576 = 1.18, truncated to 1 megabyte.
    QTest::newRow("long, 1234567") << 2 << -1 << 1234567.0 << "1 megabyte";
    QTest::newRow("long, 3 GiB and a byte") << 2 << -1 << 3 * GiB + 1 << "3 gigabytes";
    // Terabytes are the last unit, so larger counts only make the number grow.
    QTest::newRow("long, no unit above terabytes") << 2 << -1 << 2047 * TiB << "2047 terabytes";
    // Flags 6 are long texts plus grouping; the 1 MiB row shows the grouping applies to the shown
    // count, 1024 kilobytes.
    QTest::newRow("separator, 1024") << 6 << -1 << KiB << "1,024 bytes";
    QTest::newRow("separator, 1 MiB") << 6 << -1 << MiB << "1,024 kilobytes";
    QTest::newRow("separator, two groups") << 6 << -1 << 1234567 * TiB << "1,234,567 terabytes";
    QTest::newRow("separator, three digits") << 6 << -1 << 999.0 << "999 bytes";
    QTest::newRow("short, one") << 1 << -1 << 1.0 << "1B";
    QTest::newRow("short, 5 MiB and a byte") << 1 << -1 << 5 * MiB + 1 << "5MB";
    // Flags 3 set both text bits, and the short text is the one used.
    QTest::newRow("short wins over long") << 3 << -1 << 3 * GiB + 1 << "3GB";
    // With no text bit, format() answers a null string rather than an empty one, even when
    // grouping is asked for.
    QTest::newRow("no texts") << 0 << -1 << 5.0 << QString();
    QTest::newRow("no texts, only a separator") << 4 << -1 << 5000.0 << QString();
    // A fixed unit index skips the choice: index 2 is megabytes, so 5 GiB gives 5 * 1024 = 5120.
    QTest::newRow("fixed unit") << 2 << 2 << 5 * GiB << "5120 megabytes";
    // 512 MiB in gigabytes is 0.5, truncated to 0 and therefore singular.
    QTest::newRow("fixed unit below one") << 2 << 3 << 512 * MiB << "0 gigabyte";
    QTest::newRow("sign stays out of the groups") << 6 << -1 << -123456.0 << "-123,456 byte";
    // 4294967297 is 2^32 + 1; a count cut to 32 bits would read 1 and turn singular.
    QTest::newRow("above 32 bits stays plural")
        << 2 << -1 << 4294967297.0 * TiB << "4294967297 terabytes";
    // Counts past the 64-bit range clamp to the largest qint64.
    QTest::newRow("beyond 64 bits clamps") << 2 << -1 << 1e300 << "9223372036854775807 terabytes";
    // Infinite and NaN values give a null string.
    QTest::newRow("infinity") << 2 << -1 << std::numeric_limits<double>::infinity() << QString();
    QTest::newRow("not a number") << 2 << -1 << std::numeric_limits<double>::quiet_NaN()
                                  << QString();
}

void tst_NumberFormatter::format()
{
    QFETCH(int, flags);
    QFETCH(int, unit);
    QFETCH(double, value);
    QFETCH(QString, expected);

    const TUlkNumberFormatter formatter(flags, unit);
    const QString text = formatter.format(value);
    QCOMPARE(text, expected);
    // QCOMPARE on QStrings treats null and empty as equal, so nullness is compared on its own.
    QCOMPARE(text.isNull(), expected.isNull());
    // Without setUnits(), flags() must report the constructor value unchanged.
    QCOMPARE(formatter.flags(), flags);
}

void tst_NumberFormatter::integerOverloads()
{
    // The int and qint64 overloads follow the same rules: 5000000000000 / 1099511627776 = 4.55,
    // which gives 4 terabytes.
    const TUlkNumberFormatter formatter(6, -1);
    QCOMPARE(formatter.format(1025), QStringLiteral("1 kilobyte"));
    QCOMPARE(formatter.format(Q_INT64_C(5000000000000)), QStringLiteral("4 terabytes"));
    QCOMPARE(formatter.format(Q_INT64_C(1023)), QStringLiteral("1,023 bytes"));
}

void tst_NumberFormatter::formatText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The text is parsed to a number first. Surrounding blanks are dropped and a fraction is
    // truncated, so 2049 is 2.0009 KiB, shown as 2 kilobytes, and 1.9 is 1 byte.
    QTest::newRow("number") << "1536"
                            << "1 kilobyte";
    QTest::newRow("blanks around") << " 2049 "
                                   << "2 kilobytes";
    QTest::newRow("fraction") << "1.9"
                              << "1 byte";
    // Trailing letters, empty text, inf and nan are all refused.
    QTest::newRow("letters after the digits") << "12abc" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("infinity") << "inf" << QString();
    QTest::newRow("not a number") << "nan" << QString();
}

void tst_NumberFormatter::formatText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    const LogCapture log;
    const TUlkNumberFormatter formatter(2, -1);
    const QString result = formatter.format(text);
    QCOMPARE(result, expected);
    QCOMPARE(result.isNull(), expected.isNull());
    // Each refused text logs one line naming the text as given; accepted text logs nothing.
    const QStringList lines = expected.isNull()
        ? QStringList { "Cannot format " + text + " as a number" }
        : QStringList();
    QCOMPARE(log.lines(), lines);
}

void tst_NumberFormatter::ownUnitTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Caller tables use the same unit choice and truncation; exactly 1 TiB is 1024 gigabytes
    // because 1024 does not go above the step.
    QTest::newRow("nothing free") << 0.0 << "0 byte free";
    QTest::newRow("1.5 GiB") << 1.5 * GiB << "1 gigabyte free";
    QTest::newRow("12.5 GiB") << 12.5 * GiB << "12 gigabytes free";
    QTest::newRow("exactly 1 TiB") << TiB << "1024 gigabytes free";
}

void tst_NumberFormatter::ownUnitTexts()
{
    QFETCH(double, value);
    QFETCH(QString, expected);

    TUlkNumberFormatter formatter(2, -1);
    formatter.setUnits(freePlural, freeSingular);
    QCOMPARE(formatter.format(value), expected);
    // Passing caller tables leaves the long-text flag as it was.
    QCOMPARE(formatter.flags(), 2);
}

void tst_NumberFormatter::unitTablesSetTheirFlags_data()
{
    // These match the built-in tables, and the rows expect setUnits() to answer them by setting
    // the matching flag bit.
    const QStringList longPlural { "%1 bytes", "%1 kilobytes", "%1 megabytes", "%1 gigabytes",
        "%1 terabytes" };
    const QStringList shortPlural { "%1B", "%1KB", "%1MB", "%1GB", "%1TB" };

    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("plural");
    QTest::addColumn<QStringList>("singular");
    QTest::addColumn<int>("expectedFlags");
    QTest::addColumn<QString>("expected");

    // The long table sets bit 2 and clears bit 1 while keeping grouping bit 4, so 5 becomes 6; the
    // short table does the reverse, so 6 becomes 5.
    QTest::newRow("long table keeps the separator")
        << 5 << longPlural << QStringList() << 6 << "1,536 bytes";
    QTest::newRow("short table keeps the separator")
        << 6 << shortPlural << QStringList() << 5 << "1,536B";
    QTest::newRow("short table without separator")
        << 2 << shortPlural << QStringList() << 1 << "1536B";
    // Caller tables give text even when only the grouping bit is set, and the flags stay 4.
    QTest::newRow("own texts leave the flags")
        << 4 << freePlural << freeSingular << 4 << "1,536 bytes free";
}

void tst_NumberFormatter::unitTablesSetTheirFlags()
{
    QFETCH(int, flags);
    QFETCH(QStringList, plural);
    QFETCH(QStringList, singular);
    QFETCH(int, expectedFlags);
    QFETCH(QString, expected);

    // Unit 0 fixes bytes, so 1536 stays 1536 in every row.
    TUlkNumberFormatter formatter(flags, 0);
    formatter.setUnits(plural, singular);
    QCOMPARE(formatter.flags(), expectedFlags);
    QCOMPARE(formatter.format(1536), expected);
}

QTEST_GUILESS_MAIN(tst_NumberFormatter)
#include "tst_numberformatter.moc"
