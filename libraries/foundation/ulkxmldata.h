/*
 * Declares the character-data leaf node, whose text can grow after it is attached.
 */
#ifndef ULKXMLDATA_H
#define ULKXMLDATA_H

#include "ulkxmlnode.h"

#include <QString>

// A run of character data.
class TUlkXmlData : public TUlkXmlNode
{
public:
    TUlkXmlData(TUlkXmlNode *parent, const QString &text);

    int nodeType() const override;
    QString nodeName() const override;
    QString text() const override;

    // Lets pieces of one run that arrive separately stay a single node.
    void appendText(const QString &text);

protected:
    void writeOpening(QTextStream &stream) const override;

private:
    QString m_text;
};

#endif
