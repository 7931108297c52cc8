#ifndef XMLTREE_H
#define XMLTREE_H

#include "ulkxmlelement.h"
#include "ulkxmlnode.h"

#include <QByteArray>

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

// Elements "a" nested to the depth given, the outermost with the attribute
// v="top", the innermost holding the text x.
inline QByteArray nestedDocument(int depth)
{
    return "<a v=\"top\">" + QByteArray("<a>").repeated(depth - 1) + 'x'
        + QByteArray("</a>").repeated(depth);
}

// Deep enough to overflow the call stack of any walk that recurses per level.
constexpr int deepNesting = 100000;

// A fresh document container, as readers use it.
inline XmlTree<TUlkXmlElement> newContainer()
{
    return XmlTree<TUlkXmlElement>(new TUlkXmlElement(nullptr, QString()));
}

#endif
