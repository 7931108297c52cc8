#ifndef ULKTRANSLATIONFILES_H
#define ULKTRANSLATIONFILES_H

#include <QString>

// Translation files live in "<directory>/l10n" and are named
// "<name>.<locale>.qm"; an empty directory means the current one. Installed
// translations stay for the rest of the run, the latest asked first.

// Installs every translation of the locale found there, by name in order.
void ulkLoadAllTranslations(const QString &locale, const QString &directory);

// Installs the translation of one library, named with or without "lib" and
// ".so". A missing file may be stood in for by a shorter name, such as the
// language alone. True when one was installed.
bool ulkLoadTranslation(const QString &locale, const QString &library, const QString &directory);

#endif
