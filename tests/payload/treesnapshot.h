/*
 * Records a directory tree as a map from relative path to octal mode, plus content for regular
 * files, so two trees can be compared with one QCOMPARE. QDirIterator walks every entry, hidden
 * ones included. lstat reads each entry's own mode, so a symbolic link shows the link type rather
 * than its target's.
 */
#ifndef TREESNAPSHOT_H
#define TREESNAPSHOT_H

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

#include <sys/stat.h>

// Every path below a directory with its octal mode and, for files, ":" and
// the content; links are not followed.
inline QMap<QString, QString> snapshot(const QString &root)
{
    QMap<QString, QString> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status;
        lstat(QFile::encodeName(path).constData(), &status);
        // The mode keeps its type bits, so a regular file with 0644 shows as 100644.
        QString description = QString::number(status.st_mode, 8);
        if (S_ISREG(status.st_mode)) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            // The content goes through Latin-1, so each byte maps to exactly one character and
            // binary data compares exactly.
            description += QLatin1Char(':') + QString::fromLatin1(file.readAll());
        }
        entries.insert(QDir(root).relativeFilePath(path), description);
    }
    return entries;
}

// The map sorts its keys, so the paths come back in sorted order.
inline QStringList pathsOf(const QMap<QString, QString> &entries)
{
    return entries.keys();
}

#endif
