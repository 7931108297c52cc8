/*
 * Reads what rpm would read a file for, into an SStpListedFiles: the names a manifest gives, or
 * the files a spec includes. The lists flag says whether the file is read as a list at all, and a
 * non-null fault refuses it. The caller checks each name in turn.
 */
#include "stprpmlistedfiles.h"

#include "ulktexthelpers.h"

#include <QRegularExpression>

namespace {

const QByteArray packageMagic("\xed\xab\xee\xdb");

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

} // namespace

SStpListedFiles stpRpmManifestNames(QIODevice &file)
{
    SStpListedFiles listed;
    QByteArray content = file.read(packageMagic.size());
    // A file that begins with these four bytes is not a manifest. It comes back with lists false
    // and no names.
    if (content == packageMagic)
        return listed;
    content += file.readAll();
    QString text;
    for (const QByteArray &line : content.split('\n')) {
        const qsizetype comment = line.indexOf('#');
        const QByteArray named = (comment < 0 ? line : line.first(comment)).trimmed();
        if (named.isEmpty())
            continue;
        // A line that starts with a control character marks the file as not text, so lists stays
        // false.
        if (static_cast<unsigned char>(named[0]) < 32)
            return listed;
        text += ulkDecodeUtf8Piece(named) + QLatin1Char(' ');
    }
    // From here the file counts as a list, even when no line is left.
    listed.lists = true;
    const QString quoted = quoting(text);
    // Any quote or backslash refuses every name, not just the one that holds it.
    if (!quoted.isNull())
        listed.fault = QStringLiteral("has %1 in its names").arg(quoted);
    else
        listed.names = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return listed;
}

SStpListedFiles stpRpmSpecIncludes(const QByteArray &content)
{
    // This only matches %include at the start of a line, with spaces or tabs before it, and takes
    // the first run of non-space characters as the name.
    static const QRegularExpression include(
        QStringLiteral("^[ \\t]*%include[ \\t]+(\\S+)"), QRegularExpression::MultilineOption);
    SStpListedFiles listed;
    listed.lists = true;
    for (auto it = include.globalMatch(ulkDecodeUtf8Piece(content)); it.hasNext();) {
        const QString name = it.next().captured(1);
        // rpm expands the name's macros first; what they give is not told here.
        if (name.contains(QLatin1Char('%'))) {
            // Names gathered before this point stay in the result next to the fault.
            listed.fault = QStringLiteral("includes a file named by a macro, %1").arg(name);
            return listed;
        }
        listed.names.append(name);
    }
    return listed;
}
