#include "../../foundation/environmentguard.h"
#include "stprpmcommandline.h"

#include <QProcess>
#include <QTest>

// rpm's command line as rpm reads it, told from the words alone.
class tst_RpmCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void packageFileWords_data();
    void packageFileWords();
    void valuesInRpmsOrder_data();
    void valuesInRpmsOrder();
};

namespace {

// The test's command lines quote their words as a shell would.
QStringList words(const QString &text)
{
    return QProcess::splitCommand(text);
}

// Each as "option value".
QStringList spelled(const QStringList &arguments, const QList<SStpRpmValue> &read)
{
    QStringList values;
    for (const SStpRpmValue &value : read)
        values.append(value.option + QLatin1Char(' ') + arguments.at(value.word).mid(value.offset));
    return values;
}

} // namespace

void tst_RpmCommandLine::packageFileWords_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("optionsEndAtPlainWord");
    QTest::addColumn<QStringList>("plain");
    QTest::addColumn<EStpRpmInput>("reads");
    // Each option that takes a value, and the value, as "option value".
    QTest::addColumn<QStringList>("values");

    const QStringList pkg { "pkg.rpm" };
    const auto files = EStpRpmInput::PackageWord;
    QTest::newRow("install") << "--force-debian -ivh --root R --dbpath D a.rpm b*.rpm" << false
                             << QStringList { "a.rpm", "b*.rpm" } << files
                             << QStringList { "--root R", "--dbpath D" };
    QTest::newRow("values given both ways")
        << "-U --root=R -r S --define \"x y\" a.rpm" << false << QStringList { "a.rpm" } << files
        << QStringList { "--root R", "-r S", "--define x y" };
    QTest::newRow("a value letter, its value next")
        << "-E x pkg.rpm" << false << pkg << files << QStringList { "-E x" };
    QTest::newRow("a value letter ending a cluster")
        << "--root R -Ebar pkg.rpm" << false << pkg << files
        << QStringList { "--root R", "-E bar" };
    QTest::newRow("an erase letter in an attached value")
        << "-ivh -r/path/with/e pkg.rpm" << false << pkg << files
        << QStringList { "-r /path/with/e" };
    QTest::newRow("a query letter in an attached value")
        << "-ivh -rq pkg.rpm" << false << pkg << files << QStringList { "-r q" };
    QTest::newRow("an attached value with a blank")
        << "-D\"name body\" pkg.rpm" << false << pkg << files << QStringList { "-D name body" };
    QTest::newRow("a long option's value after =")
        << "--root=X pkg.rpm" << false << pkg << files << QStringList { "--root X" };
    QTest::newRow("an alias that takes a value")
        << "-qp --color never pkg.rpm" << false << pkg << files << QStringList { "--color never" };
    QTest::newRow("a cluster") << "-Uvh pkg.rpm" << false << pkg << files << QStringList();
    QTest::newRow("query of a package file")
        << "-qp pkg.rpm" << false << pkg << files << QStringList();
    QTest::newRow("a lone dash") << "-i -" << false << QStringList { "-" } << files
                                 << QStringList();
    QTest::newRow("after the options' end")
        << "-i -- -a.rpm" << false << QStringList { "-a.rpm" } << files << QStringList();
    QTest::newRow("options after a plain word")
        << "-i a.rpm --root R" << false << QStringList { "a.rpm" } << files
        << QStringList { "--root R" };
    QTest::newRow("options after a plain word, options ending there")
        << "-i a.rpm --root R" << true << QStringList { "a.rpm", "--root", "R" } << files
        << QStringList();
    QTest::newRow("a value that never comes")
        << "-i a.rpm --root" << false << QStringList { "a.rpm" } << files << QStringList();
    QTest::newRow("erase") << "-e name" << false << QStringList { "name" }
                           << EStpRpmInput::PackageName << QStringList();
    QTest::newRow("query") << "--query name" << false << QStringList { "name" }
                           << EStpRpmInput::InstalledPackageWord << QStringList();
    QTest::newRow("query of all") << "-qa" << false << QStringList()
                                  << EStpRpmInput::InstalledPackageWord << QStringList();
    QTest::newRow("a query of a spec")
        << "-q --specfile x.spec" << false << QStringList { "x.spec" } << EStpRpmInput::SpecWord
        << QStringList();
    QTest::newRow("a key handed on to rpmkeys") << "-q --import K" << false << QStringList { "K" }
                                                << EStpRpmInput::FileWord << QStringList();
}

void tst_RpmCommandLine::packageFileWords()
{
    QFETCH(QString, commandLine);
    QFETCH(bool, optionsEndAtPlainWord);
    EnvironmentGuard environment;
    environment.unset("POSIX_ME_HARDER");
    if (optionsEndAtPlainWord)
        environment.set("POSIXLY_CORRECT", "1");
    else
        environment.unset("POSIXLY_CORRECT");
    const QStringList arguments = words(commandLine);

    const SStpRpmWords read = stpReadRpmCommandLine(arguments);
    QStringList plain;
    for (const qsizetype index : read.plain)
        plain.append(arguments.at(index));
    QTEST(plain, "plain");
    QTEST(read.reads, "reads");
    QTEST(spelled(arguments, read.values), "values");
}

void tst_RpmCommandLine::valuesInRpmsOrder_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("the root first") << "-D \"a 1\" --dbpath D -r R --root=S -i a.rpm"
                                    << QStringList { "-r R", "--root S", "-D a 1", "--dbpath D" };
    QTest::newRow("a predefine before the macro files are read")
        << "--macros M --predefine \"b 2\" -D \"a 1\" -i a.rpm"
        << QStringList { "--predefine b 2", "--macros M", "-D a 1" };
    QTest::newRow("a predefine after a define")
        << "-D \"a 1\" --predefine \"b 2\" -i a.rpm" << QStringList { "-D a 1", "--predefine b 2" };
    QTest::newRow("a predefine after an eval")
        << "-E x --predefine \"b 2\" --root R -i a.rpm"
        << QStringList { "--root R", "-E x", "--predefine b 2" };
}

void tst_RpmCommandLine::valuesInRpmsOrder()
{
    QFETCH(QString, commandLine);
    const QStringList arguments = words(commandLine);

    QTEST(spelled(arguments, stpRpmValuesInRpmsOrder(stpReadRpmCommandLine(arguments).values)),
        "values");
}

QTEST_GUILESS_MAIN(tst_RpmCommandLine)
#include "tst_rpmcommandline.moc"
