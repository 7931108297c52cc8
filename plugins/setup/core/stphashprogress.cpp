#include "stphashprogress.h"

namespace {

constexpr int ShortestBar = 30;

const QByteArray checkLabels[] = { QByteArrayLiteral("Verifying"), QByteArrayLiteral("Preparing") };
constexpr qsizetype LongestCheckLabel = 9;

bool isCheckLabel(const QByteArray &label)
{
    for (const QByteArray &check : checkLabels) {
        if (label.startsWith(check))
            return true;
    }
    return false;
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
        m_lineCounts = m_barSeen && !isCheckLabel(m_label);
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
    if (!m_lineHasMarks && m_label.size() < LongestCheckLabel)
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
