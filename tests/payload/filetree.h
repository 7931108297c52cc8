#ifndef FILETREE_H
#define FILETREE_H

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QString>

#include <sys/stat.h>

// Files of test trees: made with a mode, read back, listed.

inline bool writeFile(const QString &path, const QByteArray &data, mode_t mode = 0644)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    file.close();
    return chmod(QFile::encodeName(path).constData(), mode) == 0;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same bytes for the same seed.
inline QByteArray randomBytes(int size, quint32 seed = 1)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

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
        QString description = QString::number(status.st_mode, 8);
        if (S_ISREG(status.st_mode)) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            description += QLatin1Char(':') + QString::fromLatin1(file.readAll());
        }
        entries.insert(QDir(root).relativeFilePath(path), description);
    }
    return entries;
}

inline QStringList pathsOf(const QMap<QString, QString> &entries)
{
    return entries.keys();
}

#endif
