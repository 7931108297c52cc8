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

bool TUlkXmlData::write(QTextStream &stream) const
{
    stream << ulkXmlEscapedText(m_text);
    return stream.status() == QTextStream::Ok;
}

void TUlkXmlData::appendText(const QString &text)
{
    m_text += text;
}
