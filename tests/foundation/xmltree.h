#ifndef XMLTREE_H
#define XMLTREE_H

#include "ulkxmlelement.h"
#include "ulkxmlnode.h"

#include <memory>

// Nodes never free their children, so tests free the trees they build.
struct XmlTreeDeleter
{
    void operator()(TUlkXmlNode *node) const
    {
        ulkDeleteXmlTree(node);
    }
};

template <typename Node = TUlkXmlNode> using XmlTree = std::unique_ptr<Node, XmlTreeDeleter>;

// A fresh document container, as readers use it.
inline XmlTree<TUlkXmlElement> newContainer()
{
    return XmlTree<TUlkXmlElement>(new TUlkXmlElement(nullptr, QString()));
}

#endif
