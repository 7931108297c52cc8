#include "stprpmrcfile.h"

#include "ulktexthelpers.h"

#include <QRegularExpression>

SStpListedFiles stpRpmRcIncludes(const QByteArray &content)
{
    // Measured with rpm 4.18: the keyword ends at white space or the colon
    // and is compared without regard to case; the name is opened as written.
    static const QRegularExpression line(QStringLiteral("^\\s*([^\\s:]+)\\s*:\\s*(\\S+)"));
    SStpListedFiles listed;
    listed.lists = true;
    for (const QByteArray &text : content.split('\n')) {
        const QRegularExpressionMatch match = line.match(ulkDecodeUtf8Piece(text));
        if (match.hasMatch()
            && match.captured(1).compare(QLatin1String("include"), Qt::CaseInsensitive) == 0)
            listed.names.append(match.captured(2));
    }
    return listed;
}
