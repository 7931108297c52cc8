/*
 * Follows a bar of '#' marks in a child's output, fed in chunks whose state carries over, so a
 * line split between calls still counts. The first line of at least 30 marks sets the total; every
 * later mark advances the count, capped at that total.
 */
#include "stphashprogress.h"

namespace {

constexpr int ShortestBar = 30;

} // namespace

bool TStpHashProgress::feed(const QByteArray &bytes)
{
    const int before = m_done;
    for (const char byte : bytes) {
        if (byte == '#') {
            if (!m_barSeen)
                ++m_marksOnLine;
            else if (m_done < m_total)
                ++m_done;
            continue;
        }
        // Any other byte ends the run of marks, so a shorter line, or one broken by other
        // characters, never becomes the bar.
        if (byte == '\n' && !m_barSeen && m_marksOnLine >= ShortestBar) {
            m_barSeen = true;
            m_total = m_marksOnLine;
        }
        m_marksOnLine = 0;
    }
    // True only when the count moved.
    return m_done != before;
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
