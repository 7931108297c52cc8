#include "stprpmspecfile.h"

#include <QTest>

// How rpm's spec reader takes a spec apart into lines.
class tst_RpmSpecFile : public QObject
{
    Q_OBJECT

private slots:
    void specLinesJoin_data();
    void specLinesJoin();
};

void tst_RpmSpecFile::specLinesJoin_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("lines") << "a\n\nb\n" << QStringList { "a", "", "b" };
    QTest::newRow("no line feed at the end") << "a\nb" << QStringList { "a", "b" };
    QTest::newRow("none") << "" << QStringList();
    QTest::newRow("backslash") << "a \\\nb\nc" << QStringList { "a \\\nb", "c" };
    QTest::newRow("backslash twice") << "a \\\\\nb" << QStringList { "a \\\\", "b" };
    QTest::newRow("backslash before a blank") << "a \\ \nb" << QStringList { "a \\ ", "b" };
    QTest::newRow("backslash before a carriage return")
        << "a \\\r\nb" << QStringList { "a \\\r", "b" };
    QTest::newRow("brace") << "a %{?x:\n}b\nc" << QStringList { "a %{?x:\n}b", "c" };
    QTest::newRow("brace within") << "%{?x:{\n}\n}c\nd" << QStringList { "%{?x:{\n}\n}c", "d" };
    QTest::newRow("brace before") << "{%{?x:\n}b}\nc" << QStringList { "{%{?x:\n}b}", "c" };
    QTest::newRow("escaped brace") << "a %%{\nb" << QStringList { "a %%{", "b" };
    QTest::newRow("brace behind a backslash") << "\\%{?x:\nb" << QStringList { "\\%{?x:", "b" };
    QTest::newRow("parenthesis") << "%(echo (\n)b)\nc" << QStringList { "%(echo (\n)b)", "c" };
    QTest::newRow("bracket") << "%[1 +\n2]\nc" << QStringList { "%[1 +\n2]", "c" };
    QTest::newRow("left open at the end") << "a %{\nb\n" << QStringList { "a %{\nb" };
}

void tst_RpmSpecFile::specLinesJoin()
{
    QFETCH(QString, content);
    QFETCH(QStringList, lines);

    QCOMPARE(stpRpmSpecLines(content), lines);
}

QTEST_GUILESS_MAIN(tst_RpmSpecFile)
#include "tst_rpmspecfile.moc"
