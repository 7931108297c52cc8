#ifndef PACKEDARCHIVE_H
#define PACKEDARCHIVE_H

#include "archivecontents.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

struct PackedFile
{
    QByteArray name;
    QByteArray group; // empty: the default group
    QByteArray path; // below the sources; empty: the name
    QByteArray data;
    mode_t mode = 0644;
};

struct PackedGroup
{
    QByteArray name;
    QByteArray directory;
    QByteArray parent;
    int mode = 0;
};

// Archives made by the library's own writer from real files: the sources
// are written below a work directory, found along the search path and
// packed onto a stub file there.
class PackedArchive : public ArchiveContents<PackedArchive, PackedFile, PackedGroup>
{
public:
    using File = PackedFile;
    using Group = PackedGroup;

    explicit PackedArchive(const QString &workDirectory);

    PackedArchive &setStub(const QByteArray &stub, mode_t mode = 0755);

    // The library's result code; 0 when the archive was written.
    int write(const QString &output) const;
    // The archive's bytes, empty when it could not be written.
    QByteArray build() const;

    QString sources() const;
    QString stubPath() const;

private:
    bool writeSources() const;

    QString m_work;
    mode_t m_stubMode = 0755;
};

#endif
