#ifndef PLUGINFIXTURE_H
#define PLUGINFIXTURE_H

#include "../foundation/currentdirectoryguard.h"
#include "../foundation/globalparameters.h"
#include "ulklocale.h"
#include "ulkpluginmanager.h"
#include "ulkstringlistescape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

// Plugin libraries built for the tests, copied into fixture directories so
// that each test decides where they lie and who owns them.
namespace PluginFixture {

// A user id that is not root's.
constexpr uid_t otherUser = 65534;

inline bool runningAsRoot()
{
    return geteuid() == 0;
}

inline QString builtLibrary(const QString &name)
{
    return QStringLiteral(ULK_TEST_PLUGIN_DIR "/lib%1.so").arg(name);
}

// Copies the test library kvw_<name> into the directory as libkvw_<name>.so
// and answers the copy's path, or a null string.
inline QString placeLibrary(const QString &name, const QString &directory)
{
    const QString target = QDir(directory).filePath(QStringLiteral("libkvw_%1.so").arg(name));
    if (!QDir().mkpath(directory)
        || !QFile::copy(builtLibrary(QStringLiteral("kvw_") + name), target))
        return QString();
    return target;
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write(content) == content.size();
}

inline bool giveToOtherUser(const QString &path)
{
    return chown(QFile::encodeName(path).constData(), otherUser, otherUser) == 0;
}

inline bool setMode(const QString &path, mode_t mode)
{
    return chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Makes a plugin file or a directory above it one that root must not trust:
// "file", "directory" or "ancestor" (the directory above that) goes to
// another user, a "+g" or "+o" after it makes it writable by group or
// others, a "+t" writable by others but sticky; "link" gives the file a
// second name. Nothing asked, nothing done.
inline bool spoil(const QString &fault, const QString &file, const QString &directory)
{
    if (fault == QLatin1String("link"))
        return ::link(QFile::encodeName(file).constData(),
                   QFile::encodeName(directory + QStringLiteral("/second")).constData())
            == 0;
    const bool onFile = fault.startsWith(QLatin1String("file"));
    const QString target = onFile                     ? file
        : fault.startsWith(QLatin1String("ancestor")) ? QFileInfo(directory).path()
                                                      : directory;
    const mode_t mode = onFile ? 0644 : 0755;
    if (fault.endsWith(QLatin1String("+g")))
        return setMode(target, mode | S_IWGRP);
    if (fault.endsWith(QLatin1String("+o")))
        return setMode(target, mode | S_IWOTH);
    if (fault.endsWith(QLatin1String("+t")))
        return setMode(target, mode | S_IWOTH | S_ISVTX);
    return fault.isEmpty() || giveToOtherUser(target);
}

// Asks the system's loader without loading anything.
inline bool isLoaded(const QString &path)
{
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

// An empty working directory, the locale de_DE and the search paths the
// test names in front of the fixed ones.
class LoadingFixture
{
public:
    LoadingFixture()
    {
        QDir().mkpath(path(QStringLiteral("cwd")));
        QDir::setCurrent(path(QStringLiteral("cwd")));
        ulkSetLocaleCode(QStringLiteral("de_DE"));
    }

    ~LoadingFixture()
    {
        ulkSetLocaleCode(QString());
    }

    QString path(const QString &name) const
    {
        return m_dir.filePath(name);
    }

    void search(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names)
            paths.append(path(name));
        m_parameters.set(QStringLiteral("PluginPaths"), ulkEscapeStringList(paths));
    }

    // What the manager will search, joined as its warnings show it.
    static QString searchPaths()
    {
        TUlkPluginManager manager;
        manager.buildPluginPaths();
        return manager.pluginPaths().join(QLatin1Char(':'));
    }

    static void expectFailure(const QString &entry)
    {
        QTest::ignoreMessage(QtWarningMsg,
            qPrintable(QStringLiteral("Failed to load %1 from %2").arg(entry, searchPaths())));
    }

private:
    QTemporaryDir m_dir;
    CurrentDirectoryGuard m_cwd;
    GlobalParameters m_parameters;
};

} // namespace PluginFixture

#endif
