#include "stphashprogress.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int ShortestBar = 30;
// rpm gives a package's name 38 columns; a longer text is no package.
constexpr qsizetype LongestPackageLabel = 64;

bool isDigits(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char byte) {
        return std::isdigit(static_cast<unsigned char>(byte));
    });
}

// rpm names a package by its number and a colon when it writes to a
// terminal, and by its name-version-release alone into a pipe: one word
// with a hyphen in it. Its checks are words of the user's language, without
// either form. Marks that begin their line count as a package's.
bool isPackageLabel(const QByteArray &label)
{
    if (label.size() > LongestPackageLabel)
        return false;
    const QByteArray word = label.trimmed();
    if (word.isEmpty())
        return true;
    const bool oneWord = std::none_of(word.begin(), word.end(),
        [](char byte) { return std::isspace(static_cast<unsigned char>(byte)); });
    const qsizetype colon = word.indexOf(':');
    const bool numbered = colon > 0 && colon + 1 < word.size() && isDigits(word.left(colon));
    return oneWord && (numbered || word.indexOf('-') > 0);
}

} // namespace

bool TStpHashProgress::feed(const QByteArray &bytes)
{
    const int before = m_done;
    for (const char byte : bytes) {
        if (byte == '#')
            takeMark();
        else if (byte == '\n')
            endLine();
        else
            takeText(byte);
    }
    return m_done != before;
}

void TStpHashProgress::takeMark()
{
    if (!m_lineHasMarks) {
        m_lineHasMarks = true;
        m_lineCounts = m_barSeen && isPackageLabel(m_label);
    }
    ++m_marksOnLine;
    if (m_lineCounts && m_done < m_total)
        ++m_done;
}

void TStpHashProgress::endLine()
{
    if (!m_barSeen && m_marksOnLine >= ShortestBar) {
        m_barSeen = true;
        m_total = m_marksOnLine;
    }
    m_marksOnLine = 0;
    m_label.clear();
    m_lineHasMarks = false;
}

void TStpHashProgress::takeText(char byte)
{
    if (!m_lineHasMarks && m_label.size() <= LongestPackageLabel)
        m_label.append(byte);
    m_marksOnLine = 0;
}

int TStpHashProgress::done() const
{
    return m_done;
}

int TStpHashProgress::total() const
{
    return m_total;
}

bool TStpHashProgress::barSeen() const
{
    return m_barSeen;
}
