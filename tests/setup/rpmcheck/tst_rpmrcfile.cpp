#include "stprpmrcfile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/utsname.h>

// The macros rpm keeps of an rc file's line, read as the real rpm reads
// them: what %{macrobody:...} shows of each, the rc file given after rpm's
// own. "@ARCH@" and "@OS@" stand for the machine's, which rpm keeps the
// values of.
class tst_RpmRcFile : public QObject
{
    Q_OBJECT

private slots:
    void keptMacros_data();
    void keptMacros();
};

namespace {

QByteArray placed(QByteArray line)
{
    utsname machine;
    if (::uname(&machine) != 0)
        return QByteArray();
    return line.replace("@ARCH@", machine.machine).replace("@OS@", machine.sysname);
}

// The body rpm holds of the macro with the rc file's line read, or with
// its own alone when the line is null.
QString rpmBody(const QString &macro, const QByteArray &line)
{
    QTemporaryDir directory;
    QFile rcFile(directory.filePath(QStringLiteral("rc")));
    if (!rcFile.open(QIODevice::WriteOnly) || rcFile.write(line + '\n') != line.size() + 1)
        return QString();
    rcFile.close();
    QProcess rpm;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), directory.path());
    rpm.setProcessEnvironment(environment);
    const QString rcFiles = QStringLiteral("/usr/lib/rpm/rpmrc")
        + (line.isNull() ? QString() : QLatin1Char(':') + rcFile.fileName());
    rpm.start(QStringLiteral("rpm"),
        { QStringLiteral("--rcfile"), rcFiles, QStringLiteral("-E"),
            QStringLiteral("%{macrobody:%1}").arg(macro) });
    if (!rpm.waitForFinished() || rpm.exitCode() != 0)
        return QString();
    QByteArray said = rpm.readAllStandardOutput();
    said.chop(1);
    return QString::fromUtf8(said);
}

} // namespace

void tst_RpmRcFile::keptMacros_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("macro");
    // Whether rpm keeps the line's value, not its own.
    QTest::addColumn<bool>("kept");

    QTest::newRow("flags") << QByteArray("optflags: @ARCH@ -O2 %{?x} -g") << "optflags" << true;
    QTest::newRow("flags among blanks, the keyword in capitals")
        << QByteArray("  OPTFLAGS  :  @ARCH@   a %{?x}  b  ") << "optflags" << true;
    QTest::newRow("flags after a tab, no blank after the colon")
        << QByteArray("optflags:@ARCH@\tt%{?x}") << "optflags" << true;
    QTest::newRow("flags before a carriage return")
        << QByteArray("optflags: @ARCH@ a%{?x}\r") << "optflags" << true;
    QTest::newRow("no flags") << QByteArray("optflags: @ARCH@") << "optflags" << false;
    QTest::newRow("a comment") << QByteArray("# optflags: @ARCH@ x%{?x}") << "optflags" << false;
    QTest::newRow("another keyword")
        << QByteArray("optflagsx: @ARCH@ x%{?x}") << "optflags" << false;
    QTest::newRow("the canonical name of the architecture, in lower case")
        << QByteArray("arch_canon: @ARCH@: ZZ%{?x} 1") << "_target_cpu" << true;
    QTest::newRow("the canonical name after a colon without blanks")
        << QByteArray("arch_canon:@ARCH@:Z%{?x} 1") << "_target_cpu" << true;
    QTest::newRow("the translated name of the architecture")
        << QByteArray("buildarchtranslate: @ARCH@: Y%{?X}") << "_target_cpu" << true;
    QTest::newRow("the canonical name of the system")
        << QByteArray("os_canon: @OS@: O%{?x} 1") << "_target_os" << true;
    QTest::newRow("the translated name of the system")
        << QByteArray("buildostranslate: @OS@: B%{?x}") << "_target_os" << true;
}

void tst_RpmRcFile::keptMacros()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, macro);
    QFETCH(bool, kept);
    line = placed(line);

    const SStpRpmRcLine read = stpRpmReadRcLine(QString::fromUtf8(line));
    QVERIFY(read.include.isNull());
    QCOMPARE(read.macros.size(), kept ? 1 : 0);
    const QString body = rpmBody(macro, line);
    QVERIFY(!body.isNull());
    if (!kept) {
        QCOMPARE(body, rpmBody(macro, QByteArray()));
        return;
    }
    QCOMPARE(read.macros.first().name, macro);
    QCOMPARE(read.macros.first().body, body);
}

QTEST_GUILESS_MAIN(tst_RpmRcFile)
#include "tst_rpmrcfile.moc"
