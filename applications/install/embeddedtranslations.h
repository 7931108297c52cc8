#ifndef EMBEDDEDTRANSLATIONS_H
#define EMBEDDEDTRANSLATIONS_H

#include <QString>

// The Japanese translations built into the program, installed after those
// found beside it so that they win; only for the locale code "ja_JP" exactly.
// Answers how many were installed.
int installEmbeddedTranslations(const QString &localeCode);

#endif
