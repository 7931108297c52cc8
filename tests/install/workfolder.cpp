/*
 * Gives an installer child process its own home, temporary and runtime directories inside one
 * temporary directory, which is removed with the object, and builds the environment that points
 * the child at them. The constructor makes the three directories, so they already exist when
 * environment() is handed to the child.
 */
#include "workfolder.h"

#include <QDir>
#include <QFile>

WorkFolder::WorkFolder()
{
    for (const char *directory : { "tmp", "home", "runtime" })
        QDir().mkpath(path(QLatin1String(directory)));
    // The runtime directory gets owner-only access, since XDG_RUNTIME_DIR is expected to be
    // private to its user.
    QFile::setPermissions(
        path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString WorkFolder::path() const
{
    return m_dir.path();
}

QString WorkFolder::path(const QString &name) const
{
    return m_dir.filePath(name);
}

QProcessEnvironment WorkFolder::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_PLUGIN_PATH", ULK_WIZARD_DRIVER_PLUGINS);
    environment.insert("QT_QPA_GENERIC_PLUGINS", "wizarddriver");
    environment.insert("HOME", path(QStringLiteral("home")));
    environment.insert("XDG_CONFIG_HOME", path(QStringLiteral("home/.config")));
    environment.insert("TMPDIR", path(QStringLiteral("tmp")));
    // TEMP and TMP are dropped so that TMPDIR is the only temporary-directory variable the child
    // sees.
    environment.remove("TEMP");
    environment.remove("TMP");
    environment.insert("XDG_RUNTIME_DIR", path(QStringLiteral("runtime")));
    return environment;
}
