/*
 * Checks TStpRpmMacros, the macro check, against fixed answers and against the real rpm. Test
 * steps are strings that feed() turns into calls on one TStpRpmMacros, so what earlier steps
 * define carries into later ones. refusedTexts and refusedWithinMemory require every step but the
 * last to pass and the last to give an exact fault. passingTexts requires every step to pass, then
 * runs the same steps through rpm or rpmspec: every file rpm loads and every definition it dumps
 * must be known to the check. rpmDoesWhatIsRefused shows, by a marker file appearing, that rpm
 * really acts on forms the check refuses.
 */
#include "definitionspelling.h"
#include "realrpm.h"
#include "stprpmmacros.h"
#include "stprpmspecfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One step of a command line and the files it reads: "-D NAME BODY",
// "--undefine NAME", "-E TEXT", "rc: NAME BODY" (a macro an rc file's value
// is), or "spec: LINES" (joined as rpm joins them).
SStpRpmMacroText feed(TStpRpmMacros &macros, const QString &step)
{
    // The prefixes are tested in this order, and each one strips exactly its own length, e.g. "-D
    // " is three characters and "--undefine " is eleven.
    if (step.startsWith(QLatin1String("-D ")))
        return macros.define(step.mid(3));
    if (step.startsWith(QLatin1String("rc: "))) {
        const QStringList macro = step.mid(4).split(QLatin1Char(' '));
        // "rc: optflags -O2 %{?x:%%}" splits into the name optflags and the body "-O2 %{?x:%%}",
        // whose spaces are rejoined. The two trailing fields are passed as false.
        return macros.defineFromRcFile({ macro.first(), macro.mid(1).join(' '), false, false });
    }
    if (step.startsWith(QLatin1String("-E ")))
        return macros.expand(step.mid(3));
    // --undefine gives no text, so an empty SStpRpmMacroText answers it: the step adds no loads,
    // definitions or fault of its own.
    if (step.startsWith(QLatin1String("--undefine "))) {
        macros.undefine(step.mid(11));
        return SStpRpmMacroText();
    }
    // Any step that matches none of the prefixes above must be a spec step; Q_ASSERT enforces that
    // only where assertions are compiled in.
    Q_ASSERT(step.startsWith(QLatin1String("spec: ")));
    SStpRpmMacroText all;
    // Each joined line goes to specLine in order. The loads and definitions of all lines are
    // gathered, but only the first fault is kept, so a later line cannot replace it.
    for (const QString &line : stpRpmSpecLines(step.mid(6)).names) {
        const SStpRpmMacroText text = macros.specLine(line);
        all.loaded += text.loaded;
        all.defined += text.defined;
        if (all.fault.isNull())
            all.fault = text.fault;
    }
    return all;
}

// Feeds the steps before the last, which must pass; answers the first that
// does not, with its fault, or null.
QString feedAllButLast(TStpRpmMacros &macros, const QStringList &steps)
{
    // i + 1 < size leaves out the last step; with one step, or none, the loop never runs and null
    // comes back. The step text is prefixed to its fault so a failure shows which step it was.
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        const QString fault = feed(macros, steps[i]).fault;
        if (!fault.isNull())
            return steps[i] + QStringLiteral(": ") + fault;
    }
    return QString();
}

// These are the check's exact fault texts; rows compare them whole with QCOMPARE. "again" is
// appended where the form only appears once a body is expanded again, e.g. "%%(sh /s/f)" in a
// %global.
const QString lua = QStringLiteral("runs Lua through %{lua:...}");
const QString shell = QStringLiteral("runs a shell through %(...)");
const QString expression = QStringLiteral("evaluates an expression through %[...]");
const QString again = QStringLiteral(" once expanded again");
const QString directive
    = QStringLiteral("can begin with \"%\" once expanded, so rpm may read it as another directive");
const QString loadForm
    = QStringLiteral("loads a file through a form of %load other than %{load:FILE}");
const QString include
    = QStringLiteral("includes a file through %include other than as the spec's directive");
const QString joins
    = QStringLiteral("joins a \"%\" to what a macro gives, a form the check does not read");

// How much more memory than it holds at the start a child may take: the
// check's own work fits many times over.
constexpr rlim_t MemoryRoom = rlim_t(256) << 20;

// No more address space for this process than it has, and the room.
bool memoryLimited()
{
    // The first field of /proc/self/statm is the process's total size in pages; times the page
    // size it gives the bytes held. A file that cannot be opened counts as no limit, which the
    // child reports with exit code 10.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return false;
    const rlim_t held = statm.readAll().split(' ').first().toULongLong() * ::sysconf(_SC_PAGESIZE);
    // The soft and hard limits are both set to what is held plus 256 MiB, e.g. 40 MiB held gives a
    // 296 MiB cap. It runs only in the forked child, so the test process keeps its own limit.
    const rlimit limit = { held + MemoryRoom, held + MemoryRoom };
    // held is 0 when the first field does not parse; that counts as failure, and setrlimit is then
    // not called at all.
    return held > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// A spec with the tags rpm needs, the given lines before its description.
QString spec(const QStringList &lines)
{
    // With no lines, the join is empty, so a blank line sits between the License tag and
    // %description. spec({ "URL: %%" }) puts that tag right after License.
    return QStringLiteral("Name: t\nVersion: 1\nRelease: 1\nSummary: s\nLicense: MIT\n")
        + lines.join(QLatin1Char('\n')) + QStringLiteral("\n%description\nd\n");
}

// What the real rpm loads and defines of the steps.
struct RpmsMacros
{
    // Files rpm loaded, in the order found: first the names from its "failed to load" messages,
    // then the files whose marker macro appears in the dump.
    QStringList loaded;
    // As spelled() spells them.
    QStringList defined;
    // Why rpm did not tell; null when it did.
    QString fault;
};

// True only when the file opens and every UTF-8 byte is written; an existing file is overwritten.
bool written(const QString &path, const QString &content)
{
    QFile file(path);
    const QByteArray bytes = content.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Printed through %{warn:...} just ahead of %{dump}, so rpm's stderr carries it right before the
// dump. rpmsMacros cuts stderr at it, and its absence means rpm stopped before dumping.
const QString dumpMark = QStringLiteral("the macros as the steps left them");

// The steps given to the real rpm in the directory, as -D, -E and
// --undefine, and as the lines of a spec rpmspec parses after them; then
// rpm's macros dumped.
SRealRpmRun runSteps(const QStringList &steps, const QString &directory)
{
    // Each command-line step splits at its first space into option and rest, so "-D _dbpath
    // /var/lib/rpm" gives "-D" and "_dbpath /var/lib/rpm". Spec steps keep their order among
    // themselves but always come after every option.
    QStringList arguments;
    QStringList lines;
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("spec: ")))
            lines.append(step.mid(6));
        else
            arguments << step.section(QLatin1Char(' '), 0, 0) << step.section(QLatin1Char(' '), 1);
    }
    // The dump text is the same in both branches, so rpmsMacros parses one shape of output
    // whichever tool ran.
    const QString dump = QStringLiteral("%{warn:%1}%{dump}").arg(dumpMark);
    // Without spec lines, rpm evaluates the dump text with -E after the other options. With any
    // spec lines, rpmspec -P parses a spec whose last line is the dump text, so the dump shows the
    // macros after every spec line.
    if (lines.isEmpty())
        return runRealRpm(
            QStringLiteral("rpm"), arguments << QStringLiteral("-E") << dump, directory);
    const QString spec = QDir(directory).filePath(QStringLiteral("x.spec"));
    // If the spec cannot be written, a default SRealRpmRun answers instead of any run.
    if (!written(
            spec, lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + dump + QLatin1Char('\n')))
        return SRealRpmRun();
    return runRealRpm(
        QStringLiteral("rpmspec"), arguments << QStringLiteral("-P") << spec, directory);
}

// What the real rpm loads of the steps, and defines by them as %dump shows
// it at the levels of the command line and of a spec's definitions. Each
// of the files the check says the steps load defines a macro of its own
// once rpm loads it; one rpm misses, it names.
RpmsMacros rpmsMacros(const QStringList &steps, const QStringList &files, const QString &directory)
{
    RpmsMacros rpm;
    // Each file the check expects to load gets a one-line macro file defining %__loaded_ with its
    // index; e.g. for files { "m.macros" } it writes "%__loaded_0 1" in the directory. A file that
    // cannot be written sets the fault, but the run still goes on.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!written(QDir(directory).filePath(files[i]), QStringLiteral("%__loaded_%1 1\n").arg(i)))
            rpm.fault = QStringLiteral("the file %1 cannot be made").arg(files[i]);
    }
    const SRealRpmRun run = runSteps(steps, directory);
    // A file rpm tried but could not read still counts as loaded, so passingTexts requires the
    // check to have foreseen it too.
    static const QRegularExpression missed(QStringLiteral("failed to load macro file (.*)"));
    for (auto match = missed.globalMatch(run.err); match.hasNext();)
        rpm.loaded.append(match.next().captured(1));
    // Only the text from the mark on is parsed, so warnings printed before it cannot be read as
    // dumped definitions.
    const QString dumped = run.err.mid(run.err.indexOf(dumpMark));
    // When the mark is missing and nothing failed earlier, all of rpm's stderr becomes the fault,
    // so the failure message shows what rpm said.
    if (!run.err.contains(dumpMark) && rpm.fault.isNull())
        rpm.fault = run.err;
    // Only a dumped "__loaded_N=" matches. files.value gives an empty name for an index out of
    // range rather than failing.
    static const QRegularExpression marker(QStringLiteral("^__loaded_(\\d+)="));
    for (const QString &macro :
        rpmDumpedDefinitions(dumped, [](int level) { return level == -13; })) {
        const QRegularExpressionMatch file = marker.match(macro);
        if (file.hasMatch())
            rpm.loaded.append(files.value(file.captured(1).toInt()));
    }
    // These levels are disjoint from the marker's level above, so marker macros never count among
    // the definitions compared.
    rpm.defined = rpmDumpedDefinitions(dumped, [](int level) { return level == -7 || level >= 0; });
    return rpm;
}

// Whether rpm's definition is one of the check's %global, whose references
// to rpm's own macros the check keeps as written, once rpm expands them.
bool expandsTo(
    const QString &definition, const QList<SStpRpmDefinition> &defined, const QString &directory)
{
    // rpm dumps a %global with its references already expanded, while the check may keep them as
    // written. A candidate matches only if it is expanded, has the same name, and rpm --eval of
    // its body gives exactly rpm's dumped text.
    const QString name = definition.section(QLatin1Char('='), 0, 0);
    for (const SStpRpmDefinition &candidate : defined) {
        // Names are compared in their printed spelling, e.g. "f()" for a macro with options, the
        // same spelling that section(), cutting at the first "=", takes from rpm's definition.
        const QString spelling = spelled({ candidate }).constFirst();
        if (!candidate.expanded || spelling.section(QLatin1Char('='), 0, 0) != name)
            continue;
        const SRealRpmRun run = runRealRpm(
            QStringLiteral("rpm"), { QStringLiteral("--eval"), candidate.body }, directory);
        // chopped(1) drops the newline rpm --eval prints after its result.
        if (name + QLatin1Char('=') + run.out.chopped(1) == definition)
            return true;
    }
    return false;
}

} // namespace

class tst_RpmMacros : public QObject
{
    Q_OBJECT

private slots:
    void refusedTexts_data();
    void refusedTexts();
    void refusedWithinMemory_data();
    void refusedWithinMemory();
    void passingTexts_data();
    void passingTexts();
    void rpmDoesWhatIsRefused_data();
    void rpmDoesWhatIsRefused();
};

// Each row's forbidden form is in its last step; the earlier steps only set up the macros it
// refers to, and they must pass.
void tst_RpmMacros::refusedTexts_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("fault");

    QTest::newRow("lua dofile") << QStringList { "-E %{lua:dofile([[/s/site.lua]])}" } << lua;
    QTest::newRow("lua rpm.load") << QStringList { "-E %{lua:rpm.load([[/s/site.macros]])}" }
                                  << lua;
    QTest::newRow("lua in a define's body")
        << QStringList { "-D _dbpath%{lua:dofile([[/s/site.lua]])}/var/lib/rpm" } << lua;
    QTest::newRow("lua by name") << QStringList { "-E %lua print(1)" } << lua;
    QTest::newRow("lua tested") << QStringList { "-E %{?lua:print(1)}" } << lua;
    QTest::newRow("lua in a spec")
        << QStringList { "spec: %{lua:dofile(\"/s/extra.lua\")}" } << lua;
    QTest::newRow("lua in a comment") << QStringList { "spec: # %{lua:x()}" } << lua;
    // Refused although no_such_macro is undefined and rpm would skip the branch: the check refuses
    // the form wherever it is written, as in the comment row above.
    QTest::newRow("lua in an untaken conditional")
        << QStringList { "-E %{?no_such_macro:%{lua:x()}}" } << lua;
    QTest::newRow("shell") << QStringList { "-E %(sh /s/site.sh)" } << shell;
    QTest::newRow("shell in a body") << QStringList { "spec: %global c %(echo abc)" } << shell;
    QTest::newRow("expression") << QStringList { "-E %[1 + 1]" } << expression;
    QTest::newRow("expression that makes a directive")
        << QStringList { "spec: %[\"%\"]include /s/extra.inc" } << expression;
    QTest::newRow("expand that makes a directive")
        << QStringList { "spec: %{expand:%%}include /s/extra.inc" }
        << QStringLiteral("expands a text again through %{expand:...}");
    QTest::newRow("expr") << QStringList { "-E %{expr:1+1}" }
                          << QStringLiteral("evaluates an expression through %{expr:...}");
    QTest::newRow("uncompress") << QStringList { "-E %{uncompress:/s/a.gz}" }
                                << QStringLiteral(
                                       "runs a decompressor on a file through %{uncompress:...}");
    QTest::newRow("source") << QStringList { "-E %{S:1}" }
                            << QStringLiteral("expands a source name again through %{S:...}");
    QTest::newRow("load of an expanded name")
        << QStringList { "-E %{load:%_tmppath/x}" }
        << QStringLiteral("loads a file whose name is expanded first, %{load:%_tmppath/x}");
    QTest::newRow("load with a space")
        << QStringList { "-E %{load:/s/a b}" }
        << QStringLiteral("loads a file whose name the check does not read, %{load:/s/a b}");
    QTest::newRow("load to the line end") << QStringList { "-E %load /s/m" } << loadForm;
    QTest::newRow("load with a blank") << QStringList { "-E %{load /s/m}" } << loadForm;
    QTest::newRow("load tested") << QStringList { "-E %{?load:/s/m}" } << loadForm;
    QTest::newRow("load negated") << QStringList { "-E %{!?load:/s/m}" } << loadForm;
    // The unbraced test "%?load" still tests the load built-in, so it gets the same fault as the
    // braced forms.
    QTest::newRow("load tested unbraced") << QStringList { "-E %?load /s/m" } << loadForm;
    QTest::newRow("include escaped") << QStringList { "spec: %%include /s/x" } << directive;
    QTest::newRow("include behind nothing")
        << QStringList { "spec: %{?nil}%include /s/x" } << include;
    QTest::newRow("include inside a line") << QStringList { "spec: x %include y" } << include;
    QTest::newRow("include tested") << QStringList { "-E %{?include:/s/x}" } << include;
    QTest::newRow("include negated") << QStringList { "-E %{!?include:/s/x}" } << include;
    QTest::newRow("global that gives the directive")
        << QStringList { "spec: %global x %%", "spec: %{x}include /s/extra.inc" } << directive;
    QTest::newRow("define that gives the directive")
        << QStringList { "-D x %%", "spec: %{x}include /p" } << directive;
    QTest::newRow("a tag that gives the directive")
        << QStringList { "spec: URL: %%", "spec: %{url}include /s/x" } << directive;
    QTest::newRow("a conditional that gives the directive")
        << QStringList { "spec: %{?with_x:%%}include /s/x" } << directive;
    QTest::newRow("a conditional before the directive")
        << QStringList { "spec: %{?with_x:a}%%include /s/x" } << directive;
    QTest::newRow("a macro that may give nothing before the directive")
        << QStringList { "spec: %{?dist} %%include /s/x" } << directive;
    // The line break sits inside the conditional's body, so the "%" it gives starts the
    // expansion's second line, in front of "include".
    QTest::newRow("the directive on the next line of the expansion")
        << QStringList { "spec: %global nl %{!?no_such:a\n%%}", "spec: %{nl}include /s/x" }
        << directive;
    // Any body that begins with "%" counts, the %files attribute too.
    QTest::newRow("a body that begins with a macro")
        << QStringList { "spec: %{!?_licensedir:%global license %%doc}", "spec: %license COPYING" }
        << directive;
    QTest::newRow("a body that follows a body")
        << QStringList { "-D a %{b}", "-D b %%", "spec: %a include /s/x" } << directive;
    QTest::newRow("an rc file's value that gives the directive")
        << QStringList { "rc: optflags -O2 %{?x:%%}", "spec: %{optflags}include /p" } << directive;
    // rpm keeps the value beside its own, and --undefine leaves it.
    QTest::newRow("an rc file's value, undefined on the command line")
        << QStringList { "rc: optflags %%", "-D optflags x", "--undefine optflags",
               "--undefine optflags", "spec: %{optflags}include /p" }
        << directive;
    QTest::newRow("an rc file's value that runs Lua")
        << QStringList { "rc: _target_cpu %{lua:x()}" } << lua;
    QTest::newRow("undefined on the command line, the earlier body back")
        << QStringList { "-D x %%", "-D x a", "--undefine x", "spec: %{x}include /p" } << directive;
    // A spec's %undefine may sit in a branch rpm skips.
    QTest::newRow("undefined in the spec")
        << QStringList { "spec: %global x %%", "spec: %undefine x", "spec: %{x}include /p" }
        << directive;
    QTest::newRow("a global that unescapes to a shell")
        << QStringList { "spec: %global x %%(sh /s/f)" } << shell + again;
    QTest::newRow("a define that unescapes to a shell")
        << QStringList { "-D x %%(sh /s/f)" } << shell + again;
    QTest::newRow("a define unescaped by a global")
        << QStringList { "spec: %define y %%{lua:x()}" } << lua + again;
    QTest::newRow("unescaped twice")
        << QStringList { "spec: %global x %%%%(sh /s/f)" } << shell + again;
    QTest::newRow("a tag value that unescapes to Lua")
        << QStringList { "spec: URL: x%%{lua:x()}" } << lua + again;
    QTest::newRow("an argument a macro may expand again")
        << QStringList { "spec: %{bcond_with:%%(sh /s/f)}" } << shell + again;
    QTest::newRow("a copied % joined to a brace by a global")
        << QStringList { "spec: %define p %", "spec: %global z %{p}{lua:x()}" } << lua + again;
    QTest::newRow("an escape before a macro kept as written")
        << QStringList { "spec: %global z %%%{_isa} x" } << joins;
    QTest::newRow("an escape before a macro kept as written in a define")
        << QStringList { "-D x %%%{_isa}" } << joins;
    QTest::newRow("a percent passed to a macro of the spec")
        << QStringList { "spec: %define f() [%1]", "spec: %global q %f %%(sh /s/f)" }
        << QStringLiteral("passes a \"%\" to %f");
    QTest::newRow("a percent given through basename")
        << QStringList { "-E %{basename:%%x}" } << QStringLiteral("passes a \"%\" to %basename");
    QTest::newRow("unclosed brace")
        << QStringList { "-E %{" } << QStringLiteral("leaves a %{ open");
    QTest::newRow("unclosed name")
        << QStringList { "-E %{_bindir/x" } << QStringLiteral("leaves a %{ open");
    QTest::newRow("unclosed shell")
        << QStringList { "-E %(true" } << QStringLiteral("leaves a %( open");
    QTest::newRow("a test of no name")
        << QStringList { "-E %? x" }
        << QStringLiteral("has a macro form the check does not read, %?");
    QTest::newRow("a name rpm never defines")
        << QStringList { "-E %{a.b}" }
        << QStringLiteral("has a macro form the check does not read, %{a.b}");
    QTest::newRow("a built-in tested")
        << QStringList { "-E %{?echo:x}" }
        << QStringLiteral("tests the built-in %echo, which the check does not read");
    QTest::newRow("a body named through a macro")
        << QStringList { "-E %{macrobody:%{name}}" }
        << QStringLiteral("names the macro of %{macrobody:...} through a macro");
    QTest::newRow("a macro within itself")
        << QStringList { "-D a %{b}", "-D b %{a}" } << QStringLiteral("expands %a within itself");
    QTest::newRow("a define of itself")
        << QStringList { "spec: %define optflags %{optflags} -Wno-error" }
        << QStringLiteral("expands %optflags within itself");
    QTest::newRow("a define of a built-in")
        << QStringList { "-D lua x" }
        << QStringLiteral("defines a macro rpm rejects: %lua is a built-in");
    QTest::newRow("a define of no body")
        << QStringList { "-D x" } << QStringLiteral("defines a macro rpm rejects: %x has no body");
    QTest::newRow("a define of no name")
        << QStringList { "spec: %define _ x" }
        << QStringLiteral("defines a macro rpm rejects: \"_\" is no name rpm takes");
    QTest::newRow("a define left open")
        << QStringList { "-D x {a" }
        << QStringLiteral("defines a macro rpm rejects: %x leaves its body open");
    // Sixty-four nested conditionals are refused, while the passing row with sixty-three is
    // accepted.
    QTest::newRow("conditionals nested as deep as rpm refuses") << QStringList {
        "-E " + QString("%{!?no_such:").repeated(64) + 'x' + QString('}').repeated(64)
    } << QStringLiteral("nests macros deeper than rpm expands them");
    // Each %{?a:/a} may give "/a" or nothing, so nine of them make 512 combinations, which the
    // check refuses to follow.
    QTest::newRow("a global of too many ways")
        << QStringList { "spec: %global g " + QString("%{?a:/a}").repeated(9) }
        << QStringLiteral("expands in more ways than the check follows");
}

// If an earlier step faults, QVERIFY2 prints that step and its fault instead of a bare mismatch.
void tst_RpmMacros::refusedTexts()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, fault);

    TStpRpmMacros macros;
    const QString earlier = feedAllButLast(macros, steps);
    QVERIFY2(earlier.isNull(), qPrintable(earlier));
    // The whole fault text must match, wording included.
    QCOMPARE(feed(macros, steps.last()).fault, fault);
}

// Texts whose expansion grows much faster than they are long: each is
// refused while the check holds little, in a child whose memory is
// limited, not after it has run out.
void tst_RpmMacros::refusedWithinMemory_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("fault");

    // With a as 1000 x's, b expands to a million characters. "%b%b" doubles that, and the eight
    // conditionals make 256 ways on top, so the refusal must come before that text is built.
    const QString references = QStringLiteral("%a").repeated(1000);
    QTest::newRow("a few ways of a long text")
        << QStringList { "-D a " + QString(1000, 'x'), "-D b " + references,
               "-E %b%b" + QStringLiteral("%{?x:%%}").repeated(8) }
        << QStringLiteral("expands in more ways than the check follows");
    // Each of the 1000 references in c gives y's 3000-character body through %{macrobody:y}, so
    // one %c is 3 million characters and sixty of them would be 180 million.
    QTest::newRow("a body given as it stands, again and again")
        << QStringList { "-D y " + QString(3000, 'y'), "-D a %{macrobody:y}", "-D c " + references,
               "-E " + QStringLiteral("%c").repeated(60) }
        << QStringLiteral("expands to more text than the check follows");
}

void tst_RpmMacros::refusedWithinMemory()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, fault);

    // The pipe carries the fault text from child to parent. Each side closes the end it does not
    // use, so the parent's read ends once the child exits.
    int said[2];
    QCOMPARE(::pipe(said), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child's exit code tells the parent what happened: 10 when memory could not be limited,
    // 11 on std::bad_alloc, 1 on a short write, 0 once the fault is sent. _exit leaves the forked
    // copy without running destructors.
    if (child == 0) {
        ::close(said[0]);
        if (!memoryLimited())
            _exit(10);
        try {
            TStpRpmMacros macros;
            const QString earlier = feedAllButLast(macros, steps);
            // If an earlier step already faults, that step and its fault are sent instead, so the
            // parent's comparison fails and shows it.
            const QByteArray found
                = (earlier.isNull() ? feed(macros, steps.last()).fault : earlier).toUtf8();
            _exit(::write(said[1], found.constData(), found.size()) == found.size() ? 0 : 1);
        } catch (const std::bad_alloc &) {
            _exit(11);
        }
    }
    ::close(said[1]);
    // The pipe is read to its end before waitpid, so all the child wrote is taken before its
    // status is checked.
    QFile told;
    QVERIFY(told.open(said[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QString found = QString::fromUtf8(told.readAll());
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The two special codes get their own messages before the general check, so a limit that could
    // not be set, or one that was exhausted, is told apart from a wrong answer. A child killed by
    // a signal fails only at the third check.
    QVERIFY2(!WIFEXITED(status) || WEXITSTATUS(status) != 10, "the memory cannot be limited");
    QVERIFY2(!WIFEXITED(status) || WEXITSTATUS(status) != 11, "the child ran out of memory");
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(found, fault);
}

// loaded and defined are what the last step alone gives, in the check's order; the earlier steps
// only have to pass.
void tst_RpmMacros::passingTexts_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QStringList>("defined");

    // The lines after it are a script's: rpm's spec reader takes no other
    // text than tags in the preamble.
    const QString inBuild = spec({}) + QStringLiteral("%build");
    const QStringList none;
    QTest::newRow("a define of no file")
        << QStringList { "-D _excludedocs 1" } << none << QStringList { "_excludedocs=1" };
    // The name "%a-b" is read without its percent sign and with the dash as an underscore, giving
    // a_b; the dash in the body stays.
    QTest::newRow("a define's dashes")
        << QStringList { "-D %a-b c-d" } << none << QStringList { "a_b=c-d" };
    QTest::newRow("a define with options")
        << QStringList { "-D f(a:) %{-a*} %1 %*" } << none << QStringList { "f()=%{-a*} %1 %*" };
    // The braced body "{a b}" ends the definition, and the rest, the shell form included, is never
    // read, so it raises no fault.
    QTest::newRow("a define in braces, the rest left")
        << QStringList { "-D x {a b} %(sh /s/f)" } << none << QStringList { "x=a b" };
    QTest::newRow("the database by a define") << QStringList { "-D _dbpath /var/lib/rpm" } << none
                                              << QStringList { "_dbpath=/var/lib/rpm" };
    QTest::newRow("an eval of a reference") << QStringList { "-E %{_dbpath}" } << none << none;
    QTest::newRow("an eval of tested references")
        << QStringList { "-E %{?_dbpath}%{!?x:y}%?_bindir%{!!?_bindir:z}" } << none << none;
    // A percent sign followed by a space, slash, quote, equals sign or the end of the text is
    // copied as it stands and passes.
    QTest::newRow("copied percents") << QStringList { "-E 100% % /%/ %\" %=" } << none << none;
    QTest::newRow("escaped percents")
        << QStringList { "-E date +%%Y%%m%%d 50%% %%" } << none << none;
    QTest::newRow("a plain load") << QStringList { "-E %{load:@/site.macros}" }
                                  << QStringList { "@/site.macros" } << none;
    QTest::newRow("a relative load")
        << QStringList { "-E %{?x:a}%{load:m.macros}" } << QStringList { "m.macros" } << none;
    QTest::newRow("a load in a body")
        << QStringList { "-D x %{load:@/a}", "-E %x" } << QStringList { "@/a" } << none;
    QTest::newRow("built-ins that read nothing")
        << QStringList { "-E %{basename:/a/b} %{dirname:%{_bindir}} %{suffix:a.b} "
                         "%{shescape:a'b} %{quote:a b} %{shrink: a  b } %{u2p:/a} "
                         "%{url2path:/b} %{getenv:HOME} %{getncpus} %{getconfdir} "
                         "%{rpmversion} %{verbose} %{verbose:x} %{exists:/etc} "
                         "%{macrobody:_bindir} %{echo:e}%{warn:w}%{dnl:x}%{trace}%{dump}"
                         "%{undefine:no_such}%dnl a comment" }
        << none << none;
    QTest::newRow("arguments of a body") << QStringList {
        "-D f(ab:) %0 %1 %9 %* %** %# %{-a} %{-b*} %{?-a:x} %{!?-b:y} %-a", "-E %f -a -b v w1 w2"
    } << none << none;
    // Sixty-three levels is the deepest nesting that passes.
    QTest::newRow("conditionals nested as deep as rpm goes") << QStringList {
        "-E " + QString("%{!?no_such:").repeated(63) + 'x' + QString('}').repeated(63)
    } << none << none;
    QTest::newRow("licensedir") << QStringList { "spec: %{!?_licensedir:%global license %%doc}" }
                                << none << QStringList { "license=%doc" };
    QTest::newRow("the converter's file name") << QStringList {
        "spec: %define _rpmfilename %%{NAME}-%%{VERSION}-%%{RELEASE}.%%{ARCH}.rpm"
    } << none << QStringList { "_rpmfilename=%%{NAME}-%%{VERSION}-%%{RELEASE}.%%{ARCH}.rpm" };
    QTest::newRow("a global expanded once")
        << QStringList { "spec: Name: foo", "spec: %global g %%x /a/%{name}%{?nil}" } << none
        << QStringList { "g=%x /a/foo%{?nil}" };
    QTest::newRow("a global that extends rpm's own")
        << QStringList { "spec: %global optflags %{optflags} -Wno-error", "spec: " + inBuild,
               "spec: CFLAGS=\"%{optflags}\" %{?optflags}" }
        << none << none;
    // The check follows both conditionals independently, so it reports four spellings: both taken,
    // either one, or neither.
    QTest::newRow("a global of each way")
        << QStringList { "spec: %global with_x %{?_with_x:1}%{!?_with_x:0}" } << none
        << QStringList { "with_x=10", "with_x=1", "with_x=0", "with_x=" };
    QTest::newRow("a define in a text") << QStringList { "-E %{define:x y}%{global:z %%w}" } << none
                                        << QStringList { "x=y", "z=%w" };
    QTest::newRow("defines of an eval, each to its line's end")
        << QStringList { "-E %define x 1\n%define y 2 %{?x}" } << none
        << QStringList { "x=1", "y=2 %{?x}" };
    QTest::newRow("a define of two lines, the second left")
        << QStringList { "-D x a\n%y b" } << none << QStringList { "x=a" };
    QTest::newRow("a define line with the rest")
        << QStringList { "spec: " + inBuild, "spec: %define x {a} %{_bindir}" } << none
        << QStringList { "x=a" };
    QTest::newRow("a define's backslashes")
        << QStringList { "spec: %define x a\\b\\%c" } << none << QStringList { "x=ab%c" };
    QTest::newRow("undefined on the command line")
        << QStringList { "-D x %%", "--undefine x", "spec: " + inBuild, "spec: %{x}include /p" }
        << none << none;
    // Of this spec only %define and %global make definitions the check reports; its tags,
    // %bcond_with, conditionals and sections add none.
    QTest::newRow("an ordinary spec") << QStringList {
        "spec: "
        + spec({ "Source0: https://example.org/%{name}-%{version}.tar.gz", "BuildRequires: gcc",
            "Provides: t-dist = 1%{?dist}", "%if 0%{?fedora} || 0%{?rhel} >= 8",
            "Requires: %{name}-libs%{?_isa} = %{version}-%{release}", "%endif",
            "%define debug_package %{nil}", "%global _hardened_build 1", "%bcond_with docs",
            "%package devel", "Summary: Headers for %{name}", "%description devel", "Headers.",
            "%prep", "%setup -q -n %{name}-%{version}", "%build", "%configure \\",
            "    --disable-static \\", "    %{?with_docs:--enable-docs}",
            "%make_build %{?_smp_mflags}", "printf '%%s\\n' done", "%install", "%make_install",
            "%files", "%doc README", "%dir %{_datadir}/t",
            "%config(noreplace) %{_sysconfdir}/t.conf", "%attr(0644,root,root) %{_bindir}/t",
            "\"%{_datadir}/t/a file\"", "%{_bindir}/foo", "%changelog",
            "* Mon Jan 01 2024 A <a@example.org> - 1-1", "- First, 100% done" })
    } << none << QStringList { "debug_package=%{nil}", "_hardened_build=1" };
}

// What the check reads of each text is what it tells, and the real rpm,
// given the same steps, loads and defines nothing the check does not know
// of. "@/" stands for the directory rpm runs in.
void tst_RpmMacros::passingTexts()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, loaded);
    QFETCH(QStringList, defined);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // here ends with a slash, so "@/site.macros" becomes a full path, and the reverse replacement
    // of here restores "@/" in the loaded names.
    const QString here = directory.path() + QLatin1Char('/');
    steps.replaceInStrings(QStringLiteral("@/"), here);

    TStpRpmMacros macros;
    SStpRpmMacroText text;
    QStringList allLoaded;
    QList<SStpRpmDefinition> allDefined;
    // text is replaced at each step, so the comparisons below see only the last step. allLoaded
    // and allDefined gather every step's results for the comparison with rpm.
    for (const QString &step : std::as_const(steps)) {
        text = feed(macros, step);
        QVERIFY2(text.fault.isNull(), qPrintable(step + QStringLiteral(": ") + text.fault));
        allLoaded += text.loaded;
        allDefined += text.defined;
    }
    QCOMPARE(text.loaded.replaceInStrings(here, QStringLiteral("@/")), loaded);
    QCOMPARE(spelled(text.defined), defined);

    // Duplicates are removed so each file gets a single marker index.
    allLoaded.removeDuplicates();
    // rpm gets the steps after the "@/" replacement and runs in the temporary directory, so a
    // relative load such as m.macros resolves there.
    const RpmsMacros rpm = rpmsMacros(steps, allLoaded, directory.path());
    // Only one direction is required: every file rpm loads must be foreseen, while a file the
    // check lists that rpm does not load fails nothing here.
    for (const QString &file : rpm.loaded)
        QVERIFY2(allLoaded.contains(file), qPrintable(file));
    QVERIFY2(rpm.fault.isNull(), qPrintable(rpm.fault));
    // Each of rpm's definitions must match a spelling of the check's exactly, or be an expanded
    // %global whose body rpm evaluates to the same text.
    for (const QString &definition : rpm.defined)
        QVERIFY2(spelled(allDefined).contains(definition)
                || expandsTo(definition, allDefined, directory.path()),
            qPrintable(definition));
}

// arguments go to rpm as given, once "@" is replaced; specText, when not empty, is written as
// x.spec and queried.
void tst_RpmMacros::rpmDoesWhatIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("specText");
    QTest::addColumn<QString>("fault");

    // "@" stands for the test's directory; "marker" must appear there.
    const QString mark = QStringLiteral("%{lua:io.open([[@/marker]],'w'):close()}");
    QTest::newRow("lua") << QStringList { "--eval", mark } << QString() << lua;
    QTest::newRow("lua's dofile") << QStringList { "--eval", "%{lua:dofile([[@/site.lua]])}" }
                                  << QString() << lua;
    QTest::newRow("shell") << QStringList { "--eval=%(touch @/marker)" } << QString() << shell;
    QTest::newRow("lua in a define")
        << QStringList { "--define=_dbpath" + mark + "/var/lib/rpm", "--eval", "%{_dbpath}" }
        << QString() << lua;
    QTest::newRow("a global that unescapes to a shell")
        << QStringList() << spec({ "%global x %%(touch @/marker)", "%{x}" }) << shell + again;
    QTest::newRow("global gives the directive")
        << QStringList() << spec({ "%global x %%", "%{x}include @/extra.inc" }) << directive;
    QTest::newRow("define gives the directive")
        << QStringList { "-D", "x %%" } << spec({ "%{x}include @/extra.inc" }) << directive;
    QTest::newRow("a tag gives the directive")
        << QStringList() << spec({ "URL: %%", "%{url}include @/extra.inc" }) << directive;
    QTest::newRow("a conditional gives the directive on the next line")
        << QStringList() << spec({ "Group: %{!?no_such:a", "%%}include @/extra.inc" }) << directive;
    QTest::newRow("an expression gives the directive")
        << QStringList() << spec({ "%[\"%\"]include @/extra.inc" }) << expression;
    // mark.mid(1) drops mark's leading "%", leaving "{lua:...}". Appended to %{p}, which gives a
    // lone "%", that forms a Lua call when %{z} is expanded.
    QTest::newRow("a lone percent joined to a brace")
        << QStringList() << spec({ "%define p %", "%global z %{p}" + mark.mid(1), "%{z}" })
        << lua + again;
    // Source1's value "%%" works the same way: %{SOURCE1} gives a lone "%" that joins the braced
    // Lua text after it.
    QTest::newRow("a source's name joined to a brace")
        << QStringList() << spec({ "Source1: %%", "%global z %{SOURCE1}" + mark.mid(1), "%{z}" })
        << lua + again;
    QTest::newRow("undefine brings the earlier define back")
        << QStringList { "-D", "x %%", "-D", "x a", "--undefine", "x" }
        << spec({ "%{x}include @/extra.inc" }) << directive;
}

// The forms refused above do what the reason says with the real rpm 4.18:
// the other account's file runs, or the spec includes another.
void tst_RpmMacros::rpmDoesWhatIsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, specText);
    QFETCH(QString, fault);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.path();
    // Every "@" is replaced, not only "@/", so the texts placed hold no "@" but the directory's.
    const auto placed = [&path](QString text) { return text.replace(QLatin1Char('@'), path); };
    const auto write = [&path](const QString &name, const QString &content) {
        return written(path + QLatin1Char('/') + name, content);
    };
    // Both files create the marker when rpm runs them: the dofile row runs site.lua, and the
    // include rows pull in extra.inc, whose Lua creates it.
    QVERIFY(write("site.lua", placed("io.open([[@/marker]],'w'):close()")));
    QVERIFY(write("extra.inc", placed("%{lua:io.open([[@/marker]],'w'):close()}\n")));
    for (QString &argument : arguments)
        argument = placed(argument);
    specText = placed(specText);
    if (!specText.isEmpty()) {
        QVERIFY(write("x.spec", specText));
        // These come after the row's own options, so any -D or --undefine applies before rpm
        // parses the spec.
        arguments << "-q"
                  << "--specfile" << path + "/x.spec";
    }

    QProcess rpm;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME points at the temporary directory, so rpm looks for per-user configuration there rather
    // than in the real home of the account running the test.
    environment.insert("HOME", path);
    rpm.setProcessEnvironment(environment);
    rpm.start("rpm", arguments);
    QVERIFY(rpm.waitForFinished());
    // The marker proves rpm acted; rpm's stderr is the failure message.
    QVERIFY2(QFile::exists(path + "/marker"), rpm.readAllStandardError().constData());

    TStpRpmMacros macros;
    QString found;
    // The same arguments are replayed into the check in order, up to the first fault. -D and
    // --undefine take the next argument through ++i, while -q, --specfile and the spec path match
    // no branch and are skipped.
    for (qsizetype i = 0; i < arguments.size() && found.isNull(); ++i) {
        const QString &argument = arguments[i];
        if (argument == "-D")
            found = macros.define(arguments[++i]).fault;
        else if (argument.startsWith("--define="))
            found = macros.define(argument.mid(9)).fault;
        else if (argument == "--undefine")
            macros.undefine(arguments[++i]);
        else if (argument == "--eval")
            found = macros.expand(arguments[++i]).fault;
        else if (argument.startsWith("--eval="))
            found = macros.expand(argument.mid(7)).fault;
    }
    // The spec lines then go through the check only while no fault has been found, so the first
    // fault, from the arguments or the spec, is the one compared.
    for (const QString &line : stpRpmSpecLines(specText).names) {
        if (found.isNull())
            found = macros.specLine(line).fault;
    }
    QCOMPARE(found, fault);
}

QTEST_GUILESS_MAIN(tst_RpmMacros)
#include "tst_rpmmacros.moc"
