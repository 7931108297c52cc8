#ifndef ULKSUBSTITUTE_H
#define ULKSUBSTITUTE_H

#include <QString>

#include <functional>

class TUlkPluginBase;
class TUlkXmlNode;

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

// The value of a name in an XML document: the localized text of the node at
// the path name below the node, else the node's attribute of that name; when
// neither exists and recurse is set, the same in the node's parents. An
// attribute present but empty ends the search.
QString ulkXmlSubstitution(const QString &name, TUlkXmlNode *node, bool recurse);

// Replaces names that may also be paths, such as component(name=docs).title,
// from the XML around the node first, then, where the document has no filled
// value, from ulkParameter. Node and object may each be null.
QString ulkSubstitute(
    const QString &text, TUlkXmlNode *node, TUlkPluginBase *object, bool recurse = true);

// The same with the values beyond the document answered by the lookup, a
// null string for a name it does not know; recurse applies to the document.
using TUlkValueLookup = std::function<QString(const QString &name)>;
QString ulkSubstituteWith(
    const QString &text, TUlkXmlNode *node, const TUlkValueLookup &values, bool recurse = true);

// The last stage of a text substituted in stages, for what the user reads: a
// name still in braces reads as empty, and so do the blanks before it (after
// it, at the start of a line).
QString ulkDropUnfilledNames(const QString &text);

// The text of the node at the path, substituted with the found node's parent
// as XML context and recursion on. A null string when nothing is found.
QString ulkXmlSubstitutedText(const QString &path, TUlkXmlNode *node, TUlkPluginBase *object);

#endif
