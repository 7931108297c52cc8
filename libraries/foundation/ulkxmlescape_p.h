#ifndef ULKXMLESCAPE_P_H
#define ULKXMLESCAPE_P_H

#include <QString>

// Character data and attribute values in a form that reads back unchanged.
QString ulkXmlEscapedText(const QString &text);
QString ulkXmlEscapedAttribute(const QString &value);

#endif
