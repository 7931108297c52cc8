#include "stprpmmanifest.h"

#include "ulktexthelpers.h"

#include <QRegularExpression>

namespace {

const QByteArray packageMagic("\xed\xab\xee\xdb");

// rpm reads a manifest with fgets into BUFSIZ - 1 bytes, the NUL
// included: measured with rpm 4.18, a line of 8190 bytes, its line feed not
// counted, comes at once, and the rest of a longer one as a line of its own.
constexpr qsizetype ManifestLineBytes = 8190;

// rpm takes a manifest's text apart as a shell would; only names that need
// no quoting are told here as rpm tells them.
QString quoting(const QString &text)
{
    if (text.contains(QLatin1Char('\'')) || text.contains(QLatin1Char('"')))
        return QStringLiteral("a quote");
    if (text.contains(QLatin1Char('\\')))
        return QStringLiteral("a backslash");
    return QString();
}

// rpm takes a line that begins so for binary, and the file for no manifest;
// its test is on a signed char.
bool beginsBinary(const QByteArray &named)
{
    const auto first = static_cast<unsigned char>(named[0]);
    return first < 32 || first > 127;
}

// The text of the names, the comment lines left out; null, with the fault,
// when rpm would read them otherwise. rpm ends its line at a NUL byte and
// goes on with what follows the next line feed.
QString manifestText(const QByteArray &content, QString &fault)
{
    if (content.contains('\0')) {
        fault = QStringLiteral("has a NUL byte");
        return QString();
    }
    QString text;
    for (const QByteArray &line : content.split('\n')) {
        if (line.size() > ManifestLineBytes) {
            fault = QStringLiteral("has a line longer than the %1 bytes rpm reads at once")
                        .arg(ManifestLineBytes);
            return QString();
        }
        // Measured with rpm 4.18: only a "#" that begins the line makes a
        // comment; one after a blank or a name is a name of its own or part
        // of one.
        const QByteArray named = line.trimmed();
        if (line.startsWith('#') || named.isEmpty())
            continue;
        if (beginsBinary(named)) {
            fault = QStringLiteral(
                "has a line that begins with a control character or a byte above 127");
            return QString();
        }
        text += ulkDecodeUtf8Piece(named) + QLatin1Char(' ');
    }
    const QString quoted = quoting(text);
    if (text.isEmpty())
        fault = QStringLiteral("lists no file");
    else if (!quoted.isNull())
        fault = QStringLiteral("has %1 in its names").arg(quoted);
    return fault.isNull() ? text : QString();
}

} // namespace

SStpListedFiles stpRpmManifestNames(QIODevice &file)
{
    SStpListedFiles listed;
    QByteArray content = file.read(packageMagic.size());
    if (content == packageMagic)
        return listed;
    content += file.readAll();
    listed.lists = true;
    const QString text = manifestText(content, listed.fault);
    if (listed.fault.isNull())
        listed.names = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return listed;
}
