#include "realrpm.h"
#include "stprpmspecfile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// How rpm's spec reader takes a spec apart into lines, compared with how
// the real rpm joins them.
class tst_RpmSpecFile : public QObject
{
    Q_OBJECT

private slots:
    void specLinesJoin_data();
    void specLinesJoin();
};

namespace {

// Where each line ends, counted from the content's first line.
using LineEnds = QList<int>;

LineEnds lineEnds(const QStringList &lines)
{
    LineEnds ends;
    int end = 0;
    for (const QString &line : lines) {
        end += int(line.count(QLatin1Char('\n'))) + 1;
        ends.append(end);
    }
    return ends;
}

// How the real rpm joins the lines.
struct RpmsLines
{
    // Where each line it expanded ends.
    LineEnds ends;
    // Where the line ends that it could not expand, so that it printed
    // none; 0 when none.
    int failedAt = 0;
    bool leftOpen = false;
    // Why rpm told nothing of the lines; null when it did.
    QString fault;
};

// What the real rpm makes of the content in a spec's %build: every line of
// it begins with the number of the line rpm's reader is at when it expands
// the line, the last of those it joined.
RpmsLines rpmsLines(const QString &content)
{
    const QString preamble = QStringLiteral(
        "Name: t\nVersion: 1\nRelease: 1\nSummary: s\nLicense: MIT\n%description\nd\n%build\n");
    const int first = int(preamble.count(QLatin1Char('\n'))) + 1;
    QStringList lines = content.split(QLatin1Char('\n'));
    if (content.endsWith(QLatin1Char('\n')) || content.isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        line.prepend(QStringLiteral("%{__file_lineno}+"));
    RpmsLines rpms;
    QTemporaryDir directory;
    QFile spec(directory.filePath(QStringLiteral("x.spec")));
    if (!directory.isValid() || !spec.open(QIODevice::WriteOnly)) {
        rpms.fault = QStringLiteral("no spec to give rpm");
        return rpms;
    }
    spec.write((preamble + lines.join(QLatin1Char('\n'))
        + (content.endsWith(QLatin1Char('\n')) ? "\n" : ""))
                   .toUtf8());
    spec.close();
    const SRealRpmRun rpm = runRealRpm(
        QStringLiteral("rpmspec"), { QStringLiteral("-P"), spec.fileName() }, directory.path());
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)\\+"));
    for (const QString &line : rpm.out.section(QStringLiteral("%build\n"), 1).split('\n')) {
        const int end = numbered.match(line).captured(1).toInt() - first + 1;
        if (end > 0 && (rpms.ends.isEmpty() || rpms.ends.last() != end))
            rpms.ends.append(end);
    }
    static const QRegularExpression failed(QStringLiteral("line (\\d+): (.*)"));
    const QRegularExpressionMatch failure = failed.match(rpm.err);
    rpms.leftOpen = failure.captured(2).startsWith(QLatin1String("unclosed macro"));
    if (rpm.exitCode != 0 && !rpms.leftOpen && failure.hasMatch())
        rpms.failedAt = failure.captured(1).toInt() - first + 1;
    else if (rpm.exitCode != 0 && !rpms.leftOpen)
        rpms.fault = rpm.err;
    return rpms;
}

} // namespace

void tst_RpmSpecFile::specLinesJoin_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("lines");
    // Whether the last line is left open, so that rpm reads no spec.
    QTest::addColumn<bool>("leftOpen");

    QTest::newRow("lines") << "a\n\nb\n" << QStringList { "a", "", "b" } << false;
    QTest::newRow("no line feed at the end") << "a\nb" << QStringList { "a", "b" } << false;
    QTest::newRow("none") << "" << QStringList() << false;
    QTest::newRow("backslash") << "a \\\nb\nc" << QStringList { "a \\\nb", "c" } << false;
    QTest::newRow("backslash twice") << "a \\\\\nb" << QStringList { "a \\\\", "b" } << false;
    QTest::newRow("backslash before a blank")
        << "a \\ \nb" << QStringList { "a \\ ", "b" } << false;
    QTest::newRow("backslash before a carriage return")
        << "a \\\r\nb" << QStringList { "a \\\r", "b" } << false;
    QTest::newRow("backslash ending the text") << "a\nb \\" << QStringList { "a", "b \\" } << false;
    QTest::newRow("backslash ending the last line") << "a\nb \\\n"
                                                    << QStringList { "a", "b \\" } << true;
    QTest::newRow("brace") << "a %{?x:\n}b\nc" << QStringList { "a %{?x:\n}b", "c" } << false;
    QTest::newRow("brace within") << "%{?x:{\n}\n}c\nd" << QStringList { "%{?x:{\n}\n}c", "d" }
                                  << false;
    QTest::newRow("brace before") << "{%{?x:\n}b}\nc" << QStringList { "{%{?x:\n}b}", "c" }
                                  << false;
    QTest::newRow("escaped brace") << "a %%{\nb" << QStringList { "a %%{", "b" } << false;
    QTest::newRow("brace behind a backslash")
        << "\\%{?x:\nb" << QStringList { "\\%{?x:", "b" } << false;
    QTest::newRow("parenthesis") << "%(echo (\n)b)\nc" << QStringList { "%(echo (\n)b)", "c" }
                                 << false;
    QTest::newRow("bracket") << "%[1 +\n2]\nc" << QStringList { "%[1 +\n2]", "c" } << false;
    QTest::newRow("left open at the end") << "a %{\nb\n" << QStringList { "a %{\nb" } << true;
}

void tst_RpmSpecFile::specLinesJoin()
{
    QFETCH(QString, content);
    QFETCH(QStringList, lines);
    QFETCH(bool, leftOpen);

    const SStpListedFiles read = stpRpmSpecLines(content);
    QCOMPARE(read.names, lines);
    QCOMPARE(!read.fault.isNull(), leftOpen);
    const RpmsLines rpms = rpmsLines(content);
    QVERIFY2(rpms.fault.isNull(), qPrintable(rpms.fault));
    QCOMPARE(rpms.leftOpen, leftOpen);
    if (rpms.failedAt > 0)
        QVERIFY(lineEnds(read.names).contains(rpms.failedAt));
    else if (!leftOpen)
        QCOMPARE(lineEnds(read.names), rpms.ends);
}

QTEST_GUILESS_MAIN(tst_RpmSpecFile)
#include "tst_rpmspecfile.moc"
