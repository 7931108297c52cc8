/*
 * Judges texts as rpm's macro engine would expand them, refusing any form whose outcome the check
 * cannot follow. Each public call of TStpRpmMacros builds a TMacroJudge over the shared macro
 * table and a fresh result. The judge reads a text form by form into a TStpRpmExpansion, which can
 * hold alternative ways. Defined macros are expanded from their stored bodies, and unknown or
 * argument forms are kept as references. Shells, expressions, unclosed and unread forms are
 * refused. When a result can still give a "%", each spelling is read again at the next level. The
 * first fault found stays in the result, as do the macros defined and the files named by
 * %{load:...}.
 */
#include "stprpmmacros.h"

#include "stprpmcharacters.h"
#include "stprpmexpansion.h"
#include "stprpmmacroform.h"
#include "stprpmpreamble.h"
#include "stprpmreleasetables.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

// Measured with rpm 4.18.0: how its macro engine expands each form, and
// how %define and %global store a body.

namespace {

using Tag = TStpRpmExpansion::ETag;
using Way = TStpRpmExpansion::SWay;

// rpm stops an expansion nested this deep.
constexpr int MaxDepth = 64;
// How often the check follows a text expanded again, and how much text it
// reads and builds in all, before it refuses what it cannot finish.
constexpr int MaxLevels = 64;
// Work is counted in characters, so the cap is 4194304 characters read or copied over one call.
constexpr qint64 MaxWork = qint64(1) << 22;

// level counts re-expansions of a result, while depth counts bodies, arguments and conditionals
// nested inside one reading.
struct SContext
{
    // How often the text was expanded again before; a fault found there
    // says so.
    int level = 0;
    // Compared against MaxDepth each time a text is read.
    int depth = 0;
    // Whether the forms read are written in the text judged, rather than
    // reached through a macro defined here or a conditional.
    bool written = true;
};

// A body or conditional is read one level deeper at the same expansion level, and its forms count
// as reached rather than written, which changes the tags of their text and references.
SContext inner(const SContext &context)
{
    return SContext { context.level, context.depth + 1, false };
}

// Reads texts as rpm's engine expands them, for one call of TStpRpmMacros.
class TMacroJudge
{
public:
    // The table is held by reference, so macros defined during one call stay for the next calls on
    // the same TStpRpmMacros.
    TMacroJudge(TStpRpmMacroTable &macros, SStpRpmMacroText &result)
        : m_macros(macros)
        , m_result(result)
    { }

    void judge(const QString &text, bool specLine)
    {
        // A fresh context: level 0, depth 0, forms written in the text itself.
        judgeLevels(QStringList { text }, SContext(), specLine);
    }

    void defineText(const QString &definition)
    {
        // A definition given whole is handled like an unbraced %define: stored unexpanded, not as
        // a %global.
        define(stpRpmReadDefinitionText(definition, false), false, SContext());
    }

    // rpm may hold its own value of the macro instead, which a reference
    // to the macro as it was before stands for. rpm reads no file by these
    // macros' values.
    void keep(const SStpRpmDefinition &macro)
    {
        // Two bodies are kept: the value given, and "%{NAME}", standing for rpm's own value. The
        // second is flagged as stored expanded, so a %{NAME} read inside it finds the name in
        // withinItsExpandedBody and is kept as a reference instead of being refused as expanding
        // within itself.
        m_macros.addKept(macro);
        m_macros.addKept({ macro.name, QStringLiteral("%{%1}").arg(macro.name), false, true });
        // The value is judged one level deep as a written text.
        judgeLevels(QStringList { macro.body }, SContext { 0, 1, true }, false);
    }

private:
    bool failed() const
    {
        // A null fault means nothing has failed; an empty but non-null fault would still count as
        // a failure.
        return !m_result.fault.isNull();
    }

    void fail(const QString &reason, const SContext &context)
    {
        // Only the first reason is kept; later faults found while unwinding are dropped.
        if (failed())
            return;
        m_result.fault
            = context.level > 0 ? reason + QStringLiteral(" once expanded again") : reason;
    }

    // A text, and what it gives each time rpm expands that again.
    void judgeLevels(QStringList texts, SContext context, bool specLine)
    {
        // seen spans every level, so a spelling reached twice is followed only once, which stops
        // texts that keep giving each other from looping.
        QSet<QString> seen(texts.begin(), texts.end());
        for (; !texts.isEmpty() && !failed(); ++context.level) {
            // Levels 0 through MaxLevels are followed; a further level fails.
            if (context.level > MaxLevels) {
                fail(QStringLiteral("expands again more often than the check follows"), context);
                return;
            }
            QStringList next;
            for (const QString &text : std::as_const(texts)) {
                const TStpRpmExpansion seq = read(text, context);
                if (!failed())
                    judgeExpansion(text, seq, context, specLine);
                if (failed())
                    return;
                std::vector<Way> ways;
                // Only an expansion that can give a "%" is spelled out. Each distinct spelling
                // becomes a text of the next level, since rpm may expand it again. A false answer
                // from spell means there are too many ways to follow.
                if (seq.givesPercent() && !seq.spell(false, ways)) {
                    failWays(context);
                    return;
                }
                for (const Way &way : ways) {
                    if (!seen.contains(way.text)) {
                        seen.insert(way.text);
                        next.append(way.text);
                    }
                }
            }
            texts = next;
            // Only the line as written is a spec line; what its expansion gives later is not read
            // as a directive.
            specLine = false;
        }
    }

    void judgeExpansion(
        const QString &text, const TStpRpmExpansion &seq, const SContext &context, bool specLine)
    {
        // The checks go in order: a joined "%" is refused first, then, on a spec line only, a
        // leading "%". Tags are recorded only when both pass.
        if (seq.joinsPercent())
            fail(QStringLiteral("joins a \"%\" to what a macro gives, a form the check "
                                "does not read"),
                context);
        else if (specLine && seq.leadsWithPercent())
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

    // What the expansion builds counts as it is built: each text read, and
    // each body given as it stands.
    bool charge(qsizetype characters, const SContext &context)
    {
        // The count is kept across every text and level of one judge, not per text.
        m_work += characters;
        if (m_work > MaxWork)
            fail(QStringLiteral("expands to more text than the check follows"), context);
        return !failed();
    }

    TStpRpmExpansion read(const QString &text, const SContext &context)
    {
        TStpRpmExpansion seq;
        // Past the depth limit the fault stops the loop below, so the text is not read at all.
        if (context.depth >= MaxDepth)
            fail(QStringLiteral("nests macros deeper than rpm expands them"), context);
        else
            charge(text.size(), context);
        const Tag given = context.written ? Tag::Text : Tag::ReachedText;
        qsizetype at = 0;
        while (at < text.size() && !failed()) {
            const qsizetype percent = text.indexOf(QLatin1Char('%'), at);
            const qsizetype end = percent < 0 ? text.size() : percent;
            seq.appendText(text.mid(at, end - at), given);
            // Plain text up to each "%" is appended as it stands, and reading resumes where the
            // form reader says. A failing form answers text.size(), which ends the loop.
            at = percent < 0 ? end : readForm(text, stpRpmDelimitForm(text, percent), context, seq);
        }
        return seq;
    }

    Tag reference(const SContext &context) const
    {
        return context.written ? Tag::Reference : Tag::ReachedReference;
    }

    qsizetype readForm(const QString &text, const SStpRpmForm &form, const SContext &context,
        TStpRpmExpansion &seq)
    {
        switch (form.kind) {
        case EStpRpmForm::Escape:
        case EStpRpmForm::Copied:
            // An escape "%%" and a copied "%" both give a single literal "%".
            seq.appendText(QStringLiteral("%"), context.written ? Tag::Text : Tag::ReachedText);
            return form.end;
        case EStpRpmForm::Shell:
            fail(QStringLiteral("runs a shell through %(...)"), context);
            break;
        case EStpRpmForm::Expression:
            fail(QStringLiteral("evaluates an expression through %[...]"), context);
            break;
        case EStpRpmForm::Unclosed:
            fail(QStringLiteral("leaves a %1 open").arg(form.name), context);
            break;
        case EStpRpmForm::Unread:
            fail(QStringLiteral("has a macro form the check does not read, %1")
                     .arg(stpRpmFormExcerpt(text, form)),
                context);
            break;
        case EStpRpmForm::Macro:
            return readMacro(text, form, context, seq);
        }
        // Every refused form lands here and answers the text's end, so reading stops.
        return text.size();
    }

    qsizetype readMacro(const QString &text, const SStpRpmForm &form, const SContext &context,
        TStpRpmExpansion &seq)
    {
        // %include is refused in any macro text; the spec reader handles it only as a directive.
        if (form.name == QLatin1String("include")) {
            fail(QStringLiteral("includes a file through %include other than as the spec's "
                                "directive"),
                context);
            return text.size();
        }
        // Built-ins come first. Next, a defined name is expanded, unless it is an argument form or
        // is met inside its own stored expansion. Anything else is kept as written.
        if (const SStpRpmBuiltin *builtin = stpRpmBuiltin(form.name))
            return readBuiltin(text, form, *builtin, context, seq);
        if (!stpRpmIsArgumentForm(form.name) && m_macros.contains(form.name)
            && !withinItsExpandedBody(form.name))
            return readDefined(text, form, context, seq);
        return readKept(text, form, context, seq);
    }

    // The text of a conditional, or nothing.
    void appendConditional(const QString &text, const SContext &context, TStpRpmExpansion &seq)
    {
        // A conditional takes one of two ways: its text read one level deeper, or an empty
        // expansion for nothing.
        std::vector<TStpRpmExpansion> ways;
        ways.push_back(read(text, inner(context)));
        ways.emplace_back();
        seq.appendWays(std::move(ways));
    }

    // A macro defined elsewhere, or an argument of the macro being expanded:
    // kept as written, and what it is given judged as a text of its own,
    // since such a macro may expand it again.
    qsizetype readKept(const QString &text, const SStpRpmForm &form, const SContext &context,
        TStpRpmExpansion &seq)
    {
        // A "-f" form behaves like a "?" test of whether the option was given. With non-empty
        // colon text, such as "%{-f:x}", the result is "x" or nothing.
        const bool tested = form.test || form.name.startsWith(QLatin1Char('-'));
        if (tested && form.arguments == EStpRpmArguments::Colon && !form.argumentText.isEmpty()) {
            appendConditional(form.argumentText, context, seq);
            return form.end;
        }
        // A negated test without colon text leaves no reference at all.
        if (!(tested && form.negate))
            seq.appendText(text.mid(form.start, form.end - form.start), reference(context));
        // The rest of the line is read on as this text is.
        if (form.braced && form.arguments != EStpRpmArguments::None)
            judgeArguments(form.argumentText, context);
        return form.end;
    }

    void judgeArguments(const QString &arguments, const SContext &context)
    {
        // Arguments are judged one level deeper as a text written on its own, each level they give
        // included.
        judgeLevels(
            QStringList { arguments }, SContext { context.level, context.depth + 1, true }, false);
    }

    // Arguments rpm expands once and hands on as they are: they must give no
    // "%" that could join what the macro puts around them.
    bool passesArguments(const QString &arguments, const QString &macro, const SContext &context)
    {
        // The arguments are read once. Any "%" they could give is refused, since the macro places
        // them unread beside its own text.
        const TStpRpmExpansion seq = read(arguments, inner(context));
        if (!failed() && seq.givesPercent())
            fail(QStringLiteral("passes a \"%\" to %1").arg(macro), context);
        return !failed();
    }

    qsizetype readDefined(const QString &text, const SStpRpmForm &form, const SContext &context,
        TStpRpmExpansion &seq)
    {
        // Every stored body of the name is looked up, and all must agree on whether they take
        // options.
        const QList<SStpRpmDefinition> bodies = m_macros.bodies(form.name);
        const bool parametric = bodies.front().parametric;
        if (std::any_of(bodies.begin(), bodies.end(),
                [parametric](const auto &body) { return body.parametric != parametric; })) {
            fail(QStringLiteral("defines %%1 both with and without options").arg(form.name),
                context);
            return text.size();
        }
        if (form.test)
            return readDefinedTest(form, context, seq);
        // A macro without options expands each stored body as one alternative way, and its braced
        // arguments are judged apart. An unbracketed form answers end, so the rest of the line is
        // read on normally.
        if (!parametric) {
            seq.append(expandBodies(form.name, context));
            if (form.braced && form.arguments != EStpRpmArguments::None)
                judgeArguments(form.argumentText, context);
            return form.end;
        }
        // A macro with options needs arguments that give no "%". In the line form it takes the
        // rest of the line and answers afterArguments, past an escaped line feed.
        if (form.arguments != EStpRpmArguments::None
            && !passesArguments(form.argumentText, QLatin1Char('%') + form.name, context))
            return text.size();
        seq.append(expandBodies(form.name, context));
        return form.arguments == EStpRpmArguments::Line ? form.afterArguments : form.end;
    }

    qsizetype readDefinedTest(
        const SStpRpmForm &form, const SContext &context, TStpRpmExpansion &seq)
    {
        // Examples: "%{?x:y}" gives "y" or nothing, "%{?x}" gives x's bodies or nothing, and
        // "%{!?x}" gives only nothing.
        std::vector<TStpRpmExpansion> ways;
        if (form.arguments == EStpRpmArguments::Colon && !form.argumentText.isEmpty())
            ways.push_back(read(form.argumentText, inner(context)));
        else if (!form.negate)
            ways.push_back(expandBodies(form.name, context));
        ways.emplace_back();
        seq.appendWays(std::move(ways));
        if (form.arguments == EStpRpmArguments::Space)
            judgeArguments(form.argumentText, context);
        return form.end;
    }

    // Whether the innermost body of name being expanded is a stored
    // expansion, in which the name was rpm's own when it was expanded.
    bool withinItsExpandedBody(const QString &name) const
    {
        // The search runs innermost first, so only the nearest body of the same name decides.
        for (auto it = m_expanding.crbegin(); it != m_expanding.crend(); ++it) {
            if (TStpRpmMacroTable::sameMacro(it->name, name))
                return it->expanded;
        }
        return false;
    }

    TStpRpmExpansion expandBodies(const QString &name, const SContext &context)
    {
        TStpRpmExpansion seq;
        // Any body of the same name anywhere in the chain, not just the innermost, counts as
        // recursion and is refused.
        if (std::any_of(
                m_expanding.begin(), m_expanding.end(), [&name](const SStpRpmDefinition &body) {
                    return TStpRpmMacroTable::sameMacro(body.name, name);
                })) {
            fail(QStringLiteral("expands %%1 within itself").arg(name), context);
            return seq;
        }
        std::vector<TStpRpmExpansion> ways;
        // Each stored body is one way. It is pushed on m_expanding while it is read so that nested
        // forms can see it, and popped even when reading fails.
        for (const SStpRpmDefinition &body : m_macros.bodies(name)) {
            m_expanding.append(body);
            ways.push_back(read(body.body, inner(context)));
            m_expanding.removeLast();
            if (failed())
                break;
        }
        seq.appendWays(std::move(ways));
        return seq;
    }

    qsizetype readBuiltin(const QString &text, const SStpRpmForm &form,
        const SStpRpmBuiltin &builtin, const SContext &context, TStpRpmExpansion &seq)
    {
        // Refused built-ins fail with their own reason. %load is checked and listed. Any other
        // tested built-in is refused. %define and %global store a macro. The rest give text.
        if (builtin.kind == EStpRpmBuiltin::Refused)
            fail(QString::fromLatin1(builtin.refusal), context);
        else if (builtin.kind == EStpRpmBuiltin::Load)
            readLoad(text, form, context);
        else if (form.test)
            fail(QStringLiteral("tests the built-in %%1, which the check does not read")
                     .arg(form.name),
                context);
        else if (builtin.kind == EStpRpmBuiltin::Define || builtin.kind == EStpRpmBuiltin::Global)
            return readDefinition(text, form, builtin.kind == EStpRpmBuiltin::Global, context);
        else
            return readGiving(text, form, builtin.kind, context, seq);
        // Only refused, load and tested built-ins reach here; a failure stops the reading,
        // otherwise it resumes after the form.
        return failed() ? text.size() : form.end;
    }

    void readLoad(const QString &text, const SStpRpmForm &form, const SContext &context)
    {
        // Braces and whitespace in a load name make it unreadable to the check.
        static const QRegularExpression unread(QStringLiteral("[{}\\s]"));
        const QString &file = form.argumentText;
        // Only a braced, untested %{load:FILE} with a literal, non-empty name is accepted, and
        // each file is listed once, in the order met.
        if (!form.braced || form.test || form.arguments != EStpRpmArguments::Colon)
            fail(QStringLiteral("loads a file through a form of %load other than "
                                "%{load:FILE}"),
                context);
        else if (file.contains(QLatin1Char('%')))
            fail(QStringLiteral("loads a file whose name is expanded first, %1")
                     .arg(stpRpmFormExcerpt(text, form)),
                context);
        else if (file.isEmpty() || file.contains(unread))
            fail(QStringLiteral("loads a file whose name the check does not read, %1")
                     .arg(stpRpmFormExcerpt(text, form)),
                context);
        else if (!m_result.loaded.contains(file))
            m_result.loaded.append(file);
    }

    qsizetype readDefinition(
        const QString &text, const SStpRpmForm &form, bool global, const SContext &context)
    {
        // An unbraced %define takes its definition from the text after its name, and the reading
        // resumes after the length that definition used. A braced one reads its argument text.
        if (!form.braced) {
            const SStpRpmDefinitionText definition
                = stpRpmReadDefinitionText(text.mid(form.end), false);
            define(definition, global, context);
            return failed() ? text.size() : form.end + definition.length;
        }
        define(stpRpmReadDefinitionText(form.argumentText, true), global, context);
        return failed() ? text.size() : form.end;
    }

    // The built-ins that read nothing: some give nothing, the others give
    // what rpm's own code makes of their arguments, kept as written.
    qsizetype readGiving(const QString &text, const SStpRpmForm &form, EStpRpmBuiltin kind,
        const SContext &context, TStpRpmExpansion &seq)
    {
        // %verbose with line arguments is treated as having none. An unbraced %dnl takes its line
        // through the line feed. Other line forms end at afterArguments.
        bool given = form.arguments != EStpRpmArguments::None;
        QString arguments = form.argumentText;
        qsizetype end = form.end;
        if (form.arguments == EStpRpmArguments::Line && kind == EStpRpmBuiltin::Verbose) {
            given = false;
        } else if (!form.braced && form.name == QLatin1String("dnl")) {
            // %dnl takes the rest of its line, unexpanded, the line end too.
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), form.end);
            arguments = text.mid(form.end, lineEnd < 0 ? -1 : lineEnd - form.end);
            given = true;
            end = lineEnd < 0 ? text.size() : lineEnd + 1;
        } else if (form.arguments == EStpRpmArguments::Line) {
            end = form.afterArguments;
        }
        const QString written = text.mid(form.start, end - form.start);
        switch (kind) {
        // %quiet gives nothing of its own; only its arguments are judged.
        case EStpRpmBuiltin::Quiet:
            if (given)
                judgeArguments(arguments, context);
            break;
        case EStpRpmBuiltin::Verbose:
            // With arguments %verbose gives them or nothing; without, it is kept as written.
            if (given)
                appendConditional(arguments, context, seq);
            else
                seq.appendText(written, reference(context));
            break;
        case EStpRpmBuiltin::Body:
            appendMacroBody(stpRpmTrimmed(arguments), written, context, seq);
            break;
        default:
            // Any other giving built-in is kept as written, once its arguments, if any, are shown
            // to give no "%".
            if (!given || passesArguments(arguments, QLatin1Char('%') + form.name, context))
                seq.appendText(written, reference(context));
            break;
        }
        return failed() ? text.size() : end;
    }

    // %{macrobody:NAME} gives the body as stored, unexpanded.
    void appendMacroBody(
        const QString &name, const QString &written, const SContext &context, TStpRpmExpansion &seq)
    {
        // The name must be written plainly. An unknown name keeps the form as written. A known one
        // gives each stored body as a way, charged to the work count, tagged as reached text and
        // never expanded.
        if (name.contains(QLatin1Char('%'))) {
            fail(QStringLiteral("names the macro of %{macrobody:...} through a macro"), context);
            return;
        }
        if (!m_macros.contains(name)) {
            seq.appendText(written, reference(context));
            return;
        }
        std::vector<TStpRpmExpansion> ways;
        for (const SStpRpmDefinition &body : m_macros.bodies(name)) {
            if (!charge(body.body.size(), context))
                return;
            ways.emplace_back();
            ways.back().appendText(body.body, Tag::ReachedText);
        }
        seq.appendWays(std::move(ways));
    }

    void define(const SStpRpmDefinitionText &definition, bool global, const SContext &context)
    {
        // A definition rpm would reject stops the judge with rpm's reason.
        if (!definition.fault.isNull()) {
            fail(QStringLiteral("defines a macro rpm rejects: %1").arg(definition.fault), context);
            return;
        }
        const SContext body { context.level, context.depth + 1, true };
        // A %define body is stored unexpanded as one body not flagged expanded, then judged one
        // level deeper as a text of its own.
        if (!global) {
            addMacro({ definition.name, definition.body, definition.parametric, false }, true);
            judgeLevels(QStringList { definition.body }, body, false);
            return;
        }
        // A %global's body is expanded now, and what it gives each time the
        // macro is expanded.
        const TStpRpmExpansion expanded = read(definition.body, inner(context));
        std::vector<Way> ways;
        if (failed())
            return;
        // Each spelling of a %global becomes a stored body flagged expanded. Those bodies are
        // judged at the next level, since using the macro expands them again.
        if (expanded.joinsPercent())
            fail(QStringLiteral("joins a \"%\" to what a macro gives, a form the check "
                                "does not read"),
                context);
        else if (!expanded.spell(true, ways))
            failWays(context);
        QStringList stored;
        for (const Way &way : ways) {
            addMacro({ definition.name, way.text, definition.parametric, true }, true);
            stored.append(way.text);
        }
        judgeLevels(stored, SContext { context.level + 1, body.depth, true }, false);
    }

    void addMacro(const SStpRpmDefinition &definition, bool listed)
    {
        // Macros taken from preamble tags go into the table but not into the result's defined
        // list, and each listed definition appears there once.
        m_macros.add(definition);
        if (listed && !m_result.defined.contains(definition))
            m_result.defined.append(definition);
    }

    // A preamble line rpm reads after expanding it keeps its tag's value as
    // a macro.
    void recordTags(const QString &line, const TStpRpmExpansion &seq, const SContext &context)
    {
        // No answer from stpRpmTagMacros means the tags come out in too many ways to follow.
        const std::optional<QList<SStpRpmDefinition>> macros = stpRpmTagMacros(line, seq);
        if (!macros) {
            failWays(context);
            return;
        }
        for (const SStpRpmDefinition &macro : *macros)
            addMacro(macro, false);
    }

    TStpRpmMacroTable &m_macros;
    SStpRpmMacroText &m_result;
    // The bodies being expanded, innermost last.
    QList<SStpRpmDefinition> m_expanding;
    qint64 m_work = 0;
};

} // namespace

SStpRpmMacroText TStpRpmMacros::define(const QString &definition)
{
    // An option's text is first turned by stpRpmOptionDefinition into the form a file line gives,
    // then defined the same way.
    return defineFromFile(stpRpmOptionDefinition(definition));
}

SStpRpmMacroText TStpRpmMacros::defineFromFile(const QString &definition)
{
    SStpRpmMacroText result;
    TMacroJudge(m_macros, result).defineText(definition);
    return result;
}

SStpRpmMacroText TStpRpmMacros::defineFromRcFile(const SStpRpmDefinition &macro)
{
    // A value without a "%" gives itself, as rpm's own values do, which
    // the check keeps as written.
    SStpRpmMacroText result;
    // Only a value with a "%" is stored and judged; others leave the table untouched and the
    // result empty.
    if (macro.body.contains(QLatin1Char('%')))
        TMacroJudge(m_macros, result).keep(macro);
    return result;
}

void TStpRpmMacros::undefine(const QString &name)
{
    // Removing the name goes straight to the table, with no judge and no result.
    m_macros.undefine(name);
}

SStpRpmMacroText TStpRpmMacros::expand(const QString &text)
{
    SStpRpmMacroText result;
    // An ordinary text: a leading "%" in the result is allowed and no tags are recorded.
    TMacroJudge(m_macros, result).judge(text, false);
    return result;
}

SStpRpmMacroText TStpRpmMacros::specLine(const QString &line)
{
    SStpRpmMacroText result;
    // A spec line: a result that can begin with "%" is refused, and preamble tags are stored as
    // macros.
    TMacroJudge(m_macros, result).judge(line, true);
    return result;
}
