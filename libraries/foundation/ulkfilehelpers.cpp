/*
 * Path helpers over QFileInfo and QDir: they find a writable temporary directory, compare paths,
 * create directory chains, pick a free name, test whether a directory or file can be made, and
 * test a directory for emptiness. The creation checks treat a dangling symbolic link as a taken
 * name, so they never write through it or replace it.
 */
#include "ulkfilehelpers.h"

#include "ulktexthelpers.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace {

// A dangling symbolic link takes its name as much as a file does.
bool nameTaken(const QFileInfo &info)
{
    return info.exists() || info.isSymLink();
}

bool isDotEntry(const QString &name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

QString nameFromPattern(const QString &pattern, int counter)
{
    return QString(pattern).replace(QLatin1String("%1"), QString::number(counter));
}

} // namespace

QString ulkTempDirectory()
{
    // A candidate whose expansion is empty is skipped by the isEmpty test below.
    static const QString candidates = QStringLiteral("${TMPDIR}:${TEMP}:${TMP}:/tmp:/var/tmp");
    // Split before expanding, so that a value holding ":" stays one candidate.
    for (const QString &candidate : candidates.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString path = ulkExpandEnvironment(candidate);
        const QFileInfo info(path);
        if (!path.isEmpty() && info.isDir() && info.isWritable())
            return path;
    }
    return QString();
}

bool ulkSamePath(const QString &a, const QString &b)
{
    const QChar backslash = QLatin1Char('\\');
    const QChar slash = QLatin1Char('/');
    return QString(a).replace(backslash, slash) == QString(b).replace(backslash, slash);
}

bool ulkMakePath(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Cleaning the absolute path drops a trailing "/" and "." parts, so fileName() below names the
    // last directory; e.g. "a/b/" becomes "<cwd>/a/b".
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    // At "/" the parent equals the path itself, so the recursion ends when even the root is not a
    // directory.
    if (parent == info.absoluteFilePath())
        return false;
    return ulkMakePath(parent) && QDir(parent).mkdir(info.fileName());
}

bool ulkUniqueFileName(
    const QString &directory, QString &name, const QString &pattern, int &counter, int limit)
{
    const QFileInfo directoryInfo(directory);
    if (!directoryInfo.isDir())
        return false;
    const QDir dir(directoryInfo.filePath());
    // The counter must be able to step past the limit.
    limit = std::min(limit, INT_MAX - 1);
    QString candidate = name;
    while (counter <= limit) {
        // Counter 0 with a non-empty name tries the name as given; any other counter, or an empty
        // name, tries the pattern. E.g. name "x", counter 0 and pattern "x%1" try "x", then "x1",
        // "x2" and so on.
        if (counter != 0 || candidate.isEmpty())
            candidate = nameFromPattern(pattern, counter);
        const bool taken = nameTaken(QFileInfo(dir.filePath(candidate)));
        ++counter;
        if (!taken) {
            name = candidate;
            return true;
        }
    }
    return false;
}

bool ulkCanCreateDirectory(const QString &path, bool keep)
{
    const QFileInfo info(QDir::cleanPath(path));
    if (nameTaken(info))
        return info.isDir() && info.isWritable();
    const QString name = info.fileName();
    QDir parent(info.absolutePath());
    // A path such as "/" has an empty last name after cleaning, and nothing can be made there.
    if (name.isEmpty() || !parent.mkdir(name))
        return false;
    if (!keep)
        parent.rmdir(name);
    return true;
}

bool ulkCanCreateFile(const QString &path, bool keep)
{
    const QFileInfo info(path);
    if (nameTaken(info))
        return info.isFile() && info.isWritable();
    if (path.isEmpty())
        return false;
    // Exclusive creation: a name planted after the check above, a symbolic
    // link included, makes the open fail instead of being written through.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.close();
    if (!keep)
        file.remove();
    return true;
}

bool ulkIsDirEmpty(const QDir &directory)
{
    const QStringList entries = directory.entryList();
    return std::all_of(entries.cbegin(), entries.cend(), isDotEntry);
}
