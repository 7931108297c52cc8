#ifndef ULKSUBSTITUTE_H
#define ULKSUBSTITUTE_H

#include <QString>

class TUlkPluginBase;

// Names in braces, such as "{product}", replaced by values when a text is
// used. A lookup answers a null string for a name that exists nowhere, and
// its placeholder stays in the text; a name whose value is the empty text
// loses its placeholder. Values brought in are scanned for names in turn.

// The object's own value, else (when recurse) that of its plugin-object
// parents and then the global parameter. Without an object, the global
// parameter alone.
QString ulkParameter(const QString &name, TUlkPluginBase *object, bool recurse);

// Replaces names of ASCII letters, "-" and "_" from ulkParameter. The object
// may be null.
QString ulkSubstituteParameters(const QString &text, TUlkPluginBase *object, bool recurse = true);

#endif
