/*
 * Compares paths by where they really lead: the part that exists has its links resolved, and the
 * part still to be made is kept as written.
 */
#include "stppathhelpers.h"

#include <QDir>
#include <QFileInfo>

QString stpNearestExistingPath(const QString &path)
{
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    return existing;
}

QString stpResolvedPath(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    const QString existing = stpNearestExistingPath(absolute);
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        return absolute;
    // E.g. /a/b/c, with /a a link to /x and /a/b missing: existing is /a, resolved is /x, and the
    // rest "/b/c" is kept, giving /x/b/c.
    return QDir::cleanPath(resolved + absolute.mid(existing.size()));
}

bool stpIsWithin(const QString &path, const QString &directory)
{
    const QString inner = stpResolvedPath(path);
    QString outer = stpResolvedPath(directory);
    if (inner == outer)
        return true;
    // The slash keeps /opt/foobar from counting as inside /opt/foo.
    if (!outer.endsWith(QLatin1Char('/')))
        outer += QLatin1Char('/');
    return inner.startsWith(outer);
}
