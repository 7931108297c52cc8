/*
 * For an element, m_entry names one list of its name index and m_position indexes that list; for
 * any other node, m_position indexes the children directly, and -1 means the end. normalize keeps
 * the position inside a list, carrying into the next name when no name was given, and skipToMatch
 * then passes over children that fail the filter. current() resolves the position through the
 * index afresh on each call.
 */
#include "ulkxmlnodeiterator.h"

#include "ulkxmldata.h"
#include "ulkxmlelement.h"
#include "ulkxmlnode.h"

TUlkXmlNodeIterator::TUlkXmlNodeIterator(
    TUlkXmlNode *node, const QString &name, const TUlkDomFilter &filter, int start)
    : m_node(node)
    , m_name(name)
    , m_filter(filter)
{
    reset(false);
    // A negative start, or no child of that name, gives an end iterator.
    if (start < 0 || atEnd()) {
        setEnd();
        return;
    }
    // start counts children of the name before the filter applies, so skipToMatch may move further
    // on.
    m_position = start;
    normalize();
    skipToMatch();
}

TUlkXmlNodeIterator::TUlkXmlNodeIterator(
    TUlkXmlNode *node, const QString &name, const TUlkDomFilter &filter)
    : m_node(node)
    , m_name(name)
    , m_filter(filter)
{
    reset(true);
}

TUlkXmlNodeIterator::~TUlkXmlNodeIterator() = default;

void TUlkXmlNodeIterator::setNode(TUlkXmlNode *node)
{
    m_node = node;
    reset(true);
}

void TUlkXmlNodeIterator::setName(const QString &name)
{
    m_name = name;
    reset(true);
}

void TUlkXmlNodeIterator::reset(bool toFirstMatch)
{
    setEnd();
    if (const TUlkXmlElement *e = element()) {
        // A null name starts at the smallest name in the index; an empty but non-null name is
        // looked up like any other.
        if (m_name.isNull() && !e->m_nameIndex.isEmpty())
            moveToEntry(e->m_nameIndex.firstKey());
        else if (e->m_nameIndex.contains(m_name))
            moveToEntry(m_name);
    } else if (m_node && m_node->count() > 0) {
        // Other nodes ignore the name and start at the first child.
        m_position = 0;
    }
    if (toFirstMatch)
        skipToMatch();
}

TUlkXmlNode *TUlkXmlNodeIterator::current() const
{
    if (atEnd())
        return ulkNullXmlNode();
    int position = m_position;
    if (const TUlkXmlElement *e = element()) {
        // The tree may have changed under the iterator: look the entry up afresh.
        const QList<int> positions = e->m_nameIndex.value(m_entry);
        // If the list has shrunk since, the null node comes back here even though atEnd() is
        // false.
        if (m_position >= positions.size())
            return ulkNullXmlNode();
        position = positions.at(m_position);
    }
    const QList<TUlkXmlNode *> &children = m_node->m_children;
    return position < children.size() ? children.at(position) : ulkNullXmlNode();
}

TUlkXmlData *TUlkXmlNodeIterator::currentData() const
{
    return atEnd() ? nullptr : dynamic_cast<TUlkXmlData *>(current());
}

TUlkXmlElement *TUlkXmlNodeIterator::currentElement() const
{
    return atEnd() ? nullptr : dynamic_cast<TUlkXmlElement *>(current());
}

TUlkXmlNode *TUlkXmlNodeIterator::node() const
{
    return m_node;
}

TUlkXmlNodeIterator &TUlkXmlNodeIterator::next()
{
    advance();
    skipToMatch();
    return *this;
}

bool TUlkXmlNodeIterator::operator==(const TUlkXmlNodeIterator &other) const
{
    // Every end iterator equals every other, which is what loops run against end() rely on.
    if (atEnd() || other.atEnd())
        return atEnd() == other.atEnd();
    if (m_node != other.m_node || m_position != other.m_position)
        return false;
    // Outside elements, the name and the filter play no part, so the node and the position decide.
    if (!element())
        return true;
    return m_name == other.m_name && m_name.isNull() == other.m_name.isNull()
        && m_filter == other.m_filter && m_entry == other.m_entry;
}

bool TUlkXmlNodeIterator::operator!=(const TUlkXmlNodeIterator &other) const
{
    return !(*this == other);
}

bool TUlkXmlNodeIterator::atEnd() const
{
    return m_position < 0;
}

TUlkXmlElement *TUlkXmlNodeIterator::element() const
{
    return dynamic_cast<TUlkXmlElement *>(m_node);
}

int TUlkXmlNodeIterator::entrySize() const
{
    if (const TUlkXmlElement *e = element())
        return e->m_nameIndex.value(m_entry).size();
    return m_node ? m_node->count() : 0;
}

void TUlkXmlNodeIterator::setEnd()
{
    m_entry = QString();
    m_position = -1;
}

void TUlkXmlNodeIterator::moveToEntry(const QString &key)
{
    m_entry = key;
    m_position = 0;
}

void TUlkXmlNodeIterator::advance()
{
    if (atEnd())
        return;
    ++m_position;
    normalize();
}

// A position past the current entry carries into the following names in
// all-names mode and means the end otherwise, so it never points past a list.
void TUlkXmlNodeIterator::normalize()
{
    const TUlkXmlElement *e = element();
    while (!atEnd() && m_position >= entrySize()) {
        if (!e || !m_name.isNull()) {
            setEnd();
            return;
        }
        // Example: with the index {a:[0,2], b:[1]}, entry a and position 2, carried is 0, so the
        // entry becomes b at 0, which is child 1. From b at 1 there is no later name, and the
        // iterator ends.
        const int carried = m_position - entrySize();
        const auto nextEntry = e->m_nameIndex.upperBound(m_entry);
        if (nextEntry == e->m_nameIndex.cend()) {
            setEnd();
            return;
        }
        moveToEntry(nextEntry.key());
        m_position = carried;
    }
}

void TUlkXmlNodeIterator::skipToMatch()
{
    if (!element())
        return;
    while (!atEnd() && !ulkDomFilterMatches(m_filter, current()))
        advance();
}
