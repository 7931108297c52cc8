#ifndef OTHERSTREE_H
#define OTHERSTREE_H

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

// A directory of the other account's (nobody, 65534) with files and a
// subdirectory in it, as a mount left in a tree to remove may show it
// (root only).
inline bool makeOthersTree(const QString &path)
{
    if (!QDir().mkpath(path + "/sub"))
        return false;
    for (const QString name : { "notes.txt", "sub/deeper.txt" }) {
        QFile file(path + '/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write("the other account's\n") <= 0)
            return false;
    }
    for (const QString name : { "", "/notes.txt", "/sub", "/sub/deeper.txt" }) {
        const QByteArray entry = QFile::encodeName(path + name);
        if (::chown(entry.constData(), 65534, 65534) != 0 || ::chmod(entry.constData(), 0755) != 0)
            return false;
    }
    return true;
}

// What lstat tells of each entry of the tree at the path, a file or a
// directory, the top one too: name, owner, group, mode and size.
inline QStringList treeState(const QString &path)
{
    QStringList entries { path };
    QDirIterator below(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (below.hasNext())
        entries.append(below.next());
    QStringList state;
    for (const QString &entry : entries) {
        struct stat status;
        if (::lstat(QFile::encodeName(entry).constData(), &status) != 0)
            state.append(entry + " missing");
        else
            state.append(QStringLiteral("%1 %2:%3 %4 %5")
                             .arg(entry.mid(path.size()), QString::number(status.st_uid),
                                 QString::number(status.st_gid), QString::number(status.st_mode, 8),
                                 QString::number(status.st_size)));
    }
    state.sort();
    return state;
}

#endif
