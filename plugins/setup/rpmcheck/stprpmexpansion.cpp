/*
 * Builds and examines a symbolic expansion: a list of runs, each either text with one tag byte per
 * character or a choice among nested expansions. appendText, append and appendWays build it, and
 * neighbouring text runs are merged. The three walkers use walk to run a small bit-set automaton
 * over every way at once, taking the union of the states that each way of a choice ends in, so
 * their cost grows with the size of the tree, not with the number of ways. spell lists whole texts
 * instead, bounded by MaxWays ways and a MaxSpelled character budget that the whole recursion
 * shares.
 */
#include "stprpmexpansion.h"

#include "stprpmcharacters.h"

#include <algorithm>
#include <utility>

namespace {

using Tag = TStpRpmExpansion::ETag;

// How many ways the check follows, and how much text it builds for them in
// all, charged as it is built: a few ways of a long text are as many
// characters as many ways of a short one.
constexpr size_t MaxWays = 256;
constexpr qsizetype MaxSpelled = qsizetype(1) << 22;

// Stop is -1, with all bits set, so no union of the automata's flags 1 and 2 can equal it.
constexpr int Stop = -1;

bool isText(Tag tag)
{
    return tag == Tag::Text || tag == Tag::ReachedText;
}

// Flags of the three automata. A set of states is their bitwise union, since after a choice a walk
// can be in more than one state.
enum ELine { LineStart = 1, LineMiddle = 2 };
enum EJoin { AfterPercent = 1, Elsewhere = 2 };
enum EBegin { AtBeginning = 1, PastBeginning = 2 };

} // namespace

void TStpRpmExpansion::appendText(const QString &text, ETag tag)
{
    // One tag per character keeps text and tags the same length, which walk and givesPercent rely
    // on when they index both together.
    appendRun(SRun { text, QByteArray(text.size(), char(tag)), {} });
}

void TStpRpmExpansion::append(TStpRpmExpansion &&more)
{
    for (SRun &run : more.m_runs)
        appendRun(std::move(run));
}

void TStpRpmExpansion::appendWays(std::vector<TStpRpmExpansion> &&ways)
{
    // A single way is spliced in run by run, and no ways appends nothing, so a stored choice
    // always has at least two ways.
    if (ways.size() == 1)
        append(std::move(ways.front()));
    else if (!ways.empty())
        m_runs.push_back(SRun { QString(), QByteArray(), std::move(ways) });
}

void TStpRpmExpansion::appendRun(SRun &&run)
{
    // Empty text runs are dropped and a text run joins a text run before it, so no two text runs
    // stand next to each other.
    if (run.ways.empty() && run.text.isEmpty())
        return;
    if (run.ways.empty() && !m_runs.empty() && m_runs.back().ways.empty()) {
        m_runs.back().text += run.text;
        m_runs.back().tags += run.tags;
        return;
    }
    m_runs.push_back(std::move(run));
}

bool TStpRpmExpansion::SRun::givesPercent() const
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && isText(Tag(tags[i])))
            return true;
    }
    return std::any_of(
        ways.begin(), ways.end(), [](const TStpRpmExpansion &way) { return way.givesPercent(); });
}

bool TStpRpmExpansion::givesPercent() const
{
    return std::any_of(
        m_runs.begin(), m_runs.end(), [](const SRun &run) { return run.givesPercent(); });
}

// Runs a small automaton over every way the expansion can go: step maps a
// character and the set of states before it to the set after it, or to
// Stop.
template <typename TStep> int TStpRpmExpansion::walk(int states, const TStep &step) const
{
    for (const SRun &run : m_runs) {
        // The run's text is stepped first and then its choice. Each way of the choice starts from
        // the same states.
        for (qsizetype i = 0; i < run.text.size() && states != Stop; ++i)
            states = step(run.text[i], Tag(run.tags[i]), states);
        if (states == Stop)
            return Stop;
        if (!run.ways.empty()) {
            int after = 0;
            for (const TStpRpmExpansion &way : run.ways) {
                const int wayStates = way.walk(states, step);
                if (wayStates == Stop)
                    return Stop;
                after |= wayStates;
            }
            states = after;
        }
    }
    return states;
}

bool TStpRpmExpansion::leadsWithPercent() const
{
    const auto step = [](QChar c, Tag tag, int states) {
        int after = 0;
        if (states & LineStart) {
            // At a line start, white space and a reference the line names keep the start open,
            // because that reference may give nothing. A "%" from anywhere else stops the walk:
            // blanks, a reference, then a text "%" all stop it.
            if (stpRpmIsSpace(c) || tag == Tag::Reference)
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
    return walk(LineStart, step) == Stop;
}

bool TStpRpmExpansion::joinsPercent() const
{
    const auto step = [](QChar c, Tag tag, int states) {
        // A character of a kept reference, reached or not, stops the walk when it follows a text
        // "%". A text "%" sets AfterPercent, and anything else clears it.
        if ((states & AfterPercent) && !isText(tag))
            return Stop;
        return c == QLatin1Char('%') && isText(tag) ? int(AfterPercent) : int(Elsewhere);
    };
    return walk(Elsewhere, step) == Stop;
}

bool TStpRpmExpansion::beginsThroughExpansion() const
{
    const auto step = [](QChar, Tag tag, int states) {
        if (!(states & AtBeginning))
            return states;
        // Only characters before the first text character matter. References may give nothing and
        // keep the beginning open, a reached character stops the walk, and plain text closes the
        // beginning.
        if (tag == Tag::ReachedText || tag == Tag::ReachedReference)
            return Stop;
        return tag == Tag::Reference ? states : (states & ~AtBeginning) | PastBeginning;
    };
    return walk(AtBeginning, step) == Stop;
}

bool TStpRpmExpansion::spell(bool every, std::vector<SWay> &ways) const
{
    qsizetype room = MaxSpelled;
    return spell(every, ways, room);
}

bool TStpRpmExpansion::spell(bool every, std::vector<SWay> &ways, qsizetype &room) const
{
    ways.assign(1, SWay());
    for (const SRun &run : m_runs) {
        const bool percent = run.givesPercent();
        if (run.ways.empty()) {
            // A text run is charged once for each way it is copied into: 10 characters over 3 ways
            // cost 30.
            room -= run.text.size() * qsizetype(ways.size());
            if (room < 0)
                return false;
            for (SWay &way : ways) {
                way.text += run.text;
                way.givesPercent = way.givesPercent || percent;
            }
            continue;
        }
        std::vector<SWay> choices;
        for (const TStpRpmExpansion &choice : run.ways) {
            std::vector<SWay> spelled;
            // Every way of the choice is spelled against the same room, and all the texts are
            // pooled. There is at least one, because each spelling starts with one way.
            if (!choice.spell(every, spelled, room))
                return false;
            choices.insert(choices.end(), spelled.begin(), spelled.end());
        }
        std::vector<SWay> next;
        for (const SWay &way : ways) {
            // Only the first choice is combined unless every way is asked for or a "%" comes
            // before or inside the choice. With ways "a" and "b" and a choice "x"/"y" with no "%",
            // the result is "ax" and "bx"; with a "%" there are four ways.
            const bool all = every || way.givesPercent || percent;
            for (size_t i = 0; i < (all ? choices.size() : 1); ++i) {
                room -= way.text.size() + choices[i].text.size();
                if (room < 0)
                    return false;
                next.push_back(SWay {
                    way.text + choices[i].text, way.givesPercent || choices[i].givesPercent });
            }
            // The limit is checked after each earlier way has been combined with its choices.
            if (next.size() > MaxWays)
                return false;
        }
        ways = std::move(next);
    }
    return true;
}
