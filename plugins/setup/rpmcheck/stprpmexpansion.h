#ifndef STPRPMEXPANSION_H
#define STPRPMEXPANSION_H

#include <QByteArray>
#include <QString>

#include <vector>

// What an expansion gives, told symbolically: text with the origin of each
// character, and where a macro can have more than one body or a
// conditional may give its text or nothing, a choice among the ways it
// can go.
class TStpRpmExpansion
{
public:
    // Where a character of an expansion comes from.
    enum class ETag : char {
        // Text rpm gives, written in the text judged: literal text, the "%"
        // of "%%" and a "%" rpm copies.
        Text = 't',
        // Text given through a macro defined here or a conditional's text.
        ReachedText = 'T',
        // A macro defined elsewhere, kept as written: rpm's own, or none.
        Reference = 'r',
        // The same, reached through a macro defined here or a conditional.
        ReachedReference = 'R',
    };

    // One text the expansion can give, and whether a "%" of it is given.
    struct SWay
    {
        QString text;
        bool givesPercent = false;
    };

    void appendText(const QString &text, ETag tag);
    void append(TStpRpmExpansion &&more);
    // A choice among the ways; one way is no choice, none gives nothing.
    void appendWays(std::vector<TStpRpmExpansion> &&ways);

    // Whether a way gives a "%" as text.
    bool givesPercent() const;
    // Whether a line of the expansion can begin with a "%" other than that
    // of a macro the line itself names. The spec reader splits the
    // expansion into lines, skips white space and takes a line that begins
    // with %include as the directive; a macro written in the line may give
    // nothing.
    bool leadsWithPercent() const;
    // Whether a "%" the expansion gives can stand right before a macro the
    // check keeps as written: expanded again, rpm reads the "%" with what
    // that macro gives, which the check does not know.
    bool joinsPercent() const;
    // Whether the expansion can begin with what a macro defined here or a
    // conditional gives, so that a preamble tag may come from there.
    bool beginsThroughExpansion() const;
    // The texts the expansion can give; false when they are more than the
    // check follows, in ways or in the text of them all. Unless every way
    // is asked for, a choice that gives no "%" and follows no "%" given
    // takes its first way only: nothing before a given "%" reads
    // differently for what the choice gives.
    bool spell(bool every, std::vector<SWay> &ways) const;

private:
    // A run of text, or, when it has ways, a choice among them.
    struct SRun
    {
        QString text;
        QByteArray tags;
        std::vector<TStpRpmExpansion> ways;

        bool givesPercent() const;
    };

    void appendRun(SRun &&run);
    // The same, charging the characters built against the room left.
    bool spell(bool every, std::vector<SWay> &ways, qsizetype &room) const;
    template <typename TStep> int walk(int states, const TStep &step) const;

    std::vector<SRun> m_runs;
};

#endif
