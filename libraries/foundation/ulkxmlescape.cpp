#include "ulkxmlescape_p.h"

namespace {

enum class Context { Text, Attribute };

bool isAllowedControl(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r';
}

// A reader turns a raw CR into LF, and blanks out TAB, LF and CR in attribute
// values, so those must go out as character references to survive.
void appendEscaped(QString &out, char16_t c, Context context)
{
    const bool attribute = context == Context::Attribute;
    switch (c) {
    case u'&':
        out += QLatin1String("&amp;");
        return;
    case u'<':
        out += QLatin1String("&lt;");
        return;
    case u'>':
        out += QLatin1String("&gt;");
        return;
    case u'"':
        out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
        return;
    case u'\r':
        out += QLatin1String("&#13;");
        return;
    case u'\t':
        out += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
        return;
    case u'\n':
        out += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
        return;
    }
    // Characters XML cannot hold at all would make the document unreadable.
    const bool forbidden = (c < 0x20 && !isAllowedControl(c)) || c == 0xFFFE || c == 0xFFFF;
    out += forbidden ? QChar(QChar::ReplacementCharacter) : QChar(c);
}

QString escaped(const QString &text, Context context)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            appendEscaped(out, c.unicode(), context);
        }
    }
    return out;
}

} // namespace

QString ulkXmlEscapedText(const QString &text)
{
    return escaped(text, Context::Text);
}

QString ulkXmlEscapedAttribute(const QString &value)
{
    return escaped(value, Context::Attribute);
}
