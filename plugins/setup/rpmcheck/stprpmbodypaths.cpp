#include "stprpmbodypaths.h"

#include "stprpmcharacters.h"

namespace {

// The runs of the body that are absolute paths as they stand.
QStringList pathRuns(const QString &body)
{
    QStringList paths;
    QString path;
    bool inPath = false;
    int openBraces = 0;
    const auto endPath = [&] {
        if (inPath)
            paths.append(path);
        inPath = false;
    };
    const auto startsPath = [&body](qsizetype at) {
        return body[at] == QLatin1Char('/')
            && (at == 0 || stpRpmIsSpace(body[at - 1]) || body[at - 1] == QLatin1Char(':')
                || body[at - 1] == QLatin1Char('='));
    };
    for (qsizetype at = 0; at < body.size(); ++at) {
        const QChar c = body[at];
        const QChar next = at + 1 < body.size() ? body[at + 1] : QChar();
        if (c == QLatin1Char('%') && next == QLatin1Char('%')) {
            path += inPath ? QString(c) : QString();
            ++at;
        } else if (c == QLatin1Char('%')) {
            endPath();
            openBraces += next == QLatin1Char('{') ? 1 : 0;
        } else if (stpRpmIsSpace(c) || (c == QLatin1Char('}') && openBraces > 0)) {
            endPath();
            openBraces -= c == QLatin1Char('}') ? 1 : 0;
        } else if (inPath) {
            path += c;
        } else if (startsPath(at)) {
            inPath = true;
            path = c;
        }
    }
    endPath();
    return paths;
}

} // namespace

QStringList stpRpmBodyPaths(const QString &body)
{
    QStringList paths;
    for (const QString &run : pathRuns(body)) {
        paths.append(run);
        const QStringList elements = run.split(QLatin1Char(':'));
        for (const QString &element : elements.mid(1)) {
            if (element.startsWith(QLatin1Char('/')))
                paths.append(element);
        }
    }
    return paths;
}
