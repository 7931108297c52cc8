#include "stprpmenvironment.h"

#include "ulkfiletrust.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace {

// What rpm keeps of our environment; the rest is left out, as sudo's
// env_reset leaves it. Measured on rpm 4.18 and popt 1.19, by the names
// their libraries ask for and the files rpm opens, what rpm reads there
// besides: HOME, for ~/.popt, ~/.rpmrc and ~/.rpmmacros; RPM_CONFIGDIR,
// which moves its whole configuration, the Lua of init.lua included;
// RPM_POPTEXEC_PATH, where its popt file finds rpmkeys, rpmdb, rpmsign and
// rpmspec; LUA_CPATH and LUA_CPATH_5_3, the C modules Lua's require loads
// (rpm sets the Lua path itself, not that one); TMPDIR and SQLITE_TMPDIR,
// where its database writes temporary files; SOURCE_DATE_EPOCH, for builds
// only. Debian's default _dbpath runs bash, which runs the file BASH_ENV
// names first.
bool kept(const QString &name, const QString &value)
{
    // How popt splits the command line, which the check reads the same way.
    if (name == QLatin1String("POSIXLY_CORRECT") || name == QLatin1String("POSIX_ME_HARDER"))
        return true;
    // rpm is run along it, and scriptlets get rpm's own.
    if (name == QLatin1String("PATH"))
        return true;
    // The user's locale for what rpm and its scriptlets format. A value
    // with a "/" names a locale or catalog by its path, ".." and all.
    const bool locale = name == QLatin1String("LANG") || name.startsWith(QLatin1String("LC_"));
    return locale && !value.contains(QLatin1Char('/'));
}

// The handler reads rpm's words as rpm writes them untranslated ("already
// installed", "error:"): its messages come in the C locale, which LANGUAGE
// does not change. LC_ALL would override that; it becomes the default for
// the rest, as it was.
void untranslatedMessages(QProcessEnvironment &environment)
{
    const QString all = environment.value(QStringLiteral("LC_ALL"));
    if (!all.isEmpty()) {
        const QStringList names = environment.keys();
        for (const QString &name : names) {
            if (name.startsWith(QLatin1String("LC_")))
                environment.remove(name);
        }
        environment.insert(QStringLiteral("LANG"), all);
    }
    environment.remove(QStringLiteral("LC_ALL"));
    environment.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
}

} // namespace

QString stpRpmOwnHome(QString &fault)
{
    const struct passwd *user = ::getpwuid(::geteuid());
    const QString home = user && user->pw_dir ? QFile::decodeName(user->pw_dir) : QString();
    if (!home.startsWith(QLatin1Char('/'))) {
        fault = QStringLiteral("the password database gives uid %1 no home")
                    .arg(QString::number(::geteuid()));
        return QString();
    }
    const SUlkDirectoryPath closed = ulkOpenClosedDirectoryPath(home);
    if (!closed.directory.isValid()) {
        fault = closed.fault.isNull() ? QStringLiteral("the home %1 cannot be opened").arg(home)
                                      : closed.fault;
        return QString();
    }
    return closed.path;
}

QProcessEnvironment stpRpmEnvironment(const QProcessEnvironment &ours, const QString &home)
{
    QProcessEnvironment environment;
    const QStringList names = ours.keys();
    for (const QString &name : names) {
        const QString value = ours.value(name);
        if (kept(name, value))
            environment.insert(name, value);
    }
    untranslatedMessages(environment);
    environment.insert(QStringLiteral("HOME"), home);
    return environment;
}

const QStringList &stpRpmOwnFiles()
{
    // Measured with strace on rpm 4.18, in every mode: what it opens of its
    // configuration directory (the one built in, since RPM_CONFIGDIR is left
    // out), of the system's and of its HOME; "*" stands for the vendor's
    // directory (debian, redhat) and the platform. A file a new release
    // reads by itself goes here.
    static const QStringList files {
        // popt's aliases, read before the command line.
        QStringLiteral("/usr/lib/rpm/rpmpopt-*"),
        QStringLiteral("/etc/popt"),
        QStringLiteral("/etc/popt.d/*"),
        QStringLiteral("~/.popt"),
        // The rc files, and the platform.
        QStringLiteral("/usr/lib/rpm/rpmrc"),
        QStringLiteral("/usr/lib/rpm/*/rpmrc"),
        QStringLiteral("/etc/rpmrc"),
        QStringLiteral("~/.rpmrc"),
        QStringLiteral("/etc/rpm/platform"),
        // The macro path, unless --macros gives another.
        QStringLiteral("/usr/lib/rpm/macros"),
        QStringLiteral("/usr/lib/rpm/macros.d/macros.*"),
        QStringLiteral("/usr/lib/rpm/platform/*/macros"),
        QStringLiteral("/usr/lib/rpm/fileattrs/*.attr"),
        QStringLiteral("/usr/lib/rpm/*/macros"),
        QStringLiteral("/etc/rpm/macros.*"),
        QStringLiteral("/etc/rpm/macros"),
        QStringLiteral("/etc/rpm/*/macros"),
        QStringLiteral("~/.rpmmacros"),
        // The Lua rpm runs when it starts Lua.
        QStringLiteral("/usr/lib/rpm/init.lua"),
    };
    return files;
}
