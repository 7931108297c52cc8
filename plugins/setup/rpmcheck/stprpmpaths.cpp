/*
 * Finds the files rpm reads and checks each against the file rule. stpRpmGlobbed expands a pattern
 * as rpm would. stpRpmTrustedPath opens an entry that exists, and stpRpmMissingPath judges one
 * that does not by its nearest existing directory. Both then pass the resulting path through
 * readAsChecked, which refuses a path rpm's shell-like rereading would turn into another name.
 */
#include "stprpmpaths.h"

#include "stprpminputs.h"
#include "ulkdescriptorhelpers.h"
#include "ulkfiletrust.h"
#include "ulktexthelpers.h"

#include <QFile>
#include <QFileInfo>

#include <glob.h>

namespace {

// rpm takes a file word apart again as a shell would, quotes and
// backslashes out, and expands it: the path, when it holds nothing that
// would make rpm read another name; null, with the reason, when not.
QString readAsChecked(const QString &path, const QString &kind, QString &fault)
{
    // Null means the path has no such character; otherwise the result names it for the reason.
    const QString character = stpRpmShellCharacter(path);
    if (character.isNull())
        return path;
    fault = QStringLiteral("the %1 %2 has %3 in its path").arg(kind, path, character);
    return QString();
}

} // namespace

bool stpRpmGlobbed(const QString &pattern, const QString &home, QStringList &matches)
{
    // Only "~" and "~/..." take home; "~user" is left to GLOB_TILDE. For example, "~/x.spec" with
    // home "/home/b" becomes "/home/b/x.spec".
    const bool ownHome = pattern == QLatin1String("~") || pattern.startsWith(QLatin1String("~/"));
    const QString expanded = ownHome ? home + pattern.mid(1) : pattern;
    glob_t found {};
    const int result
        = ::glob(QFile::encodeName(expanded).constData(), GLOB_BRACE | GLOB_TILDE, nullptr, &found);
    // Matches are appended, never cleared first; on any glob failure, no match included, nothing
    // is added and false is returned.
    for (size_t i = 0; result == 0 && i < found.gl_pathc; ++i)
        matches.append(ulkDecodeUtf8Piece(found.gl_pathv[i]));
    ::globfree(&found);
    return result == 0;
}

QString stpRpmTrustedPath(const QString &path, const QString &kind, bool directory,
    TUlkFileDescriptor &opened, QString &fault)
{
    QString checkedPath;
    opened.reset(directory ? ulkOpenTrustedDirectory(path, fault, &checkedPath)
                           : ulkOpenTrustedFile(path, fault, &checkedPath));
    if (!opened.isValid()) {
        // The opener may have set its own reason; this general one fills in only when it left
        // fault null.
        if (fault.isNull())
            fault = QStringLiteral("the %1 %2 cannot be opened").arg(kind, path);
        return QString();
    }
    return readAsChecked(checkedPath, kind, fault);
}

QString stpRpmMissingPath(const QString &path, const QString &kind, QString &fault)
{
    const QFileInfo file(path);
    const SUlkDirectoryPath above = ulkOpenClosedDirectoryPath(file.path(), true);
    if (!above.directory.isValid()) {
        fault = QStringLiteral("the %1 %2 is missing, and another user could make it: %3")
                    .arg(kind, path, above.fault);
        return QString();
    }
    // The path is the existing directory's checked path followed by the missing components and the
    // file name. For example, "/a/b/c.spec" with only "/a" there gives "/a" joined with
    // "b/c.spec".
    return readAsChecked(ulkJoinedPath(above.path,
                             (above.missing + QStringList(file.fileName())).join(QLatin1Char('/'))),
        kind, fault);
}
