#include "stprpmmacros.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

// Measured with rpm 4.18.0: how its macro engine delimits each form, which
// built-ins it has, how %define and %global store a body, which preamble
// tags become macros, and how the spec reader splits an expansion into
// lines.

namespace {

// rpm stops an expansion nested this deep.
constexpr int MaxDepth = 64;
// How often the check follows a text expanded again, in how many ways, and
// how much text it reads in all, before it refuses what it cannot finish.
constexpr int MaxLevels = 64;
constexpr size_t MaxWays = 256;
constexpr qint64 MaxWork = qint64(1) << 22;

// Where a character of an expansion comes from.
enum ETag : char {
    // Text rpm gives, written in the text judged: literal text, the "%" of
    // "%%" and a "%" rpm copies.
    Text = 't',
    // Text given through a macro defined here or a conditional's text.
    ReachedText = 'T',
    // A macro defined elsewhere, kept as written: rpm's own, or none.
    Reference = 'r',
    // The same, reached through a macro defined here or a conditional.
    ReachedReference = 'R',
};

bool isText(char tag)
{
    return tag == Text || tag == ReachedText;
}

struct SRun;
using TSeq = std::vector<SRun>;

// A run of an expansion, or, when it has ways, a choice among them.
struct SRun
{
    QString text;
    QByteArray tags;
    std::vector<TSeq> ways;
};

void appendRun(TSeq &seq, SRun &&run)
{
    if (run.ways.empty() && run.text.isEmpty())
        return;
    if (run.ways.empty() && !seq.empty() && seq.back().ways.empty()) {
        seq.back().text += run.text;
        seq.back().tags += run.tags;
        return;
    }
    seq.push_back(std::move(run));
}

void appendText(TSeq &seq, const QString &text, ETag tag)
{
    appendRun(seq, SRun { text, QByteArray(text.size(), tag), {} });
}

void appendSeq(TSeq &seq, TSeq &&more)
{
    for (SRun &run : more)
        appendRun(seq, std::move(run));
}

void appendWays(TSeq &seq, std::vector<TSeq> &&ways)
{
    if (ways.size() == 1)
        appendSeq(seq, std::move(ways.front()));
    else if (!ways.empty())
        seq.push_back(SRun { QString(), QByteArray(), std::move(ways) });
}

bool givesPercent(const TSeq &seq);

bool givesPercent(const SRun &run)
{
    for (qsizetype i = 0; i < run.text.size(); ++i) {
        if (run.text[i] == QLatin1Char('%') && isText(run.tags[i]))
            return true;
    }
    return std::any_of(
        run.ways.begin(), run.ways.end(), [](const TSeq &way) { return givesPercent(way); });
}

bool givesPercent(const TSeq &seq)
{
    return std::any_of(seq.begin(), seq.end(), [](const SRun &run) { return givesPercent(run); });
}

constexpr int Stop = -1;

// Runs a small automaton over every way an expansion can go: step maps a
// character and the set of states before it to the set after it, or to
// Stop.
template <typename TStep> int walk(const TSeq &seq, int states, const TStep &step)
{
    for (const SRun &run : seq) {
        for (qsizetype i = 0; i < run.text.size() && states != Stop; ++i)
            states = step(run.text[i], run.tags[i], states);
        if (states == Stop)
            return Stop;
        if (!run.ways.empty()) {
            int after = 0;
            for (const TSeq &way : run.ways) {
                const int wayStates = walk(way, states, step);
                if (wayStates == Stop)
                    return Stop;
                after |= wayStates;
            }
            states = after;
        }
    }
    return states;
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool isNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

enum ELine { LineStart = 1, LineMiddle = 2 };

// Whether a line of the expansion can begin with a "%" other than that of a
// macro the line itself names. The spec reader splits the expansion into
// lines, skips white space and takes a line that begins with %include as
// the directive; a macro written in the line may give nothing.
bool leadsWithPercent(const TSeq &seq)
{
    const auto step = [](QChar c, char tag, int states) {
        int after = 0;
        if (states & LineStart) {
            if (isSpace(c) || tag == Reference)
                after |= LineStart;
            else if (c == QLatin1Char('%'))
                return Stop;
            else
                after |= LineMiddle;
        }
        if (states & LineMiddle)
            after |= c == QLatin1Char('\n') ? LineStart : LineMiddle;
        return after;
    };
    return walk(seq, LineStart, step) == Stop;
}

enum EJoin { AfterPercent = 1, Elsewhere = 2 };

// Whether a "%" the expansion gives can stand right before a macro the
// check keeps as written: expanded again, rpm reads the "%" with what that
// macro gives, which the check does not know.
bool joinsPercent(const TSeq &seq)
{
    const auto step = [](QChar c, char tag, int states) {
        if ((states & AfterPercent) && !isText(tag))
            return Stop;
        return c == QLatin1Char('%') && isText(tag) ? int(AfterPercent) : int(Elsewhere);
    };
    return walk(seq, Elsewhere, step) == Stop;
}

enum EBegin { AtBeginning = 1, PastBeginning = 2 };

// Whether the expansion can begin with what a macro defined here or a
// conditional gives, so that a preamble tag may come from there.
bool beginsThroughExpansion(const TSeq &seq)
{
    const auto step = [](QChar, char tag, int states) {
        if (!(states & AtBeginning))
            return states;
        if (tag == ReachedText || tag == ReachedReference)
            return Stop;
        return tag == Reference ? states : (states & ~AtBeginning) | PastBeginning;
    };
    return walk(seq, AtBeginning, step) == Stop;
}

struct SWay
{
    QString text;
    bool givesPercent = false;
};

// The texts an expansion can give. Unless every way is asked for, a choice
// that gives no "%" and follows no "%" given takes its first way only:
// nothing before a given "%" reads differently for what the choice gives.
bool spell(const TSeq &seq, bool every, std::vector<SWay> &ways)
{
    ways.assign(1, SWay());
    for (const SRun &run : seq) {
        const bool percent = givesPercent(run);
        if (run.ways.empty()) {
            for (SWay &way : ways) {
                way.text += run.text;
                way.givesPercent = way.givesPercent || percent;
            }
            continue;
        }
        std::vector<SWay> choices;
        for (const TSeq &choice : run.ways) {
            std::vector<SWay> spelled;
            if (!spell(choice, every, spelled))
                return false;
            choices.insert(choices.end(), spelled.begin(), spelled.end());
        }
        std::vector<SWay> next;
        for (const SWay &way : ways) {
            const bool all = every || way.givesPercent || percent;
            for (size_t i = 0; i < (all ? choices.size() : 1); ++i)
                next.push_back(SWay {
                    way.text + choices[i].text, way.givesPercent || choices[i].givesPercent });
            if (next.size() > MaxWays)
                return false;
        }
        ways = std::move(next);
    }
    return true;
}

enum class EForm { Escape, Copied, Shell, Expression, Macro, Unclosed, Unread };
enum class EArguments { None, Colon, Space, Line };

// One "%" form as rpm's engine delimits it.
struct SForm
{
    EForm kind = EForm::Copied;
    qsizetype start = 0;
    // Past the closing brace, or past the name of a form without braces.
    qsizetype end = 0;
    QString name;
    bool braced = false;
    // "?" and an odd number of "!" before the name.
    bool test = false;
    bool negate = false;
    EArguments arguments = EArguments::None;
    QString argumentText;
    // Where rpm goes on once a macro took the rest of the line.
    qsizetype afterArguments = 0;
};

// rpm's matchchar: the bracket that closes the one at open, a backslash
// hiding the character after it.
qsizetype closingBracket(const QString &text, qsizetype open, QChar opening, QChar closing)
{
    int level = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == closing) {
            if (--level <= 0)
                return i;
        } else if (c == opening) {
            ++level;
        }
    }
    return -1;
}

qsizetype readTests(const QString &text, qsizetype at, SForm &form)
{
    for (; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('?'))
            form.test = true;
        else if (text[at] == QLatin1Char('!'))
            form.negate = !form.negate;
        else
            break;
    }
    return at;
}

// A name rpm can define, or one of the forms a parametric macro gives its
// arguments by: %1, %*, %**, %#, %-f, %-f*.
bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(
        QStringLiteral("^(?:[A-Za-z0-9_]+|-[A-Za-z0-9_]*\\*?|\\*\\*?|#)$"));
    return plain.match(name).hasMatch();
}

bool isArgumentForm(const QString &name)
{
    static const QRegularExpression argument(QStringLiteral("^(?:[0-9]+|-.*|\\*\\*?|#)$"));
    return argument.match(name).hasMatch();
}

SForm readBracketed(const QString &text, SForm form)
{
    const QChar opening = text[form.start + 1];
    const QChar closing = opening == QLatin1Char('(') ? QLatin1Char(')')
        : opening == QLatin1Char('[')                 ? QLatin1Char(']')
                                                      : QLatin1Char('}');
    const qsizetype close = closingBracket(text, form.start + 1, opening, closing);
    if (close < 0) {
        form.kind = EForm::Unclosed;
        form.name = QLatin1Char('%') + opening;
        form.end = text.size();
        return form;
    }
    form.end = close + 1;
    if (opening != QLatin1Char('{')) {
        form.kind = opening == QLatin1Char('(') ? EForm::Shell : EForm::Expression;
        return form;
    }
    form.braced = true;
    const qsizetype nameStart = readTests(text, form.start + 2, form);
    qsizetype at = nameStart;
    while (at < close && text[at] != QLatin1Char(' ') && text[at] != QLatin1Char(':'))
        ++at;
    form.name = text.mid(nameStart, at - nameStart);
    if (at < close) {
        form.arguments = text[at] == QLatin1Char(':') ? EArguments::Colon : EArguments::Space;
        form.argumentText = text.mid(at + 1, close - at - 1);
    }
    form.kind = isPlainName(form.name) ? EForm::Macro : EForm::Unread;
    return form;
}

SForm readUnbracketed(const QString &text, SForm form)
{
    const qsizetype nameStart = readTests(text, form.start + 1, form);
    qsizetype at = nameStart;
    if (at < text.size() && text[at] == QLatin1Char('-'))
        ++at;
    while (at < text.size() && isNameCharacter(text[at]))
        ++at;
    if (QStringView(text).mid(at, 2) == u"**")
        at += 2;
    else if (at < text.size() && (text[at] == QLatin1Char('*') || text[at] == QLatin1Char('#')))
        ++at;
    form.name = text.mid(nameStart, at - nameStart);
    form.end = at;
    if (form.name.isEmpty()) {
        // rpm copies a "%" that starts no name, and drops a "?" or "!" after it.
        form.kind = nameStart == form.start + 1 ? EForm::Copied : EForm::Unread;
        form.end = form.kind == EForm::Copied ? form.start + 1 : at;
        return form;
    }
    form.kind = isPlainName(form.name) ? EForm::Macro : EForm::Unread;
    if (at < text.size() && isBlank(text[at])) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
        if (lineEnd < 0)
            lineEnd = text.size();
        form.arguments = EArguments::Line;
        form.argumentText = text.mid(at, lineEnd - at);
        const bool escaped = lineEnd < text.size() && text[lineEnd - 1] == QLatin1Char('\\');
        form.afterArguments = escaped ? lineEnd + 1 : lineEnd;
    }
    return form;
}

SForm delimitForm(const QString &text, qsizetype at)
{
    SForm form;
    form.start = at;
    form.end = at + 1;
    if (at + 1 >= text.size())
        return form;
    const QChar next = text[at + 1];
    if (next == QLatin1Char('%')) {
        form.kind = EForm::Escape;
        form.end = at + 2;
        return form;
    }
    if (next == QLatin1Char('(') || next == QLatin1Char('[') || next == QLatin1Char('{'))
        return readBracketed(text, form);
    return readUnbracketed(text, form);
}

QString excerpt(const QString &text, const SForm &form)
{
    constexpr qsizetype Shown = 60;
    const QString written = text.mid(form.start, form.end - form.start);
    return written.size() > Shown ? written.left(Shown) + QStringLiteral("...") : written;
}

enum class EBuiltin { Quiet, Gives, Verbose, Body, Define, Global, Load, Refused };

struct SBuiltin
{
    const char *name;
    EBuiltin kind;
    const char *refusal;
};

// rpm 4.18's built-in macros. Those that read nothing pass; what the others
// run or read is not known here.
const SBuiltin *findBuiltin(const QString &name)
{
    static const SBuiltin builtins[] = {
        { "P", EBuiltin::Refused, "expands a patch name again through %{P:...}" },
        { "S", EBuiltin::Refused, "expands a source name again through %{S:...}" },
        { "basename", EBuiltin::Gives, nullptr },
        { "define", EBuiltin::Define, nullptr },
        { "dirname", EBuiltin::Gives, nullptr },
        { "dnl", EBuiltin::Quiet, nullptr },
        { "dump", EBuiltin::Quiet, nullptr },
        { "echo", EBuiltin::Quiet, nullptr },
        { "error", EBuiltin::Quiet, nullptr },
        { "exists", EBuiltin::Gives, nullptr },
        { "expand", EBuiltin::Refused, "expands a text again through %{expand:...}" },
        { "expr", EBuiltin::Refused, "evaluates an expression through %{expr:...}" },
        { "getconfdir", EBuiltin::Gives, nullptr },
        { "getenv", EBuiltin::Gives, nullptr },
        { "getncpus", EBuiltin::Gives, nullptr },
        { "global", EBuiltin::Global, nullptr },
        { "load", EBuiltin::Load, nullptr },
        { "lua", EBuiltin::Refused, "runs Lua through %{lua:...}" },
        { "macrobody", EBuiltin::Body, nullptr },
        { "quote", EBuiltin::Gives, nullptr },
        { "shescape", EBuiltin::Gives, nullptr },
        { "shrink", EBuiltin::Gives, nullptr },
        { "suffix", EBuiltin::Gives, nullptr },
        { "trace", EBuiltin::Quiet, nullptr },
        { "u2p", EBuiltin::Gives, nullptr },
        { "uncompress", EBuiltin::Refused,
            "runs a decompressor on a file through %{uncompress:...}" },
        { "undefine", EBuiltin::Quiet, nullptr },
        { "url2path", EBuiltin::Gives, nullptr },
        { "verbose", EBuiltin::Verbose, nullptr },
        { "warn", EBuiltin::Quiet, nullptr },
    };
    for (const SBuiltin &builtin : builtins) {
        if (name == QLatin1String(builtin.name))
            return &builtin;
    }
    return nullptr;
}

// A definition as rpm's %define reads it.
struct SDefinitionText
{
    QString name;
    bool parametric = false;
    QString body;
    // How much of the text it takes.
    qsizetype length = 0;
    // Why rpm rejects it; null when rpm takes it.
    QString fault;
};

qsizetype skipBlanks(const QString &text, qsizetype at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

// A body to the end of the line, the line end inside an open %{ or %( kept,
// a backslash dropped before the character it keeps; -1 when left open.
// rpm counts %[ too, but does not go past the line for it.
qsizetype readLineBody(const QString &text, qsizetype at, QString &body)
{
    int braces = 0;
    int parentheses = 0;
    int brackets = 0;
    while (at < text.size() && (braces || parentheses || !isLineEnd(text[at]))) {
        const QChar c = text[at];
        const QChar next = at + 1 < text.size() ? text[at + 1] : QChar();
        if (c == QLatin1Char('\\') && !next.isNull()) {
            ++at;
        } else if (c == QLatin1Char('%')) {
            if (next == QLatin1Char('{') || next == QLatin1Char('(') || next == QLatin1Char('[')
                || next == QLatin1Char('%')) {
                body += c;
                ++at;
                braces += next == QLatin1Char('{');
                parentheses += next == QLatin1Char('(');
                brackets += next == QLatin1Char('[');
            }
        } else {
            braces += braces > 0 ? (c == QLatin1Char('{')) - (c == QLatin1Char('}')) : 0;
            parentheses += parentheses > 0 ? (c == QLatin1Char('(')) - (c == QLatin1Char(')')) : 0;
            brackets += brackets > 0 ? (c == QLatin1Char('[')) - (c == QLatin1Char(']')) : 0;
        }
        body += text[at];
        ++at;
    }
    if (braces || parentheses || brackets)
        return -1;
    while (!body.isEmpty() && (isBlank(body.back()) || isLineEnd(body.back())))
        body.chop(1);
    return at;
}

QString rejection(const SDefinitionText &definition)
{
    const QString &name = definition.name;
    const QChar first = name.isEmpty() ? QChar() : name.front();
    const bool letter = (first >= QLatin1Char('a') && first <= QLatin1Char('z'))
        || (first >= QLatin1Char('A') && first <= QLatin1Char('Z'));
    if (!letter && !(first == QLatin1Char('_') && name.size() > 1))
        return QStringLiteral("\"%1\" is no name rpm takes").arg(name);
    if (findBuiltin(name))
        return QStringLiteral("%%1 is a built-in").arg(name);
    if (definition.body.isEmpty())
        return QStringLiteral("%%1 has no body").arg(name);
    return QString();
}

// The name, "(options)" and body of a definition. Its body runs to the end
// of the text when whole (as in %{define:...}), else it is held in braces
// or runs to the end of the line.
SDefinitionText readDefinitionText(const QString &text, bool whole)
{
    SDefinitionText definition;
    qsizetype at = skipBlanks(text, 0);
    const qsizetype nameStart = at;
    while (at < text.size() && isNameCharacter(text[at]))
        ++at;
    definition.name = text.mid(nameStart, at - nameStart);
    if (at < text.size() && text[at] == QLatin1Char('(')) {
        at = text.indexOf(QLatin1Char(')'), at);
        if (at < 0) {
            definition.fault = QStringLiteral("%%1 leaves its options open").arg(definition.name);
            return definition;
        }
        definition.parametric = true;
        ++at;
    }
    at = skipBlanks(text, at);
    if (whole) {
        definition.body = text.mid(at);
        at = text.size();
    } else if (at < text.size() && text[at] == QLatin1Char('{')) {
        const qsizetype close = closingBracket(text, at, QLatin1Char('{'), QLatin1Char('}'));
        definition.body = close < 0 ? QString() : text.mid(at + 1, close - at - 1);
        at = close < 0 ? -1 : close + 1;
    } else {
        at = readLineBody(text, at, definition.body);
    }
    if (at < 0) {
        definition.fault = QStringLiteral("%%1 leaves its body open").arg(definition.name);
        return definition;
    }
    while (at < text.size() && isLineEnd(text[at]))
        ++at;
    definition.length = at;
    definition.fault = rejection(definition);
    return definition;
}

// The preamble tags rpm 4.18 keeps as macros, under their name in lower
// case and, for the main package, in upper case.
bool isMacroTag(const QString &tag)
{
    static const QStringList tags = {
        QStringLiteral("name"),
        QStringLiteral("version"),
        QStringLiteral("release"),
        QStringLiteral("epoch"),
        QStringLiteral("summary"),
        QStringLiteral("license"),
        QStringLiteral("sourcelicense"),
        QStringLiteral("url"),
        QStringLiteral("group"),
        QStringLiteral("packager"),
        QStringLiteral("vendor"),
        QStringLiteral("distribution"),
        QStringLiteral("disttag"),
        QStringLiteral("bugurl"),
        QStringLiteral("vcs"),
        QStringLiteral("modularitylabel"),
        QStringLiteral("prefix"),
        QStringLiteral("prefixes"),
        QStringLiteral("removepathpostfixes"),
    };
    return tags.contains(tag);
}

const QRegularExpression &tagLine()
{
    static const QRegularExpression line(
        QStringLiteral("^([A-Za-z]+)([0-9]*)[ \\t]*(?:\\([^)\\n]*\\))?[ \\t]*:([^\\n]*)"));
    return line;
}

// rpm trims white space of the C locale only.
QString trimmedSpace(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpace(text[start]))
        ++start;
    while (end > start && isSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

bool isSourceTag(const QString &tag)
{
    return tag == QLatin1String("source") || tag == QLatin1String("patch");
}

bool namesMacroTag(const QString &line)
{
    const QRegularExpressionMatch match = tagLine().match(line);
    const QString tag = match.captured(1).toLower();
    return match.hasMatch() && (isSourceTag(tag) || isMacroTag(tag));
}

// Every %{SOURCEn} (or %{PATCHn}) stands for any source (or patch) the spec
// names: which number an unnumbered one gets depends on lines rpm may skip.
QString macroKey(const QString &name)
{
    static const QRegularExpression numbered(QStringLiteral("^(SOURCE|PATCH)[0-9]+$"));
    const QRegularExpressionMatch match = numbered.match(name);
    return match.hasMatch() ? match.captured(1) + QLatin1Char('#') : name;
}

bool sameDefinition(const SStpRpmDefinition &a, const SStpRpmDefinition &b)
{
    return a.name == b.name && a.body == b.body && a.parametric == b.parametric
        && a.expanded == b.expanded;
}

struct SContext
{
    // How often the text was expanded again before; a fault found there
    // says so.
    int level = 0;
    int depth = 0;
    // Whether the forms read are written in the text judged, rather than
    // reached through a macro defined here or a conditional.
    bool written = true;
};

SContext inner(const SContext &context)
{
    return SContext { context.level, context.depth + 1, false };
}

// Reads texts as rpm's engine expands them, for one call of TStpRpmMacros.
class TMacroJudge
{
public:
    TMacroJudge(QHash<QString, QList<SStpRpmDefinition>> &macros, SStpRpmMacroText &result)
        : m_macros(macros)
        , m_result(result)
    { }

    void judge(const QString &text, bool specLine)
    {
        judgeLevels(QStringList { text }, SContext(), specLine);
    }

    void defineText(const QString &definition)
    {
        define(readDefinitionText(definition, false), false, SContext());
    }

private:
    bool failed() const
    {
        return !m_result.fault.isNull();
    }

    void fail(const QString &reason, const SContext &context)
    {
        if (failed())
            return;
        m_result.fault
            = context.level > 0 ? reason + QStringLiteral(" once expanded again") : reason;
    }

    // A text, and what it gives each time rpm expands that again.
    void judgeLevels(QStringList texts, SContext context, bool specLine)
    {
        QSet<QString> seen(texts.begin(), texts.end());
        for (; !texts.isEmpty() && !failed(); ++context.level) {
            if (context.level > MaxLevels) {
                fail(QStringLiteral("expands again more often than the check follows"), context);
                return;
            }
            QStringList next;
            for (const QString &text : std::as_const(texts)) {
                const TSeq seq = read(text, context);
                if (!failed())
                    judgeExpansion(text, seq, context, specLine);
                if (failed())
                    return;
                std::vector<SWay> ways;
                if (givesPercent(seq) && !spell(seq, false, ways)) {
                    failWays(context);
                    return;
                }
                for (const SWay &way : ways) {
                    if (!seen.contains(way.text)) {
                        seen.insert(way.text);
                        next.append(way.text);
                    }
                }
            }
            texts = next;
            specLine = false;
        }
    }

    void judgeExpansion(
        const QString &text, const TSeq &seq, const SContext &context, bool specLine)
    {
        if (joinsPercent(seq))
            fail(QStringLiteral("joins a \"%\" to what a macro gives, a form the check "
                                "does not read"),
                context);
        else if (specLine && leadsWithPercent(seq))
            fail(QStringLiteral("can begin with \"%\" once expanded, so rpm may read it as "
                                "another directive"),
                context);
        else if (specLine)
            recordTags(text, seq, context);
    }

    void failWays(const SContext &context)
    {
        fail(QStringLiteral("expands in more ways than the check follows"), context);
    }

    TSeq read(const QString &text, const SContext &context)
    {
        TSeq seq;
        m_work += text.size();
        if (context.depth >= MaxDepth)
            fail(QStringLiteral("nests macros deeper than rpm expands them"), context);
        else if (m_work > MaxWork)
            fail(QStringLiteral("expands to more text than the check follows"), context);
        const ETag given = context.written ? Text : ReachedText;
        qsizetype at = 0;
        while (at < text.size() && !failed()) {
            const qsizetype percent = text.indexOf(QLatin1Char('%'), at);
            const qsizetype end = percent < 0 ? text.size() : percent;
            appendText(seq, text.mid(at, end - at), given);
            at = percent < 0 ? end : readForm(text, delimitForm(text, percent), context, seq);
        }
        return seq;
    }

    ETag reference(const SContext &context) const
    {
        return context.written ? Reference : ReachedReference;
    }

    qsizetype readForm(const QString &text, const SForm &form, const SContext &context, TSeq &seq)
    {
        switch (form.kind) {
        case EForm::Escape:
        case EForm::Copied:
            appendText(seq, QStringLiteral("%"), context.written ? Text : ReachedText);
            return form.end;
        case EForm::Shell:
            fail(QStringLiteral("runs a shell through %(...)"), context);
            break;
        case EForm::Expression:
            fail(QStringLiteral("evaluates an expression through %[...]"), context);
            break;
        case EForm::Unclosed:
            fail(QStringLiteral("leaves a %1 open").arg(form.name), context);
            break;
        case EForm::Unread:
            fail(QStringLiteral("has a macro form the check does not read, %1")
                     .arg(excerpt(text, form)),
                context);
            break;
        case EForm::Macro:
            return readMacro(text, form, context, seq);
        }
        return text.size();
    }

    qsizetype readMacro(const QString &text, const SForm &form, const SContext &context, TSeq &seq)
    {
        if (form.name == QLatin1String("include")) {
            fail(QStringLiteral("includes a file through %include other than as the spec's "
                                "directive"),
                context);
            return text.size();
        }
        if (const SBuiltin *builtin = findBuiltin(form.name))
            return readBuiltin(text, form, *builtin, context, seq);
        if (!isArgumentForm(form.name) && m_macros.contains(macroKey(form.name))
            && !withinItsExpandedBody(form.name))
            return readDefined(text, form, context, seq);
        return readKept(text, form, context, seq);
    }

    // The text of a conditional, or nothing.
    void appendConditional(const QString &text, const SContext &context, TSeq &seq)
    {
        std::vector<TSeq> ways;
        ways.push_back(read(text, inner(context)));
        ways.emplace_back();
        appendWays(seq, std::move(ways));
    }

    // A macro defined elsewhere, or an argument of the macro being expanded:
    // kept as written, and what it is given judged as a text of its own,
    // since such a macro may expand it again.
    qsizetype readKept(const QString &text, const SForm &form, const SContext &context, TSeq &seq)
    {
        const bool tested = form.test || form.name.startsWith(QLatin1Char('-'));
        if (tested && form.arguments == EArguments::Colon && !form.argumentText.isEmpty()) {
            appendConditional(form.argumentText, context, seq);
            return form.end;
        }
        if (!(tested && form.negate))
            appendText(seq, text.mid(form.start, form.end - form.start), reference(context));
        // The rest of the line is read on as this text is.
        if (form.braced && form.arguments != EArguments::None)
            judgeArguments(form.argumentText, context);
        return form.end;
    }

    void judgeArguments(const QString &arguments, const SContext &context)
    {
        judgeLevels(
            QStringList { arguments }, SContext { context.level, context.depth + 1, true }, false);
    }

    // Arguments rpm expands once and hands on as they are: they must give no
    // "%" that could join what the macro puts around them.
    bool passesArguments(const QString &arguments, const QString &macro, const SContext &context)
    {
        const TSeq seq = read(arguments, inner(context));
        if (!failed() && givesPercent(seq))
            fail(QStringLiteral("passes a \"%\" to %1").arg(macro), context);
        return !failed();
    }

    qsizetype readDefined(
        const QString &text, const SForm &form, const SContext &context, TSeq &seq)
    {
        const QList<SStpRpmDefinition> bodies = m_macros.value(macroKey(form.name));
        const bool parametric = bodies.front().parametric;
        if (std::any_of(bodies.begin(), bodies.end(),
                [parametric](const auto &body) { return body.parametric != parametric; })) {
            fail(QStringLiteral("defines %%1 both with and without options").arg(form.name),
                context);
            return text.size();
        }
        if (form.test)
            return readDefinedTest(form, context, seq);
        if (!parametric) {
            appendSeq(seq, expandBodies(form.name, context));
            if (form.braced && form.arguments != EArguments::None)
                judgeArguments(form.argumentText, context);
            return form.end;
        }
        if (form.arguments != EArguments::None
            && !passesArguments(form.argumentText, QLatin1Char('%') + form.name, context))
            return text.size();
        appendSeq(seq, expandBodies(form.name, context));
        return form.arguments == EArguments::Line ? form.afterArguments : form.end;
    }

    qsizetype readDefinedTest(const SForm &form, const SContext &context, TSeq &seq)
    {
        std::vector<TSeq> ways;
        if (form.arguments == EArguments::Colon && !form.argumentText.isEmpty())
            ways.push_back(read(form.argumentText, inner(context)));
        else if (!form.negate)
            ways.push_back(expandBodies(form.name, context));
        ways.emplace_back();
        appendWays(seq, std::move(ways));
        if (form.arguments == EArguments::Space)
            judgeArguments(form.argumentText, context);
        return form.end;
    }

    // Whether the innermost body of name being expanded is a stored
    // expansion, in which the name was rpm's own when it was expanded.
    bool withinItsExpandedBody(const QString &name) const
    {
        for (auto it = m_expanding.crbegin(); it != m_expanding.crend(); ++it) {
            if (macroKey(it->name) == macroKey(name))
                return it->expanded;
        }
        return false;
    }

    TSeq expandBodies(const QString &name, const SContext &context)
    {
        TSeq seq;
        if (std::any_of(
                m_expanding.begin(), m_expanding.end(), [&name](const SStpRpmDefinition &body) {
                    return macroKey(body.name) == macroKey(name);
                })) {
            fail(QStringLiteral("expands %%1 within itself").arg(name), context);
            return seq;
        }
        std::vector<TSeq> ways;
        for (const SStpRpmDefinition &body : m_macros.value(macroKey(name))) {
            m_expanding.append(body);
            ways.push_back(read(body.body, inner(context)));
            m_expanding.removeLast();
            if (failed())
                break;
        }
        appendWays(seq, std::move(ways));
        return seq;
    }

    qsizetype readBuiltin(const QString &text, const SForm &form, const SBuiltin &builtin,
        const SContext &context, TSeq &seq)
    {
        if (builtin.kind == EBuiltin::Refused)
            fail(QString::fromLatin1(builtin.refusal), context);
        else if (builtin.kind == EBuiltin::Load)
            readLoad(text, form, context);
        else if (form.test)
            fail(QStringLiteral("tests the built-in %%1, which the check does not read")
                     .arg(form.name),
                context);
        else if (builtin.kind == EBuiltin::Define || builtin.kind == EBuiltin::Global)
            return readDefinition(text, form, builtin.kind == EBuiltin::Global, context);
        else
            return readGiving(text, form, builtin.kind, context, seq);
        return failed() ? text.size() : form.end;
    }

    void readLoad(const QString &text, const SForm &form, const SContext &context)
    {
        static const QRegularExpression unread(QStringLiteral("[{}\\s]"));
        const QString &file = form.argumentText;
        if (!form.braced || form.test || form.arguments != EArguments::Colon)
            fail(QStringLiteral("loads a file through a form of %load other than "
                                "%{load:FILE}"),
                context);
        else if (file.contains(QLatin1Char('%')))
            fail(QStringLiteral("loads a file whose name is expanded first, %1")
                     .arg(excerpt(text, form)),
                context);
        else if (file.isEmpty() || file.contains(unread))
            fail(QStringLiteral("loads a file whose name the check does not read, %1")
                     .arg(excerpt(text, form)),
                context);
        else if (!m_result.loaded.contains(file))
            m_result.loaded.append(file);
    }

    qsizetype readDefinition(
        const QString &text, const SForm &form, bool global, const SContext &context)
    {
        if (!form.braced) {
            const SDefinitionText definition = readDefinitionText(text.mid(form.end), false);
            define(definition, global, context);
            return failed() ? text.size() : form.end + definition.length;
        }
        define(readDefinitionText(form.argumentText, true), global, context);
        return failed() ? text.size() : form.end;
    }

    // The built-ins that read nothing: some give nothing, the others give
    // what rpm's own code makes of their arguments, kept as written.
    qsizetype readGiving(
        const QString &text, const SForm &form, EBuiltin kind, const SContext &context, TSeq &seq)
    {
        bool given = form.arguments != EArguments::None;
        QString arguments = form.argumentText;
        qsizetype end = form.end;
        if (form.arguments == EArguments::Line && kind == EBuiltin::Verbose) {
            given = false;
        } else if (!form.braced && form.name == QLatin1String("dnl")) {
            // %dnl takes the rest of its line, unexpanded, the line end too.
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), form.end);
            arguments = text.mid(form.end, lineEnd < 0 ? -1 : lineEnd - form.end);
            given = true;
            end = lineEnd < 0 ? text.size() : lineEnd + 1;
        } else if (form.arguments == EArguments::Line) {
            end = form.afterArguments;
        }
        const QString written = text.mid(form.start, end - form.start);
        switch (kind) {
        case EBuiltin::Quiet:
            if (given)
                judgeArguments(arguments, context);
            break;
        case EBuiltin::Verbose:
            if (given)
                appendConditional(arguments, context, seq);
            else
                appendText(seq, written, reference(context));
            break;
        case EBuiltin::Body:
            appendMacroBody(arguments.trimmed(), written, context, seq);
            break;
        default:
            if (!given || passesArguments(arguments, QLatin1Char('%') + form.name, context))
                appendText(seq, written, reference(context));
            break;
        }
        return failed() ? text.size() : end;
    }

    // %{macrobody:NAME} gives the body as stored, unexpanded.
    void appendMacroBody(
        const QString &name, const QString &written, const SContext &context, TSeq &seq)
    {
        if (name.contains(QLatin1Char('%'))) {
            fail(QStringLiteral("names the macro of %{macrobody:...} through a macro"), context);
            return;
        }
        if (!m_macros.contains(macroKey(name))) {
            appendText(seq, written, reference(context));
            return;
        }
        std::vector<TSeq> ways;
        for (const SStpRpmDefinition &body : m_macros.value(macroKey(name))) {
            ways.emplace_back();
            appendText(ways.back(), body.body, ReachedText);
        }
        appendWays(seq, std::move(ways));
    }

    void define(const SDefinitionText &definition, bool global, const SContext &context)
    {
        if (!definition.fault.isNull()) {
            fail(QStringLiteral("defines a macro rpm rejects: %1").arg(definition.fault), context);
            return;
        }
        const SContext body { context.level, context.depth + 1, true };
        if (!global) {
            addMacro({ definition.name, definition.body, definition.parametric, false }, true);
            judgeLevels(QStringList { definition.body }, body, false);
            return;
        }
        // A %global's body is expanded now, and what it gives each time the
        // macro is expanded.
        const TSeq expanded = read(definition.body, inner(context));
        std::vector<SWay> ways;
        if (failed())
            return;
        if (joinsPercent(expanded))
            fail(QStringLiteral("joins a \"%\" to what a macro gives, a form the check "
                                "does not read"),
                context);
        else if (!spell(expanded, true, ways))
            failWays(context);
        QStringList stored;
        for (const SWay &way : ways) {
            addMacro({ definition.name, way.text, definition.parametric, true }, true);
            stored.append(way.text);
        }
        judgeLevels(stored, SContext { context.level + 1, body.depth, true }, false);
    }

    void addMacro(const SStpRpmDefinition &definition, bool listed)
    {
        const auto same = [&definition](const SStpRpmDefinition &other) {
            return sameDefinition(definition, other);
        };
        QList<SStpRpmDefinition> &bodies = m_macros[macroKey(definition.name)];
        if (std::none_of(bodies.begin(), bodies.end(), same))
            bodies.append(definition);
        QList<SStpRpmDefinition> &defined = m_result.defined;
        if (listed && std::none_of(defined.begin(), defined.end(), same))
            defined.append(definition);
    }

    // A preamble line rpm reads after expanding it keeps its tag's value as
    // a macro; it counts where the value can give a "%" that way.
    void recordTags(const QString &line, const TSeq &seq, const SContext &context)
    {
        if (!namesMacroTag(line) && !givesPercent(seq) && !beginsThroughExpansion(seq))
            return;
        std::vector<SWay> ways;
        if (!spell(seq, true, ways)) {
            failWays(context);
            return;
        }
        for (const SWay &way : ways) {
            const QRegularExpressionMatch match = tagLine().match(way.text);
            const QString tag = match.captured(1).toLower();
            const QString value = trimmedSpace(match.captured(3));
            if (!match.hasMatch())
                continue;
            if (isSourceTag(tag) || (isMacroTag(tag) && match.capturedLength(2) == 0))
                addTagMacro(tag, value);
        }
    }

    void addTagMacro(const QString &tag, const QString &value)
    {
        if (isSourceTag(tag)) {
            // rpm keeps the file's path below %{_sourcedir}; its end is
            // what counts here.
            addMacro(
                { tag.toUpper() + QLatin1Char('0'), QLatin1Char('/') + value, false, true }, false);
            return;
        }
        addMacro({ tag, value, false, true }, false);
        addMacro({ tag.toUpper(), value, false, true }, false);
    }

    QHash<QString, QList<SStpRpmDefinition>> &m_macros;
    SStpRpmMacroText &m_result;
    // The bodies being expanded, innermost last.
    QList<SStpRpmDefinition> m_expanding;
    qint64 m_work = 0;
};

// rpm takes the first word of -D, up to white space, with "-" read as "_"
// and one leading "%" dropped.
QString optionDefinition(const QString &value)
{
    QString definition = value;
    for (qsizetype i = 0; i < definition.size() && !isSpace(definition[i]); ++i) {
        if (definition[i] == QLatin1Char('-'))
            definition[i] = QLatin1Char('_');
    }
    if (definition.startsWith(QLatin1Char('%')))
        definition.remove(0, 1);
    return definition;
}

} // namespace

SStpRpmMacroText TStpRpmMacros::define(const QString &definition)
{
    return defineFromFile(optionDefinition(definition));
}

SStpRpmMacroText TStpRpmMacros::defineFromFile(const QString &definition)
{
    SStpRpmMacroText result;
    TMacroJudge(m_macros, result).defineText(definition);
    return result;
}

void TStpRpmMacros::undefine(const QString &name)
{
    const QString key = macroKey(name.startsWith(QLatin1Char('%')) ? name.mid(1) : name);
    const auto found = m_macros.find(key);
    if (found == m_macros.end())
        return;
    found->removeLast();
    if (found->isEmpty())
        m_macros.erase(found);
}

SStpRpmMacroText TStpRpmMacros::expand(const QString &text)
{
    SStpRpmMacroText result;
    TMacroJudge(m_macros, result).judge(text, false);
    return result;
}

SStpRpmMacroText TStpRpmMacros::specLine(const QString &line)
{
    SStpRpmMacroText result;
    TMacroJudge(m_macros, result).judge(line, true);
    return result;
}
