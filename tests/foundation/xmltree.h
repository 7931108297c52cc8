#ifndef XMLTREE_H
#define XMLTREE_H

#include "ulkxmlelement.h"
#include "ulkxmlnode.h"

#include <QList>

#include <memory>

// Nodes never free their children, so tests free the trees they build.
inline void deleteXmlTree(TUlkXmlNode *node)
{
    if (!node || ulkIsNullXmlNode(node))
        return;
    QList<TUlkXmlNode *> children;
    for (auto it = node->begin(); it != node->end(); it.next())
        children.append(it.current());
    for (TUlkXmlNode *child : children)
        deleteXmlTree(child);
    delete node;
}

struct XmlTreeDeleter
{
    void operator()(TUlkXmlNode *node) const
    {
        deleteXmlTree(node);
    }
};

template <typename Node = TUlkXmlNode> using XmlTree = std::unique_ptr<Node, XmlTreeDeleter>;

// A fresh document container, as readers use it.
inline XmlTree<TUlkXmlElement> newContainer()
{
    return XmlTree<TUlkXmlElement>(new TUlkXmlElement(nullptr, QString()));
}

#endif
