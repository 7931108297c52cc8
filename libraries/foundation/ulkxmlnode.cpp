/*
 * Implements the base tree node, the shared null node that lookups answer instead of nullptr, and
 * the freeing and writing of whole trees. Children are raw pointers in document order; a parent
 * records each child it accepts through appendChild, and the child keeps its parent only when it
 * is accepted. Writing walks the tree with an explicit stack, calling each node's writeOpening
 * before its children and writeClosing after them.
 */
#include "ulkxmlnode.h"

#include <QStringConverter>
#include <QTextStream>

#include <cstddef>
#include <new>
#include <vector>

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
    // Made once, on the first call, and never freed, so every caller compares against the same
    // address.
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

// With a list of its own: a document may nest deeper than the call stack
// reaches.
void ulkDeleteXmlTree(TUlkXmlNode *node)
{
    QList<TUlkXmlNode *> pending { node };
    while (!pending.isEmpty()) {
        TUlkXmlNode *next = pending.takeLast();
        if (!next || ulkIsNullXmlNode(next))
            continue;
        // Children are queued before the node is deleted, since the iterator reads them from that
        // node.
        for (auto it = next->begin(); it != next->end(); it.next())
            pending.append(it.current());
        delete next;
    }
}

TUlkXmlNode::TUlkXmlNode(TUlkXmlNode *parent)
{
    attachTo(parent);
}

TUlkXmlNode::~TUlkXmlNode() = default;

void TUlkXmlNode::attachTo(TUlkXmlNode *parent)
{
    // A refused node, as with the null node for parent, stays without a parent.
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
    // Refusing the null node keeps lookup results empty, and a node cannot be its own child.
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
    // The taken node is not deleted; the caller owns it from here.
    m_children.removeAll(node);
    node->m_parent = nullptr;
    return node;
}

// With a stack of its own: a document may nest deeper than the call stack
// reaches.
bool TUlkXmlNode::write(QTextStream &stream) const
{
    struct Open
    {
        const TUlkXmlNode *node;
        qsizetype next;
    };
    std::vector<Open> open { { this, 0 } };
    // The root's opening is written here because the loop opens only the nodes it pushes.
    writeOpening(stream);
    while (!open.empty()) {
        Open &top = open.back();
        // Example: a root with one child a writes the opening of root, the opening of a, the
        // closing of a, then the closing of root.
        if (top.next == top.node->m_children.size()) {
            top.node->writeClosing(stream);
            open.pop_back();
            continue;
        }
        const TUlkXmlNode *child = top.node->m_children.at(top.next++);
        child->writeOpening(stream);
        open.push_back({ child, 0 });
    }
    return stream.status() == QTextStream::Ok;
}

void TUlkXmlNode::writeOpening(QTextStream &) const
{ }

void TUlkXmlNode::writeClosing(QTextStream &) const
{ }

const QList<TUlkXmlNode *> &TUlkXmlNode::children() const
{
    return m_children;
}

TUlkXmlNode *TUlkXmlNode::parent() const
{
    // Answers the null node rather than nullptr, so a walk upwards can keep calling through the
    // result.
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
    // A stream over a string has no device, and its encoding is left as it is.
    if (stream.device())
        stream.setEncoding(QStringConverter::Utf8);
    stream << "<?xml version='1.0' encoding='utf-8' ?>\n";
    // Failures here show up in the stream status checked after the flush.
    write(stream);
    stream.flush();
    return stream.status() == QTextStream::Ok;
}
