#include "../../foundation/privatesettings.h"
#include "rpmfixture.h"
#include "stprpmcommandline.h"

#include <QApplication>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// The table of rpm's options against what the real rpm says and does.
class tst_RpmOptionTable : public RpmFixture
{
    Q_OBJECT

private slots:
    void optionsWithValuesMatchTheUsageText();
    void optionsWithFilesMatchTheUsageText();
    void hiddenOptionsTakeTheNextWord_data();
    void hiddenOptionsTakeTheNextWord();

private:
    static QHash<QString, QString> usageValues();
};

namespace {

// rpm's options that take a value but are not in its usage text: built in,
// and the aliases of its popt file.
QSet<QString> hiddenOptionsWithValues()
{
    return { "--pipe", "--qf", "--predefine", "--i18ndomains", "--color", "--httpport",
        "--httpproxy" };
}

} // namespace

// rpm's usage text, each option that takes a value with the value's name
// there, long and single letter alike: "  -r, --root=ROOT   use ..." gives
// "--root" and "-r", but "--erase=<package>+", which says what the plain
// words are, gives none.
QHash<QString, QString> tst_RpmOptionTable::usageValues()
{
    QProcess usage;
    usage.start(QStringLiteral("rpm"), { QStringLiteral("--help") });
    if (!usage.waitForFinished(60000))
        return {};
    const QRegularExpression line(
        QStringLiteral("^ +(?:(-\\S), )?(--[\\w-]+)(?:=(\\S.*?))?(?: {2,}|$)"));
    QHash<QString, QString> listed;
    for (const QString &text : QString::fromUtf8(usage.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch() || !match.hasCaptured(3) || match.captured(3).endsWith('+'))
            continue;
        listed.insert(match.captured(2), match.captured(3));
        if (match.hasCaptured(1))
            listed.insert(match.captured(1), match.captured(3));
    }
    return listed;
}

// A newer rpm's option that takes a value shows here before it can hide a
// package file from the rule.
void tst_RpmOptionTable::optionsWithValuesMatchTheUsageText()
{
    const QHash<QString, QString> listed = usageValues();
    QVERIFY(listed.contains(QStringLiteral("--root")));

    const QList<QString> withValues = stpRpmOptions().keys();
    QSet<QString> table(withValues.cbegin(), withValues.cend());
    table.subtract(hiddenOptionsWithValues());
    const auto options = listed.keys();
    QCOMPARE(table, QSet<QString>(options.cbegin(), options.cend()));
}

// Those whose value names what rpm reads: files, a directory, the root.
void tst_RpmOptionTable::optionsWithFilesMatchTheUsageText()
{
    const QRegularExpression readValue(QStringLiteral("^(<FILE.*>|DIRECTORY|ROOT)$"));
    QSet<QString> listed;
    const QHash<QString, QString> values = usageValues();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (readValue.match(it.value()).hasMatch())
            listed.insert(it.key());
    }
    QVERIFY(listed.contains(QStringLiteral("--macros")));

    QSet<QString> options;
    for (auto it = stpRpmOptions().cbegin(); it != stpRpmOptions().cend(); ++it) {
        const EStpRpmNames names = stpRpmInputRow(it->input).names;
        if (names == EStpRpmNames::AsWritten || names == EStpRpmNames::ColonList)
            options.insert(it.key());
    }
    QCOMPARE(options, listed);
}

// Those the usage text keeps out of sight, and two controls, as rpm reads
// them: one that takes a value leaves no word to query.
void tst_RpmOptionTable::hiddenOptionsTakeTheNextWord_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("takesValue");

    for (const QString &option : hiddenOptionsWithValues())
        QTest::newRow(qPrintable(option)) << option << true;
    QTest::newRow("-r") << "-r" << true;
    QTest::newRow("-v") << "-v" << false;
    QTest::newRow("--dump") << "--dump" << false;
}

void tst_RpmOptionTable::hiddenOptionsTakeTheNextWord()
{
    QFETCH(QString, option);
    QFETCH(bool, takesValue);
    QCOMPARE(stpRpmOptions().contains(option), takesValue);

    QProcess query;
    query.setProcessChannelMode(QProcess::MergedChannels);
    query.start(QStringLiteral("rpm"),
        words(rpmOptions()) + QStringList { QStringLiteral("-q"), option, "kvprobe" });
    QVERIFY(query.waitForFinished(60000));
    const QString output = QString::fromUtf8(query.readAll());
    QVERIFY2(output.contains(QStringLiteral("package kvprobe is not installed")) != takesValue,
        qPrintable(output));
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_RpmOptionTable, QApplication)
#include "tst_rpmoptiontable.moc"
