/*
 * Reads and writes single string entries of the program's settings store. Each call opens its own
 * QSettings, and short names are placed below one global group.
 */
#include "ulksettings.h"

#include "ulklog.h"

namespace {

QString settingsKey(const QString &name)
{
    // For example "/a/b" is used as it is, while "viewer/zoom" becomes "/ckvw/global/viewer/zoom".
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return QStringLiteral("/ckvw/global/") + name;
}

} // namespace

std::unique_ptr<QSettings> ulkOpenSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QStringLiteral("Kivrel"), QStringLiteral("Setup"));
}

QString ulkReadSetting(const QString &name)
{
    const auto settings = ulkOpenSettings();
    const QString key = settingsKey(name);
    // A missing entry reads as null and a present one never does, so a caller can tell a missing
    // entry from an empty one.
    if (!settings->contains(key))
        return QString();
    const QString value = settings->value(key).toString();
    // The store may hand back an empty entry as null; it is still there.
    return value.isNull() ? QStringLiteral("") : value;
}

void ulkWriteSetting(const QString &name, const QString &value, bool persistent)
{
    // A non-persistent write changes nothing in the store.
    if (!persistent)
        return;
    const auto settings = ulkOpenSettings();
    const QString key = settingsKey(name);
    settings->setValue(key, value);
    // sync writes at once and sets the status, so a failed write is logged here before the object
    // goes out of scope.
    settings->sync();
    if (settings->status() != QSettings::NoError)
        ulkLogInstance()->error(
            QStringLiteral("Could not write setting %1 to %2").arg(key, settings->fileName()));
}
