#ifndef ULKXMLNODE_H
#define ULKXMLNODE_H

#include "ulkdomfilter.h"
#include "ulkxmlnodeiterator.h"

#include <QList>
#include <QString>

class QByteArray;
class QIODevice;
class QTextStream;

// A node of an XML document tree. A node does not own its children: deleting
// it frees only the node itself, so elements that others still point to stay
// valid after their document is gone.
class TUlkXmlNode
{
public:
    explicit TUlkXmlNode(TUlkXmlNode *parent = nullptr);
    virtual ~TUlkXmlNode();

    TUlkXmlNode(const TUlkXmlNode &) = delete;
    TUlkXmlNode &operator=(const TUlkXmlNode &) = delete;

    virtual int nodeType() const;
    virtual QString nodeName() const;
    virtual TUlkXmlNode *child(const QString &name, const TUlkDomFilter &filter, int start);
    virtual TUlkXmlNode *child(const QString &name, const TUlkDomFilter &filter = ulkNoDomFilter);
    virtual QString attribute(const QString &name) const;
    // Answers the new child's position, or -1 when the child is refused.
    virtual int appendChild(TUlkXmlNode *node);
    virtual QString text() const;
    virtual TUlkXmlNode *takeChild(
        const QString &name, const TUlkDomFilter &filter = ulkNoDomFilter);
    virtual bool write(QTextStream &stream) const;

    TUlkXmlNode *parent() const;
    int count() const;

    TUlkXmlNodeIterator begin(
        const QString &name = QString(), const TUlkDomFilter &filter = ulkNoDomFilter);
    TUlkXmlNodeIterator end();

    // Parse a document into this node; its top-level elements become children
    // of this node. True only when the whole document was read and well formed;
    // otherwise an error is logged and the nodes read so far stay in place.
    bool read(QIODevice *device);
    bool read(QTextStream &stream);
    bool read(const QByteArray &document);
    bool read(const QString &document);

    bool writeDocument(QTextStream &stream) const;

protected:
    // Derived constructors pass no parent to the base and attach themselves,
    // so that the parent indexes them under their own node name.
    void attachTo(TUlkXmlNode *parent);
    // What a node writes before and after its children.
    virtual void writeOpening(QTextStream &stream) const;
    virtual void writeClosing(QTextStream &stream) const;
    const QList<TUlkXmlNode *> &children() const;

private:
    friend class TUlkXmlNodeIterator;

    TUlkXmlNode *m_parent = nullptr;
    QList<TUlkXmlNode *> m_children;
};

// The node that lookups answer when they find nothing. It takes no children
// and survives being deleted.
TUlkXmlNode *ulkNullXmlNode();
bool ulkIsNullXmlNode(const TUlkXmlNode *node);
bool ulkIsNotNullXmlNode(const TUlkXmlNode *node);

// Frees a node together with everything below it, for the owner of a whole
// tree. The null node is left alone.
void ulkDeleteXmlTree(TUlkXmlNode *node);

#endif
