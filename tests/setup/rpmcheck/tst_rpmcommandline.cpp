/*
 * Checks how stpReadRpmCommandLine reads rpm command lines: which words are plain, what kind of
 * input they name, each option's value, and any fault. Each row is written as shell-quoted text.
 * For a row without a fault, packageFileWords also runs the real rpm twice, once on the words as
 * given and once on spelledOut's rewriting of the reading. It then requires the same output,
 * errors and exit code, so a reading that differs from rpm's shows up as a difference. The helpers
 * turn the reading's word indices and offsets back into text, and valuesInRpmsOrder checks
 * stpRpmValuesInRpmsOrder's reordering of the values without running rpm.
 */
#include "../../foundation/environmentguard.h"
#include "realrpm.h"
#include "stprpmcommandline.h"

#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// rpm's command line as rpm reads it, told from the words alone, and
// compared with how the real rpm reads it.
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

// The test's command lines quote their words as a shell would; "@" stands
// for the directory rpm runs in.
QStringList words(const QString &text, const QString &directory = QString())
{
    // splitCommand undoes the shell quoting, so "-D \"x y\"" gives the two words "-D" and "x y".
    QStringList arguments = QProcess::splitCommand(text);
    // Only a non-null directory replaces "@"; valuesInRpmsOrder passes none, so its words are left
    // as split.
    if (!directory.isNull())
        arguments.replaceInStrings(QStringLiteral("@"), directory);
    return arguments;
}

// Each as "option value".
QStringList spelled(const QStringList &arguments, const QList<SStpRpmValue> &read)
{
    QStringList values;
    for (const SStpRpmValue &value : read)
        values.append(value.option + QLatin1Char(' ') + arguments.at(value.word).mid(value.offset));
    return values;
}

// The option whose value is the word or is attached to it, as read.
const SStpRpmValue *valueOf(const SStpRpmWords &read, qsizetype word)
{
    for (const SStpRpmValue &value : read.values) {
        // An offset above zero puts the value inside word itself, as in "-Ex"; offset zero with
        // word + 1 means the whole next word is word's value, as in "-E x".
        if ((value.word == word && value.offset > 0) || (value.word == word + 1 && !value.offset))
            return &value;
    }
    return nullptr;
}

bool isValueWord(const SStpRpmWords &read, qsizetype word)
{
    // Such a word is dropped by spelledOut, which has already written it after its option.
    return std::any_of(read.values.cbegin(), read.values.cend(),
        [word](const SStpRpmValue &value) { return value.word == word && !value.offset; });
}

// The command line as read, spelled so that rpm can read it no other way:
// each value after its option's long name and "=", the other options as
// written, the letters of a cluster before its value's letter too, and the
// plain words after "--".
QStringList spelledOut(const QStringList &arguments, const SStpRpmWords &read)
{
    // Only these letters get a long name; any other option, long or not, keeps its own spelling
    // before the "=".
    static const QHash<QString, QString> longNames { { "-D", "--define" }, { "-E", "--eval" },
        { "-r", "--root" } };
    QStringList options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        const SStpRpmValue *value = valueOf(read, i);
        // Plain words go after the "--" added at the end, value words are written with their
        // option, and a written "--" would end the options too early.
        if (read.plain.contains(i) || isValueWord(read, i) || word == QLatin1String("--"))
            continue;
        // An option with no value, such as the cluster "-ivh", is kept word for word.
        if (!value) {
            options.append(word);
            continue;
        }
        const bool attached = value->word == i;
        // A long option has no cluster to keep, so only a letter's word can carry other letters
        // before it.
        if (!value->option.startsWith(QLatin1String("--"))) {
            // The letter stands before the value, or before its "=".
            qsizetype letter = attached ? value->offset - 1 : word.size() - 1;
            // For "-ivhr=@" the offset is 6 and index 5 holds "=", so letter drops to 4, the index
            // of "r".
            letter -= attached && word[letter] == QLatin1Char('=') ? 1 : 0;
            // With letter at 1 the value letter follows the dash directly, and no other letters
            // need keeping; for "-ivhr=@" this keeps "-ivh".
            if (letter > 1)
                options.append(word.left(letter));
        }
        // "-r @" becomes "--root=@", and "-qpvE=" becomes "-qpv" then "--eval=", its value empty.
        options.append(longNames.value(value->option, value->option) + QLatin1Char('=')
            + arguments[value->word].mid(value->offset));
    }
    // After "--" rpm reads each word as plain, even "-" or "-a.rpm", and even "-E" and "x" when
    // POSIXLY_CORRECT made them plain.
    options.append(QStringLiteral("--"));
    for (const qsizetype index : read.plain)
        options.append(arguments[index]);
    return options;
}

} // namespace

// Each row runs the real rpm, and again with the command line as read here
// spelled out: rpm says the same to both, of each value it prints or
// defines and each plain word it names, or the reading differs from rpm's.
// The values are those of -D and -E where rpm tells them, and rpm runs in
// a directory of the test's own, its database there.
void tst_RpmCommandLine::packageFileWords_data()
{
    QTest::addColumn<QString>("commandLine");
    // The variable that ends the options at the first plain word, if any.
    QTest::addColumn<QByteArray>("optionsEnd");
    QTest::addColumn<QStringList>("plain");
    QTest::addColumn<EStpRpmInput>("reads");
    // Each option that takes a value, and the value, as "option value".
    QTest::addColumn<QStringList>("values");
    // Why rpm stops reading the command line; null when it reads it whole.
    QTest::addColumn<QString>("fault");

    const QStringList pkg { "pkg.rpm" };
    const auto files = EStpRpmInput::PackageWord;
    // A null array, which packageFileWords's isEmpty check takes as no variable to set.
    const QByteArray none;
    // "@" becomes the test's directory, so --root and --dbpath stay within it.
    QTest::newRow("install") << "-ivh --root @ --dbpath @/db a.rpm b*.rpm" << none
                             << QStringList { "a.rpm", "b*.rpm" } << files
                             << QStringList { "--root @", "--dbpath @/db" } << QString();
    QTest::newRow("values given both ways")
        << "-U --root=@ -r @ --define \"x y\" --eval %x -E %x a.rpm" << none
        << QStringList { "a.rpm" } << files
        << QStringList { "--root @", "-r @", "--define x y", "--eval %x", "-E %x" } << QString();
    QTest::newRow("a value letter, its value next")
        << "-qp -E x pkg.rpm" << none << pkg << files << QStringList { "-E x" } << QString();
    QTest::newRow("a value letter ending a cluster")
        << "-qp --root @ -vEbar pkg.rpm" << none << pkg << files
        << QStringList { "--root @", "-E bar" } << QString();
    QTest::newRow("an erase letter in an attached value")
        << "-ivh -r@/path/with/e pkg.rpm" << none << pkg << files
        << QStringList { "-r @/path/with/e" } << QString();
    QTest::newRow("a query letter in an attached value")
        << "-ivh -Eq pkg.rpm" << none << pkg << files << QStringList { "-E q" } << QString();
    QTest::newRow("an attached value with a blank")
        << "-qp -D\"name body\" -E %name pkg.rpm" << none << pkg << files
        << QStringList { "-D name body", "-E %name" } << QString();
    QTest::newRow("a long option's value after =") << "-qp --eval=X pkg.rpm" << none << pkg << files
                                                   << QStringList { "--eval X" } << QString();
    QTest::newRow("a long option's value after ==")
        << "-qp --eval==X pkg.rpm" << none << pkg << files << QStringList { "--eval =X" }
        << QString();
    QTest::newRow("a letter's value after =")
        << "-qp -E=X pkg.rpm" << none << pkg << files << QStringList { "-E X" } << QString();
    QTest::newRow("a letter's value after ==")
        << "-qp -E==X pkg.rpm" << none << pkg << files << QStringList { "-E =X" } << QString();
    QTest::newRow("a define after =")
        << "-qp -D=\"foo bar\" -E [%foo] pkg.rpm" << none << pkg << files
        << QStringList { "-D foo bar", "-E [%foo]" } << QString();
    QTest::newRow("a root after = ending a cluster")
        << "-ivhr=@ pkg.rpm" << none << pkg << files << QStringList { "-r @" } << QString();
    QTest::newRow("an empty value after =") << "-qpvE= x.rpm" << none << QStringList { "x.rpm" }
                                            << files << QStringList { "-E " } << QString();
    QTest::newRow("an alias that takes a value")
        << "-qp --color never -E %_color_output pkg.rpm" << none << pkg << files
        << QStringList { "--color never", "-E %_color_output" } << QString();
    QTest::newRow("an alias with one dash")
        << "-qp -color never -E %_color_output pkg.rpm" << none << pkg << files
        << QStringList { "--color never", "-E %_color_output" } << QString();
    QTest::newRow("an alias with one dash, its value after =")
        << "-qp -httpport=8 -E %_httpport pkg.rpm" << none << pkg << files
        << QStringList { "--httpport 8", "-E %_httpport" } << QString();
    QTest::newRow("a cluster") << "-Uvh pkg.rpm" << none << pkg << files << QStringList()
                               << QString();
    QTest::newRow("query of a package file")
        << "-qp pkg.rpm" << none << pkg << files << QStringList() << QString();
    QTest::newRow("a lone dash") << "-i -" << none << QStringList { "-" } << files << QStringList()
                                 << QString();
    QTest::newRow("after the options' end") << "-i -- -a.rpm" << none << QStringList { "-a.rpm" }
                                            << files << QStringList() << QString();
    QTest::newRow("options after a plain word")
        << "-i a.rpm -E x" << none << QStringList { "a.rpm" } << files << QStringList { "-E x" }
        << QString();
    // With the variable set, the first plain word ends the options, so "-E" and "x" are plain and
    // no value is read.
    QTest::newRow("options after a plain word, options ending there")
        << "-i a.rpm -E x" << QByteArray("POSIXLY_CORRECT") << QStringList { "a.rpm", "-E", "x" }
        << files << QStringList() << QString();
    QTest::newRow("options after a plain word, options ending there the harder way")
        << "-i a.rpm -E x" << QByteArray("POSIX_ME_HARDER") << QStringList { "a.rpm", "-E", "x" }
        << files << QStringList() << QString();
    // For a row with a fault, rpm only has to fail, and no spelled-out run is made.
    QTest::newRow("a value that never comes")
        << "-i a.rpm --root" << none << QStringList { "a.rpm" } << files << QStringList()
        << "the command line ends before the value of --root";
    QTest::newRow("a value given to a letter that takes none")
        << "-E x -q=a" << none << QStringList() << EStpRpmInput::InstalledPackageWord
        << QStringList { "-E x" } << "the word -q=a gives a value to -q, which takes none";
    // The row expects the one-dash word read as a cluster of letters, not as --specfile, its "="
    // then giving a value to a letter that takes none.
    QTest::newRow("an exec with one dash and a value, read as letters")
        << "-q -specfile=x.spec" << none << QStringList() << EStpRpmInput::PackageName
        << QStringList() << "the word -specfile=x.spec gives a value to -e, which takes none";
    QTest::newRow("erase") << "-e name" << none << QStringList { "name" }
                           << EStpRpmInput::PackageName << QStringList() << QString();
    // The row expects "-eval" read as letters, erasing "name", not as --eval.
    QTest::newRow("erase by the letters of a long option")
        << "-eval name" << none << QStringList { "name" } << EStpRpmInput::PackageName
        << QStringList() << QString();
    QTest::newRow("query") << "--query name" << none << QStringList { "name" }
                           << EStpRpmInput::InstalledPackageWord << QStringList() << QString();
    QTest::newRow("query of all") << "-qa" << none << QStringList()
                                  << EStpRpmInput::InstalledPackageWord << QStringList()
                                  << QString();
    QTest::newRow("query of a file's owner")
        << "-qf /usr/bin/none" << none << QStringList { "/usr/bin/none" }
        << EStpRpmInput::InstalledFileWord << QStringList() << QString();
    QTest::newRow("verify of a file's owner")
        << "-V --file none" << none << QStringList { "none" } << EStpRpmInput::InstalledFileWord
        << QStringList() << QString();
    QTest::newRow("query of a package file, the file letter after")
        << "-qpf x.rpm" << none << QStringList { "x.rpm" } << files << QStringList() << QString();
    QTest::newRow("a query of a spec") << "-q --specfile x.spec" << none << QStringList { "x.spec" }
                                       << EStpRpmInput::SpecWord << QStringList() << QString();
    QTest::newRow("a query of a spec, the exec with one dash")
        << "-q -specfile x.spec" << none << QStringList { "x.spec" } << EStpRpmInput::SpecWord
        << QStringList() << QString();
    QTest::newRow("a key handed on to rpmkeys")
        << "-q --import K" << none << QStringList { "K" } << EStpRpmInput::FileWord << QStringList()
        << QString();
    QTest::newRow("a key handed on to rpmkeys, the exec with one dash")
        << "-import K" << none << QStringList { "K" } << EStpRpmInput::FileWord << QStringList()
        << QString();
}

void tst_RpmCommandLine::packageFileWords()
{
    QFETCH(QString, commandLine);
    QFETCH(QByteArray, optionsEnd);
    QFETCH(QString, fault);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    EnvironmentGuard environment;
    // Both variables are cleared first so the caller's environment cannot end the options for a
    // row that sets neither; the guard then stays in scope through both rpm runs.
    environment.unset("POSIXLY_CORRECT");
    environment.unset("POSIX_ME_HARDER");
    if (!optionsEnd.isEmpty())
        environment.set(optionsEnd, "1");
    const QStringList arguments = words(commandLine, directory.path());

    const SStpRpmWords read = stpReadRpmCommandLine(arguments);
    QStringList plain;
    for (const qsizetype index : read.plain)
        plain.append(arguments.at(index));
    QCOMPARE(read.fault, fault);
    // The directory path is turned back into "@" so the rows can be written without knowing it.
    QTEST(plain.replaceInStrings(directory.path(), "@"), "plain");
    QTEST(read.reads, "reads");
    QTEST(spelled(arguments, read.values).replaceInStrings(directory.path(), "@"), "values");

    // The database lies in the directory, below any root given.
    const QStringList database { "--dbpath", directory.filePath("db") };
    // --dbpath goes before the row's words, so a row's own --dbpath, coming later, is the one rpm
    // keeps.
    const SRealRpmRun rpm = runRealRpm("rpm", database + arguments, directory.path());
    if (!fault.isNull()) {
        QVERIFY2(rpm.exitCode > 0, qPrintable(rpm.err));
        return;
    }
    const QStringList asRead = spelledOut(arguments, read);
    const SRealRpmRun rpmAsRead = runRealRpm("rpm", database + asRead, directory.path());
    // A negative exit code fails the row before any output is compared.
    QVERIFY2(rpm.exitCode >= 0, qPrintable(rpm.err));
    // Output, errors and exit code must all match; only then has rpm read the spelled-out line as
    // the reader did.
    QCOMPARE(rpmAsRead.out, rpm.out);
    QCOMPARE(rpmAsRead.err, rpm.err);
    QCOMPARE(rpmAsRead.exitCode, rpm.exitCode);
}

void tst_RpmCommandLine::valuesInRpmsOrder_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("values");

    // The roots, "-r R" then "--root=S", move to the front in written order, and the rest keep
    // theirs.
    QTest::newRow("the root first") << "-D \"a 1\" --dbpath D -r R --root=S -i a.rpm"
                                    << QStringList { "-r R", "--root S", "-D a 1", "--dbpath D" };
    // The predefine moves before --macros, while -D keeps its place after it.
    QTest::newRow("a predefine before the macro files are read")
        << "--macros M --predefine \"b 2\" -D \"a 1\" -i a.rpm"
        << QStringList { "--predefine b 2", "--macros M", "-D a 1" };
    QTest::newRow("a predefine after a define")
        << "-D \"a 1\" --predefine \"b 2\" -i a.rpm" << QStringList { "-D a 1", "--predefine b 2" };
    // The root moves first, and a predefine written after -E stays after it.
    QTest::newRow("a predefine after an eval")
        << "-E x --predefine \"b 2\" --root R -i a.rpm"
        << QStringList { "--root R", "-E x", "--predefine b 2" };
}

void tst_RpmCommandLine::valuesInRpmsOrder()
{
    QFETCH(QString, commandLine);
    const QStringList arguments = words(commandLine);

    // The reordered values keep their word indices, so spelled reads them from the same arguments.
    QTEST(spelled(arguments, stpRpmValuesInRpmsOrder(stpReadRpmCommandLine(arguments).values)),
        "values");
}

QTEST_GUILESS_MAIN(tst_RpmCommandLine)
#include "tst_rpmcommandline.moc"
