/*
 * Small platform helpers: code-name tables for architectures and regions, program arguments,
 * timing, the primary screen and a process-wide cached application path. The architecture code is
 * fixed at 0, so its name lookup finds nothing and architecture matching accepts every list.
 */
#include "ulksystemhelpers.h"

#include "ulklog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>

#include <chrono>
#include <sys/time.h>
#include <thread>

namespace {

struct CodeName
{
    int code;
    const char *name;
};

constexpr CodeName Architectures[] = { { 1, "ia32" }, { 2, "ia64" }, { 3, "amd64" } };
constexpr CodeName Regions[]
    = { { 1, "americas" }, { 2, "emea" }, { 3, "asia-pacific" }, { -1, "beta" } };

// Linear scan; a code absent from the table gives a null string, which callers use to tell that
// nothing was found.
template <size_t Size> QString nameOf(const CodeName (&table)[Size], int code)
{
    for (const CodeName &entry : table) {
        if (entry.code == code)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

QString &cachedAppPath()
{
    static QString path;
    return path;
}

} // namespace

int ulkArchitectureCode()
{
    return 0;
}

QString ulkArchitectureName()
{
    return nameOf(Architectures, ulkArchitectureCode());
}

bool ulkArchitectureMatches(const QString &list)
{
    static const QRegularExpression whiteSpace(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString name = ulkArchitectureName().toLower();
    if (name.isEmpty())
        return true;
    // Case-insensitive whole-word match: "IA32  amd64" matches amd64, but "amd" alone would not.
    return list.toLower().split(whiteSpace, Qt::SkipEmptyParts).contains(name);
}

QString ulkRegionName(int code)
{
    const QString name = nameOf(Regions, code);
    return name.isNull() ? QStringLiteral("unknown") : name;
}

int ulkRegionCode(const QString &name)
{
    for (const CodeName &entry : Regions) {
        if (name == QLatin1String(entry.name))
            return entry.code;
    }
    // No entry uses 0, so it marks an unknown name; the comparison is case-sensitive.
    return 0;
}

QString ulkSystemVolumePath()
{
    return QStringLiteral("/");
}

QString ulkArgv(int index)
{
    if (!QCoreApplication::instance())
        return QString();
    // QStringList::value answers a null string for a negative index or one past the end.
    return QCoreApplication::arguments().value(index);
}

bool ulkSleep(int microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    return true;
}

int ulkMicroseconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    // Only the 0 to 999999 part within the current second, so it starts again from 0 each second.
    return int(now.tv_usec);
}

QRect ulkScreenGeometry()
{
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->geometry() : QRect();
}

bool ulkSystemRestart(const QString &message, unsigned long timeout)
{
    ulkLog(QStringLiteral("Initiating system restart \"%1\" with timeout %2")
               .arg(message, QString::number(timeout)));
    return false;
}

QString ulkCachedAppPath()
{
    return cachedAppPath();
}

void ulkSetCachedAppPath(const QString &path)
{
    cachedAppPath() = path;
}
