#ifndef ULKXMLNODEITERATOR_H
#define ULKXMLNODEITERATOR_H

#include "ulkdomfilter.h"

#include <QString>

class TUlkXmlNode;
class TUlkXmlElement;
class TUlkXmlData;

// Visits the children of a node. On an element it visits the children of one
// name in document order, or with a null name every child grouped by name in
// ascending name order, skipping children that fail the filter. On other nodes
// it visits every child in order, ignoring name and filter.
class TUlkXmlNodeIterator
{
public:
    TUlkXmlNodeIterator(
        TUlkXmlNode *node, const QString &name, const TUlkDomFilter &filter, int start);
    TUlkXmlNodeIterator(TUlkXmlNode *node, const QString &name, const TUlkDomFilter &filter);
    TUlkXmlNodeIterator(const TUlkXmlNodeIterator &other) = default;
    TUlkXmlNodeIterator &operator=(const TUlkXmlNodeIterator &other) = default;
    virtual ~TUlkXmlNodeIterator();

    virtual void setNode(TUlkXmlNode *node);
    virtual void reset(bool toFirstMatch);
    void setName(const QString &name);

    // The null node at the end.
    TUlkXmlNode *current() const;
    // nullptr unless the current child is of that kind.
    TUlkXmlData *currentData() const;
    TUlkXmlElement *currentElement() const;
    TUlkXmlNode *node() const;

    TUlkXmlNodeIterator &next();

    bool operator==(const TUlkXmlNodeIterator &other) const;
    bool operator!=(const TUlkXmlNodeIterator &other) const;

private:
    bool atEnd() const;
    TUlkXmlElement *element() const;
    int entrySize() const;
    void setEnd();
    void moveToEntry(const QString &key);
    void advance();
    void normalize();
    void skipToMatch();

    TUlkXmlNode *m_node;
    QString m_name;
    TUlkDomFilter m_filter;
    QString m_entry;
    int m_position = -1;
};

#endif
