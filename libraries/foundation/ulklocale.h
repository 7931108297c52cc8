#ifndef ULKLOCALE_H
#define ULKLOCALE_H

#include <QString>

// The user's locale code, "ll_CC" as a rule: the "LANG" parameter when given,
// else worked out from the environment's LANG. Found once, then kept.
QString ulkLocaleCode();

// Replaces the kept code; an empty code has it worked out again.
void ulkSetLocaleCode(const QString &code);

// The toolkit's own locale name: the environment's LANG, "C" when unset.
QString ulkToolkitLocaleName();

#endif
