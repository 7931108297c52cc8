/*
 * Extends the base node with a tag, attributes and a map from child name to child positions. The
 * map is kept in step on every append and take, so that the iterator and text() can find children
 * by name. Writing puts the tag and the sorted attributes around the children.
 */
#include "ulkxmlelement.h"

#include "ulkxmlescape_p.h"

#include <QTextStream>

TUlkXmlElement::TUlkXmlElement(TUlkXmlNode *parent, const QString &tag)
    : TUlkXmlNode(nullptr)
    , m_tag(tag)
{
    attachTo(parent);
}

int TUlkXmlElement::nodeType() const
{
    return 2;
}

QString TUlkXmlElement::nodeName() const
{
    return m_tag;
}

QString TUlkXmlElement::attribute(const QString &name) const
{
    return m_attributes.value(name);
}

int TUlkXmlElement::appendChild(TUlkXmlNode *node)
{
    const int position = TUlkXmlNode::appendChild(node);
    // Positions only grow, so each list stays ascending; a refused child leaves the index alone.
    if (position >= 0)
        m_nameIndex[node->nodeName()].append(position);
    return position;
}

QString TUlkXmlElement::text() const
{
    QString text;
    // Data children are indexed under "__data__", so this joins them in document order.
    const QList<int> positions = m_nameIndex.value(QStringLiteral("__data__"));
    for (int position : positions)
        text += children().at(position)->text();
    return text;
}

TUlkXmlNode *TUlkXmlElement::takeChild(const QString &name, const TUlkDomFilter &filter)
{
    TUlkXmlNode *node = TUlkXmlNode::takeChild(name, filter);
    if (ulkIsNotNullXmlNode(node))
        rebuildNameIndex();
    return node;
}

// A container has no tag of its own: it stands for the document.
void TUlkXmlElement::writeOpening(QTextStream &stream) const
{
    if (m_tag.isEmpty())
        return;
    stream << '<' << m_tag;
    // QMap iterates in key order, so attributes come out sorted by name.
    for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it)
        stream << ' ' << it.key() << "=\"" << ulkXmlEscapedAttribute(it.value()) << '"';
    stream << '>';
}

void TUlkXmlElement::writeClosing(QTextStream &stream) const
{
    if (!m_tag.isEmpty())
        stream << "</" << m_tag << '>';
}

int TUlkXmlElement::childCount(const QString &name) const
{
    if (name.isNull())
        return count();
    return m_nameIndex.value(name).size();
}

void TUlkXmlElement::setAttribute(const QString &name, const QString &value)
{
    m_attributes.insert(name, value);
}

void TUlkXmlElement::rebuildNameIndex()
{
    m_nameIndex.clear();
    const QList<TUlkXmlNode *> &nodes = children();
    for (int position = 0; position < nodes.size(); ++position)
        m_nameIndex[nodes.at(position)->nodeName()].append(position);
}
