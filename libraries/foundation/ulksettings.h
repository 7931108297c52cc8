#ifndef ULKSETTINGS_H
#define ULKSETTINGS_H

#include <QSettings>
#include <QString>

#include <memory>

// The program's persistent settings store. It is named by a fixed
// organisation and application, so a renamed installer reads the same store.
std::unique_ptr<QSettings> ulkOpenSettings();

// A name starting with "/" is a key of its own; any other name lives under
// "/ckvw/global/". A missing entry reads as a null string.
QString ulkReadSetting(const QString &name);
void ulkWriteSetting(const QString &name, const QString &value, bool persistent);

#endif
