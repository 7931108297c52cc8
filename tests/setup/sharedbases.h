#ifndef SHAREDBASES_H
#define SHAREDBASES_H

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

// Bases below the directory that other users can write to, with and without
// the sticky bit, and one that another user (nobody) owns; and in the
// sticky one links to root's own "real": "theirs" of another user, "ours"
// of root.
inline bool makeBases(const QString &directory)
{
    constexpr uid_t otherUser = 65534;
    const auto made = [&directory](const char *name, mode_t mode, uid_t owner) {
        const QByteArray path = QFile::encodeName(directory + '/' + QLatin1String(name));
        return mkdir(path.constData(), 0700) == 0 && chmod(path.constData(), mode) == 0
            && chown(path.constData(), owner, gid_t(-1)) == 0;
    };
    const auto linked = [&directory](const char *name, uid_t owner) {
        const QByteArray path = QFile::encodeName(directory + '/' + QLatin1String(name));
        return symlink(QFile::encodeName(directory + "/real").constData(), path.constData()) == 0
            && lchown(path.constData(), owner, gid_t(-1)) == 0;
    };
    return made("open", 0777, 0) && made("group", 0770, 0) && made("sticky", 01777, 0)
        && made("nobodys", 0755, otherUser) && made("real", 0755, 0)
        && linked("sticky/theirs", otherUser) && linked("sticky/ours", 0);
}

#endif
