#ifndef ULKXMLPATH_H
#define ULKXMLPATH_H

#include <QString>

class TUlkXmlNode;

// The node at a dotted path below a node, such as
// "setup.component(name=docs).srcdir": one level per part, each part a child
// name with an optional filter in parentheses. Among matching children the one
// whose "platform" is "linux" wins, else the first without a platform.
// Filter values in a path cannot hold "." or ")". Answers the null node when
// nothing is found or the path is empty.
TUlkXmlNode *ulkXmlFind(TUlkXmlNode *node, const QString &path);

// The raw text of the node at the path; a null string when there is none.
QString ulkXmlText(TUlkXmlNode *node, const QString &path);

// The text of the node at the path for a locale: its "localization" child for
// that locale when there is one, else the translation of its text in the
// context named by its "i18n" attribute ("@default" without one).
QString ulkXmlLocalizedText(TUlkXmlNode *node, const QString &path, const QString &locale);

#endif
