#ifndef ULKDOMFILTER_H
#define ULKDOMFILTER_H

#include <QList>
#include <QString>
#include <QStringList>

class TUlkXmlNode;

// One condition of a filter: the attribute must be present, not empty and equal to the value.
class TUlkDomFilterItem
{
public:
    TUlkDomFilterItem() = default;
    TUlkDomFilterItem(const QString &name, const QString &value);

    QString name() const;
    QString value() const;

    bool operator==(const TUlkDomFilterItem &other) const;
    bool operator!=(const TUlkDomFilterItem &other) const;

private:
    QString m_name;
    QString m_value;
};

// A list of attribute conditions, all of which a node must satisfy. The empty
// filter accepts every node.
class TUlkDomFilter
{
public:
    TUlkDomFilter() = default;
    // "attr=value;attr=value"; pieces of another form are dropped.
    explicit TUlkDomFilter(const QString &filter);
    explicit TUlkDomFilter(const char *filter);
    // Each string is one "attr=value" piece; a ";" in it is part of the value.
    explicit TUlkDomFilter(const QStringList &items);

    void assign(const TUlkDomFilter &other);
    void parse(const QString &filter);
    void clear();

    bool isEmpty() const;
    int count() const;
    const QList<TUlkDomFilterItem> &items() const;

    bool operator==(const TUlkDomFilter &other) const;
    bool operator!=(const TUlkDomFilter &other) const;

private:
    void addPiece(const QString &piece);

    QList<TUlkDomFilterItem> m_items;
};

// The filter for lookups that want none.
extern const TUlkDomFilter ulkNoDomFilter;

// True when the node satisfies every condition of the filter.
bool ulkDomFilterMatches(const TUlkDomFilter &filter, const TUlkXmlNode *node);

#endif
