#include "../foundation/currentdirectoryguard.h"
#include "../foundation/environmentguard.h"
#include "../setup/setupfixture.h"
#include "rootonly.h"
#include "stpagreementpage.h"
#include "stpgravelledocshandler.h"
#include "stphandler.h"
#include "stpinstexehandler.h"
#include "stpinstrpmhandler.h"
#include "stpmanager.h"
#include "stpplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginmanager.h"
#include "ulkxmlelement.h"
#include "workfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

// A fenced block of the guide, with the HTML comment that came before it.
struct Block
{
    QString language;
    QString label;
    QString text;
};

QList<Block> fencedBlocks(const QString &guide)
{
    QList<Block> blocks;
    QString label;
    Block *open = nullptr;
    for (const QString &line : guide.split(QLatin1Char('\n'))) {
        if (open && line == QLatin1String("```")) {
            open = nullptr;
            label.clear();
        } else if (open) {
            open->text += line + QLatin1Char('\n');
        } else if (line.startsWith(QLatin1String("```"))) {
            blocks.append({ line.mid(3), label, QString() });
            open = &blocks.last();
        } else if (line.startsWith(QLatin1String("<!-- "))
            && line.endsWith(QLatin1String(" -->"))) {
            label = line.mid(5, line.size() - 9);
        } else if (!line.isEmpty()) {
            label.clear();
        }
    }
    return blocks;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

QString blockLabelled(const QString &label)
{
    for (const Block &block : fencedBlocks(readText(ULK_GUIDE)))
        if (block.label == label)
            return block.text;
    return QString();
}

// The name of the document's top-level element; null when it is not well formed.
QString topElement(const QString &document)
{
    const auto tree = newContainer();
    if (!tree->read(document))
        return QString();
    for (auto it = tree->begin(); it != tree->end(); it.next())
        return it.current()->nodeName();
    return QString();
}

int componentCount(TUlkXmlNode *setup)
{
    int count = 0;
    for (auto it = setup->begin(QStringLiteral("component")); it != setup->end(); it.next())
        ++count;
    return count;
}

// Every line of the excerpt, in its order, among the lines of the text.
bool isExcerptOf(const QString &excerpt, const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    qsizetype at = 0;
    for (const QString &wanted : excerpt.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        while (at < lines.size() && lines[at] != wanted)
            ++at;
        if (at == lines.size())
            return false;
        ++at;
    }
    return true;
}

// The guide's agreement index, and a text for every file it names.
bool writeAgreementFiles(const QString &directory)
{
    const QString index = blockLabelled("agreement index");
    if (index.isEmpty() || !writeText(directory + "/agreements.ini", index))
        return false;
    const QLatin1String field("LicenseFile=");
    for (const QString &line : index.split(QLatin1Char('\n'))) {
        const QString licence = line.mid(field.size());
        if (line.startsWith(field)
            && !writeText(directory + "/" + licence, "<p>" + licence + "</p>"))
            return false;
    }
    return true;
}

// The sections and keys of a settings file, without their values.
QStringList settingsKeys(const QString &text)
{
    QStringList keys;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        keys.append(line.section(QLatin1Char('='), 0, 0));
    return keys;
}

// The byte counts of the guide's formula for the size of an installer.
struct SizeFormula
{
    qint64 perFile = 0;
    qint64 perGroup = 0;
    qint64 rest = 0;
};

SizeFormula sizeFormula()
{
    static const QRegularExpression term(QStringLiteral("^ *\\+ (\\d+)( × files| × groups)?$"));
    SizeFormula formula;
    for (const QString &line : blockLabelled("installer size").split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = term.match(line);
        if (!match.hasMatch())
            continue;
        const QString counted = match.captured(2);
        qint64 &bytes = counted.isEmpty()              ? formula.rest
            : counted.endsWith(QLatin1String("files")) ? formula.perFile
                                                       : formula.perGroup;
        bytes = match.captured(1).toLongLong();
    }
    return formula;
}

// The number a shell makes of a word with this value of the variable.
QByteArray shellWord(const QString &word, const QByteArray &parallelLevel)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CMAKE_BUILD_PARALLEL_LEVEL", parallelLevel);
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.start("bash", { "-c", "printf %s " + word });
    shell.waitForFinished();
    return shell.readAllStandardOutput();
}

} // namespace

// The guide to making an installer shows what the project does: its XML
// examples are read by the setup manager, its excerpt is the sample's own
// description, and its worked example packs and installs the sample.
class tst_InstallerGuide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void xmlExamplesAreRead_data();
    void xmlExamplesAreRead();
    void excerptIsTheSamplesDescription();
    void indexExampleChoosesByLocale_data();
    void indexExampleChoosesByLocale();
    void agreementExampleIsPacked();
    void sizeFormulaHoldsForAPackedInstaller();
    void workedExampleInstallsTheSample();
    void shippingExampleNamesWhatTheBuildMakes();
};

void tst_InstallerGuide::initTestCase()
{
    stpRegisterDefaultHandler();
    stpRegisterRpmHandler();
    stpRegisterExeHandler();
    stpRegisterDocsHandler();
}

void tst_InstallerGuide::xmlExamplesAreRead_data()
{
    QTest::addColumn<QString>("document");
    const QList<Block> blocks = fencedBlocks(readText(ULK_GUIDE));
    QVERIFY(!blocks.isEmpty());
    int number = 0;
    for (const Block &block : blocks) {
        ++number;
        if (block.language == QLatin1String("xml"))
            QTest::addRow("block %d", number) << block.text;
    }
}

// A description loads with a handler for every component, that is with
// kinds that exist; a requirements document has what the page reads.
void tst_InstallerGuide::xmlExamplesAreRead()
{
    QFETCH(QString, document);
    const QString top = topElement(document);
    if (top == QLatin1String("requirements")) {
        const auto tree = newContainer();
        QVERIFY(tree->read(document));
        QVERIFY(ulkIsNotNullXmlNode(tree->child(top)->child(QStringLiteral("storage"))));
        return;
    }
    QCOMPARE(top, QString("setup"));
    QTemporaryDir work;
    const QString file = work.filePath("setup.xml");
    QVERIFY(writeText(file, document));
    TStpManager manager(work.path(), nullptr);
    manager.setConfigPath(file);
    QVERIFY(manager.isConfigured());
    QCOMPARE(manager.handlerCount(), componentCount(manager.configRoot()));
}

void tst_InstallerGuide::excerptIsTheSamplesDescription()
{
    const QString excerpt = blockLabelled("excerpt of samples/sample/setup.xml");
    QVERIFY(!excerpt.isEmpty());
    QVERIFY(isExcerptOf(excerpt, readText(ULK_SOURCE_DIR "/samples/sample/setup.xml")));
}

void tst_InstallerGuide::indexExampleChoosesByLocale_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("licence");
    QTest::newRow("own entry") << QByteArray("ja_JP.UTF-8") << "Japan.htm";
    QTest::newRow("second ISO code") << QByteArray("en_CA.UTF-8") << "US Canada.htm";
    QTest::newRow("no entry") << QByteArray("de_DE.UTF-8") << "US Canada.htm";
    QTest::newRow("no country") << QByteArray("C.UTF-8") << "US Canada.htm";
}

// The guide's description and index, with a text for every file the index
// names, read by the page as a run without a payload reads them: below the
// working directory.
void tst_InstallerGuide::indexExampleChoosesByLocale()
{
    QFETCH(QByteArray, locale);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("EULA"));
    QVERIFY(writeAgreementFiles(work.filePath("EULA")));
    const CurrentDirectoryGuard cwd;
    QVERIFY(QDir::setCurrent(work.path()));
    EnvironmentGuard environment;
    environment.set("LANG", locale);
    TUlkPluginManager manager;
    auto *plugin = new TStpPlugin(&manager, "Setup");
    plugin->setupManager()->setConfigNode(parseDescription(blockLabelled("agreement description")));
    auto *page = qobject_cast<TStpAgreementPage *>(
        plugin->actions().first()->findPage("StpAgreementPage"));
    QVERIFY(page);
    QVERIFY(page->prepare());
    QTEST(page->localeEntry().licence, "licence");
}

// The packing command as written, on the files the guide names.
void tst_InstallerGuide::agreementExampleIsPacked()
{
    const QString pack = blockLabelled("pack the agreement");
    QVERIFY(!pack.isEmpty());
    QTemporaryDir work;
    QVERIFY(QFile::link(ULK_BUILD_DIR, work.filePath("build")));
    QVERIFY(QDir(work.path()).mkdir("licences"));
    QVERIFY(writeAgreementFiles(work.filePath("licences")));
    QVERIFY(writeText(work.filePath("licences/setup.xml"), blockLabelled("agreement description")));
    QProcess shell;
    shell.setWorkingDirectory(work.path());
    shell.start("bash", { "-c", "set -eu\n" + pack });
    QVERIFY(shell.waitForFinished());
    QVERIFY2(shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0,
        shell.readAllStandardError().constData());
    QVERIFY(QFileInfo(work.filePath("example-setup")).size()
        > QFileInfo(ULK_BUILD_DIR "/applications/install/install").size());
}

// Files with and without a group, so that "default" counts, and custom data.
void tst_InstallerGuide::sizeFormulaHoldsForAPackedInstaller()
{
    const SizeFormula formula = sizeFormula();
    QVERIFY(formula.perFile > 0 && formula.perGroup > 0 && formula.rest > 0);
    QTemporaryDir work;
    const QStringList files { "setup.xml", "a.txt", "b.txt" };
    for (const QString &file : files)
        QVERIFY(writeText(work.filePath(file), file.repeated(100)));
    QVERIFY(writeText(work.filePath("requirements.xml"), "<requirements/>"));
    const QString program = ULK_BUILD_DIR "/applications/install/install";
    QProcess paypack;
    paypack.setWorkingDirectory(work.path());
    paypack.start(ULK_BUILD_DIR "/tools/paypack/paypack",
        { "-g", "config", "-f", "setup.xml,setup.xml,config", "-f", "a.txt", "-f", "b,b.txt", "-c",
            "requirements.xml", program, "installer" });
    QVERIFY(paypack.waitForFinished());
    QVERIFY2(paypack.exitStatus() == QProcess::NormalExit && paypack.exitCode() == 0,
        paypack.readAllStandardError().constData());

    qint64 expected = QFileInfo(program).size() + 3 * formula.perFile + 2 * formula.perGroup
        + QFileInfo(work.filePath("requirements.xml")).size() + formula.rest;
    for (const QString &file : files)
        expected += QFileInfo(work.filePath(file)).size();
    QCOMPARE(QFileInfo(work.filePath("installer")).size(), expected);
}

// The guide's commands, run as written from a tree that has the sources'
// samples and the build side by side, with the wizard driver as the user.
void tst_InstallerGuide::workedExampleInstallsTheSample()
{
    ULK_REQUIRE_ROOT("the installer runs only for root");
    const QString pack = blockLabelled("pack the sample");
    const QString run = blockLabelled("run the sample");
    QVERIFY(!pack.isEmpty() && !run.isEmpty());

    const WorkFolder work;
    QVERIFY(QFile::link(ULK_SOURCE_DIR "/samples", work.path("samples")));
    QVERIFY(QFile::link(ULK_BUILD_DIR, work.path("build")));

    QProcessEnvironment environment = work.environment();
    environment.insert("LANG", "en_US.UTF-8");
    environment.insert("WIZARDDRIVER_CHOOSE", "I accept the terms and conditions.");
    environment.insert("WIZARDDRIVER_TICK", "Sample documentation");
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(work.path());
    shell.start("bash", { "-c", "set -eu\n" + pack + "echo \"$root\" >root-path\n" + run });
    QVERIFY(shell.waitForFinished(240000));
    const QString errors = QString::fromUtf8(shell.readAllStandardError());
    QVERIFY2(
        shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0, qPrintable(errors));

    const QString root = readText(work.path("root-path")).trimmed();
    QVERIFY(!root.isEmpty());
    QProcess query;
    query.start("rpm", { "--root", root, "--dbpath", "/var/lib/rpm", "-q", "kvsample" });
    QVERIFY(query.waitForFinished());
    QCOMPARE(query.exitCode(), 0);
    QVERIFY(QFile::exists(root + "/opt/kvsample/extras/NOTES"));
    // Every file of the tree, packed by the guide's loop, at the default
    // destination of a machine without the product's own directory.
    QCOMPARE(readText(work.path("home/Help/guide/getting-started.html")),
        readText(ULK_SOURCE_DIR "/samples/sample/Help/guide/getting-started.html"));
    QVERIFY(QFile::exists(work.path("home/Help/index.html")));
    QVERIFY(!readText(work.path("setup.log")).isEmpty());
    QVERIFY(QFile::exists(work.path("stats.txt")));
    // What the guide says the run keeps and prints.
    QCOMPARE(settingsKeys(readText(work.path("home/.config/Kivrel/Setup.conf"))),
        settingsKeys(blockLabelled("settings after the sample run")));
    QVERIFY2(errors.contains("/usr/qv/pelaro1.0/Help: destination does not exist or is not "
                             "writable; defaulting to homedir\n"),
        qPrintable(errors));
    // The private unpack directory is gone; the example's own two stay.
    QCOMPARE(QDir(work.path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

// A Release build takes minutes, so the commands are held against this
// build instead: the targets they build and the program they strip exist here.
void tst_InstallerGuide::shippingExampleNamesWhatTheBuildMakes()
{
    const QString commands = blockLabelled("build for shipping");
    QVERIFY(commands.contains("-DCMAKE_BUILD_TYPE=Release"));
    const QString targets = readText(ULK_BUILD_DIR "/CMakeFiles/TargetDirectories.txt");
    QStringList built;
    QString stripped;
    for (const QString &line : commands.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.contains("--target")) {
            built = words.mid(words.indexOf("--target") + 1);
            // The setting that governs every other build here governs this one.
            const qsizetype jobs = words.indexOf("-j") + 1;
            QVERIFY2(jobs > 0 && jobs < words.size(), qPrintable(line));
            QCOMPARE(shellWord(words.at(jobs), "2"), QByteArray("2"));
            QCOMPARE(shellWord(words.at(jobs), QByteArray()), shellWord("$(nproc)", QByteArray()));
        }
        if (words.first() == QLatin1String("strip"))
            stripped = QString(words.last()).replace("build-release/", ULK_BUILD_DIR "/");
    }
    QVERIFY(!built.isEmpty());
    for (const QString &target : built)
        QVERIFY2(targets.contains("/" + target + ".dir\n"), qPrintable(target));
    QVERIFY2(QFileInfo(stripped).isExecutable(), qPrintable(stripped));
}

QTEST_MAIN(tst_InstallerGuide)
#include "tst_installerguide.moc"
