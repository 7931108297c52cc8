#ifndef ULKTRANSLATE_H
#define ULKTRANSLATE_H

#include <QString>

// The application's translation of a text in a context, looked up with UTF-8
// keys. Without a translation the text comes back unchanged, a null text stays
// null.
QString ulkTranslate(const QString &context, const QString &text);

#endif
