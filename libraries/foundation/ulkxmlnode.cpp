#include "ulkxmlnode.h"

#include <QStringConverter>
#include <QTextStream>

#include <cstddef>
#include <new>

namespace {

// Lookups hand this node out everywhere, so it must stay empty and alive:
// it refuses children, and deleting it brings it straight back.
class TUlkNullXmlNode : public TUlkXmlNode
{
public:
    int appendChild(TUlkXmlNode *) override
    {
        return -1;
    }

    static void *operator new(std::size_t size)
    {
        return ::operator new(size);
    }

    static void operator delete(void *storage)
    {
        ::new (storage) TUlkNullXmlNode;
    }
};

} // namespace

TUlkXmlNode *ulkNullXmlNode()
{
    static TUlkXmlNode *const node = new TUlkNullXmlNode;
    return node;
}

bool ulkIsNullXmlNode(const TUlkXmlNode *node)
{
    return node == ulkNullXmlNode();
}

bool ulkIsNotNullXmlNode(const TUlkXmlNode *node)
{
    return !ulkIsNullXmlNode(node);
}

void ulkDeleteXmlTree(TUlkXmlNode *node)
{
    if (!node || ulkIsNullXmlNode(node))
        return;
    QList<TUlkXmlNode *> children;
    for (auto it = node->begin(); it != node->end(); it.next())
        children.append(it.current());
    for (TUlkXmlNode *child : children)
        ulkDeleteXmlTree(child);
    delete node;
}

TUlkXmlNode::TUlkXmlNode(TUlkXmlNode *parent)
{
    attachTo(parent);
}

TUlkXmlNode::~TUlkXmlNode() = default;

void TUlkXmlNode::attachTo(TUlkXmlNode *parent)
{
    if (parent && parent->appendChild(this) >= 0)
        m_parent = parent;
}

int TUlkXmlNode::nodeType() const
{
    return 1;
}

QString TUlkXmlNode::nodeName() const
{
    return QStringLiteral("__node__");
}

TUlkXmlNode *TUlkXmlNode::child(const QString &name, const TUlkDomFilter &filter, int start)
{
    return TUlkXmlNodeIterator(this, name, filter, start).current();
}

TUlkXmlNode *TUlkXmlNode::child(const QString &name, const TUlkDomFilter &filter)
{
    return child(name, filter, 0);
}

QString TUlkXmlNode::attribute(const QString &) const
{
    return QString();
}

int TUlkXmlNode::appendChild(TUlkXmlNode *node)
{
    if (!node || ulkIsNullXmlNode(node) || node == this)
        return -1;
    m_children.append(node);
    return m_children.size() - 1;
}

QString TUlkXmlNode::text() const
{
    QString text;
    for (const TUlkXmlNode *node : m_children) {
        if (node->nodeType() == 3)
            text += node->text();
    }
    return text;
}

TUlkXmlNode *TUlkXmlNode::takeChild(const QString &name, const TUlkDomFilter &filter)
{
    TUlkXmlNode *node = child(name, filter);
    if (ulkIsNullXmlNode(node))
        return node;
    m_children.removeAll(node);
    node->m_parent = nullptr;
    return node;
}

bool TUlkXmlNode::write(QTextStream &stream) const
{
    return writeChildren(stream);
}

bool TUlkXmlNode::writeChildren(QTextStream &stream) const
{
    for (const TUlkXmlNode *node : m_children)
        node->write(stream);
    return stream.status() == QTextStream::Ok;
}

const QList<TUlkXmlNode *> &TUlkXmlNode::children() const
{
    return m_children;
}

TUlkXmlNode *TUlkXmlNode::parent() const
{
    return m_parent ? m_parent : ulkNullXmlNode();
}

int TUlkXmlNode::count() const
{
    return m_children.size();
}

TUlkXmlNodeIterator TUlkXmlNode::begin(const QString &name, const TUlkDomFilter &filter)
{
    return TUlkXmlNodeIterator(this, name, filter, 0);
}

TUlkXmlNodeIterator TUlkXmlNode::end()
{
    return TUlkXmlNodeIterator(this, QString(), ulkNoDomFilter, -1);
}

bool TUlkXmlNode::writeDocument(QTextStream &stream) const
{
    if (stream.device())
        stream.setEncoding(QStringConverter::Utf8);
    stream << "<?xml version='1.0' encoding='utf-8' ?>\n";
    write(stream);
    stream.flush();
    return stream.status() == QTextStream::Ok;
}
