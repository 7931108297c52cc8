/*
 * A leaf node holding a run of text, indexed by its parent under "__data__" and written escaped,
 * with nothing after it.
 */
#include "ulkxmldata.h"

#include "ulkxmlescape_p.h"

#include <QTextStream>

TUlkXmlData::TUlkXmlData(TUlkXmlNode *parent, const QString &text)
    : TUlkXmlNode(nullptr)
    , m_text(text)
{
    attachTo(parent);
}

int TUlkXmlData::nodeType() const
{
    // Type 3 is what TUlkXmlNode::text() picks out.
    return 3;
}

QString TUlkXmlData::nodeName() const
{
    return QStringLiteral("__data__");
}

QString TUlkXmlData::text() const
{
    return m_text;
}

void TUlkXmlData::writeOpening(QTextStream &stream) const
{
    stream << ulkXmlEscapedText(m_text);
}

void TUlkXmlData::appendText(const QString &text)
{
    m_text += text;
}
