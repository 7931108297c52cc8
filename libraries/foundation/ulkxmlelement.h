#ifndef ULKXMLELEMENT_H
#define ULKXMLELEMENT_H

#include "ulkxmlnode.h"

#include <QList>
#include <QMap>
#include <QString>

// An element: a tag, attributes sorted by name, and its children indexed by
// name. Readers use an element with a null tag as the document's container.
class TUlkXmlElement : public TUlkXmlNode
{
public:
    TUlkXmlElement(TUlkXmlNode *parent, const QString &tag);

    int nodeType() const override;
    QString nodeName() const override;
    QString attribute(const QString &name) const override;
    int appendChild(TUlkXmlNode *node) override;
    QString text() const override;
    TUlkXmlNode *takeChild(
        const QString &name, const TUlkDomFilter &filter = ulkNoDomFilter) override;
    // A null name counts every child.
    virtual int childCount(const QString &name) const;

    void setAttribute(const QString &name, const QString &value);

protected:
    void writeOpening(QTextStream &stream) const override;
    void writeClosing(QTextStream &stream) const override;

private:
    friend class TUlkXmlNodeIterator;

    void rebuildNameIndex();

    QString m_tag;
    QMap<QString, QString> m_attributes;
    // Child name to the ascending positions of the children of that name.
    QMap<QString, QList<int>> m_nameIndex;
};

#endif
