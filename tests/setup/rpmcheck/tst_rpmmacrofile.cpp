#include "definitionspelling.h"
#include "realrpm.h"
#include "stprpmmacrofile.h"
#include "stprpmmacros.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString shell = QStringLiteral("runs a shell through %(...)");
const QString again = QStringLiteral(" once expanded again");

// The definitions rpm 4.18 makes of a macro file, as spelled() spells them,
// in the order of their names: those %dump shows at the level of macro
// files, when the file is the only one rpm loads.
QStringList rpmDefinitions(const QString &file)
{
    QProcess rpm;
    rpm.start("rpm", { "--macros=" + file, "--eval", "%dump" });
    if (!rpm.waitForFinished())
        return { "rpm did not run" };
    return rpmDumpedDefinitions(
        QString::fromUtf8(rpm.readAllStandardError()), [](int level) { return level == -13; });
}

} // namespace

// A macro file's definitions as rpm loads them, compared with what the real
// rpm defines of it.
class tst_RpmMacroFile : public QObject
{
    Q_OBJECT

private slots:
    void macroFilesReadAsRpmReadsThem_data();
    void macroFilesReadAsRpmReadsThem();
};

void tst_RpmMacroFile::macroFilesReadAsRpmReadsThem_data()
{
    QTest::addColumn<QByteArray>("content");
    // What rpm defines, by name; what the check reads, when it reads the
    // file, in the order written.
    QTest::addColumn<QStringList>("defined");
    // Null when the check reads the file.
    QTest::addColumn<QString>("fault");

    QTest::newRow("nothing") << QByteArray() << QStringList() << QString();
    QTest::newRow("definitions among lines rpm skips")
        << QByteArray("# %c x\n%a one\n  %b two\n\t%c three\n\v%d four\nx %e five\n\n%f six")
        << QStringList { "a=one", "b=two", "c=three", "f=six" } << QString();
    QTest::newRow("a backslash joins the next line")
        << QByteArray("%a first \\\n  second\n%b x\n")
        << QStringList { "a=first \n  second", "b=x" } << QString();
    QTest::newRow("a backslash a backslash escapes joins it too, the rest of it unread")
        << QByteArray("%a x \\\\\n%b y\n") << QStringList { "a=x \\" } << QString();
    QTest::newRow("a blank line ends the lines a backslash joins")
        << QByteArray("%a x \\\n\n%b y\n") << QStringList { "a=x", "b=y" } << QString();
    QTest::newRow("an open brace joins lines, blank ones too")
        << QByteArray("%a %{?x:1\n\n}\n%b y\n") << QStringList { "a=%{?x:1\n\n}", "b=y" }
        << QString();
    QTest::newRow("an escaped brace joins none")
        << QByteArray("%a %%{ {\n%b y}\n") << QStringList { "a=%%{ {", "b=y}" }
        << QStringLiteral("leaves a %{ open") + again;
    QTest::newRow("a brace behind a backslash joins none")
        << QByteArray("%a x\\%{\n%b y}\n") << QStringList { "a=x%{", "b=y}" }
        << QStringLiteral("leaves a %{ open");
    QTest::newRow("lines rpm skips join none")
        << QByteArray("# c \\\n# %{\n%a x\n") << QStringList { "a=x" } << QString();
    QTest::newRow("a joined line that begins otherwise")
        << QByteArray("%a x \\\n# c\n%b y\n") << QStringList { "a=x \n# c", "b=y" } << QString();
    QTest::newRow("carriage returns") << QByteArray("%a x \\\r\n%b y\r\n%c z\r%d w\n")
                                      << QStringList { "a=x \n%b y", "c=z" } << QString();
    QTest::newRow("a backslash at the end of the file")
        << QByteArray("%a x \\") << QStringList { "a=x \\" } << QString();
    QTest::newRow("options") << QByteArray("%f(o:) %{-o*} %1\n") << QStringList { "f()=%{-o*} %1" }
                             << QString();
    QTest::newRow("a name with a dash, not read as -D reads it")
        << QByteArray("%a-b c\n") << QStringList { "a=-b c" } << QString();
    QTest::newRow("an include line, a definition")
        << QByteArray("%include /etc/hostname\n") << QStringList { "include=/etc/hostname" }
        << QString();
    // rpm expands nothing while it loads; the check refuses what it would
    // run once expanded.
    QTest::newRow("a body that runs a shell")
        << QByteArray("%a %(touch @/marker)\n") << QStringList { "a=%(touch @/marker)" } << shell;
    QTest::newRow("a body left open over lines")
        << QByteArray("%a %(echo\n1)\n") << QStringList { "a=%(echo\n1)" } << shell;
    // rpm rejects these lines, and defines nothing by them.
    QTest::newRow("a define line")
        << QByteArray("%define x y\n") << QStringList()
        << QStringLiteral("defines a macro rpm rejects: %define is a built-in");
    QTest::newRow("a load line") << QByteArray("%{load:/etc/hostname}\n") << QStringList()
                                 << QStringLiteral(
                                        "defines a macro rpm rejects: \"\" is no name rpm takes");
    QTest::newRow("an expression left open over lines")
        << QByteArray("%a %[1 +\n2]\n") << QStringList()
        << QStringLiteral("defines a macro rpm rejects: %a leaves its body open");
    // What rpm reads otherwise than the check would.
    QTest::newRow("a NUL byte") << QByteArray("%a x\0y\n%b z\n", 12) << QStringList { "a=x", "b=z" }
                                << QStringLiteral("has a NUL byte");
    QTest::newRow("a definition that is not UTF-8")
        << QByteArray("%a /srv/\xff\n") << QStringList { "a=/srv/\uFFFD" }
        << QStringLiteral("has a definition that is not UTF-8");
    QTest::newRow("a comment that is not UTF-8")
        << QByteArray("# caf\xe9\n%a 1\n") << QStringList { "a=1" } << QString();
    // Measured with rpm 4.18: it reads 16383 bytes of a line at once, its
    // line feed and the lines joined before it counted, and the rest as a
    // line of its own.
    const QString longLine
        = QStringLiteral("has a line longer than the 16383 bytes rpm reads at once");
    const QByteArray x(16379, 'x');
    QTest::newRow("a line of 16383 bytes") << "%a " + x + "\n"
                                           << QStringList { "a=" + x } << QString();
    QTest::newRow("a line of 16384 bytes") << "%a " + x + "x\n"
                                           << QStringList { "a=" + x + 'x' } << longLine;
    QTest::newRow("a comment that hides a definition past 16383 bytes") << "#" + x
            + "xxx%a 1\n" << QStringList { "a=1" } << longLine;
    const QByteArray y(16376, 'y');
    QTest::newRow("joined lines of 16383 bytes")
        << "%a x \\\n" + y.chopped(1) + "\n"
        << QStringList { "a=x \n" + y.chopped(1) } << QString();
    QTest::newRow("joined lines of 16384 bytes") << "%a x \\\n" + y + "\n"
                                                 << QStringList { "a=x \n" + y } << longLine;
    QTest::newRow("joined lines that hide a definition past 16383 bytes") << "%a x \\\n" + y
            + "%b 1\n" << QStringList { "a=x \n" + y, "b=1" } << longLine;
}

// The check reads what rpm reads, and a file rpm would read otherwise it
// refuses.
void tst_RpmMacroFile::macroFilesReadAsRpmReadsThem()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, defined);
    QFETCH(QString, fault);

    QString found;
    TStpRpmMacros macros;
    QStringList read;
    for (const QString &definition : stpRpmMacroFileDefinitions(content, found)) {
        const SStpRpmMacroText text = macros.defineFromFile(definition);
        read += spelled(text.defined);
        if (found.isNull())
            found = text.fault;
    }
    QCOMPARE(found, fault);
    if (fault.isNull())
        QCOMPARE(read, defined);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QFile file(directory.filePath("file.macros"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content.replace('@', QFile::encodeName(directory.path())));
    file.close();
    defined.sort();
    QCOMPARE(rpmDefinitions(file.fileName()).replaceInStrings(directory.path(), "@"), defined);
    QVERIFY(!QFile::exists(directory.filePath("marker")));
}

QTEST_GUILESS_MAIN(tst_RpmMacroFile)
#include "tst_rpmmacrofile.moc"
