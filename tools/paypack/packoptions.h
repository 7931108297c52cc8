#ifndef PACKOPTIONS_H
#define PACKOPTIONS_H

#include <QList>
#include <QString>

// What the packing tool was asked to do, read from its command line.
struct PackOptions
{
    struct Group
    {
        QString name;
        QString directory;
        QString parent;
        int mode = 0; // 0: the library's default
    };
    struct File
    {
        QString name;
        QString path; // empty: the name
        QString group; // empty: "default"
    };

    QString stub;
    QString output;
    QString searchPath = QStringLiteral(".");
    QString customData; // a file whose bytes become the custom data
    QList<Group> groups;
    QList<File> files;
    bool help = false;
};

QString packUsage();

// Reads the arguments after the program name, in the local encoding; the
// error text is null when they were understood.
QString readPackOptions(int count, const char *const *arguments, PackOptions *options);

#endif
