#ifndef STPHASHPROGRESS_H
#define STPHASHPROGRESS_H

#include <QByteArray>

// Follows the rows of hash marks with which rpm shows its progress. The
// output is read as a stream, so the same bytes give the same progress
// however the reads happen to split them. The first line that ends in 30 or
// more marks sets the total; the marks of later lines count as done, up to
// the total, on the lines of the packages rpm installs. The lines of its
// checks before that, "Verifying..." and "Preparing..." in whatever language
// rpm speaks, write nothing.
class TStpHashProgress
{
public:
    // True when done moved.
    bool feed(const QByteArray &bytes);

    int done() const;
    int total() const;
    bool barSeen() const;

private:
    void takeMark();
    void endLine();
    void takeText(char byte);

    int m_total = 100;
    int m_done = 0;
    int m_marksOnLine = 0;
    bool m_barSeen = false;
    // The line's text before its first mark, as far as it is needed to
    // tell a package's line.
    QByteArray m_label;
    bool m_lineHasMarks = false;
    bool m_lineCounts = false;
};

#endif
