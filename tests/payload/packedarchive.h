#ifndef PACKEDARCHIVE_H
#define PACKEDARCHIVE_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

// Archives made by the library's own writer from real files: the sources
// are written below a work directory, found along the search path and
// packed onto a stub file there.
class PackedArchive
{
public:
    struct File
    {
        QByteArray name;
        QByteArray group; // empty: the default group
        QByteArray path; // below the sources; empty: the name
        QByteArray data;
        mode_t mode = 0644;
    };
    struct Group
    {
        QByteArray name;
        QByteArray directory;
        QByteArray parent;
        int mode = 0;
    };

    explicit PackedArchive(const QString &workDirectory);

    PackedArchive &setStub(const QByteArray &stub, mode_t mode = 0755);
    PackedArchive &addGroup(const Group &group);
    PackedArchive &addFile(const File &file);
    PackedArchive &setCustomData(const QByteArray &custom);

    // The library's result code; 0 when the archive was written.
    int write(const QString &output) const;
    // The archive's bytes, empty when it could not be written.
    QByteArray build() const;

    QString sources() const;
    QString stubPath() const;

private:
    bool writeSources() const;

    QString m_work;
    QByteArray m_stub = "STUB";
    mode_t m_stubMode = 0755;
    QList<Group> m_groups;
    QList<File> m_files;
    QByteArray m_custom;
};

#endif
