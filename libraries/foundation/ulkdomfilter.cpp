/*
 * Parses attribute filters and tests XML nodes against them. A filter is a list of name and value
 * pairs built from "name=value" pieces. The pieces are either split from one ";"-separated string
 * or taken one per list element. ulkDomFilterMatches then requires every pair to be found on the
 * node with the same non-empty value.
 */
#include "ulkdomfilter.h"

#include "ulkxmlnode.h"

#include <QRegularExpression>

const TUlkDomFilter ulkNoDomFilter;

TUlkDomFilterItem::TUlkDomFilterItem(const QString &name, const QString &value)
    : m_name(name)
    , m_value(value)
{ }

QString TUlkDomFilterItem::name() const
{
    return m_name;
}

QString TUlkDomFilterItem::value() const
{
    return m_value;
}

bool TUlkDomFilterItem::operator==(const TUlkDomFilterItem &other) const
{
    return m_name == other.m_name && m_value == other.m_value;
}

bool TUlkDomFilterItem::operator!=(const TUlkDomFilterItem &other) const
{
    return !(*this == other);
}

TUlkDomFilter::TUlkDomFilter(const QString &filter)
{
    parse(filter);
}

TUlkDomFilter::TUlkDomFilter(const char *filter)
{
    parse(QString::fromUtf8(filter));
}

TUlkDomFilter::TUlkDomFilter(const QStringList &items)
{
    for (const QString &item : items)
        addPiece(item);
}

void TUlkDomFilter::assign(const TUlkDomFilter &other)
{
    m_items = other.m_items;
}

void TUlkDomFilter::parse(const QString &filter)
{
    clear();
    // Empty pieces, such as those from ";;" or a trailing ";", are skipped; a value given this way
    // cannot contain ";".
    const QStringList pieces = filter.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces)
        addPiece(piece);
}

void TUlkDomFilter::clear()
{
    m_items.clear();
}

bool TUlkDomFilter::isEmpty() const
{
    return m_items.isEmpty();
}

int TUlkDomFilter::count() const
{
    return m_items.size();
}

const QList<TUlkDomFilterItem> &TUlkDomFilter::items() const
{
    return m_items;
}

bool TUlkDomFilter::operator==(const TUlkDomFilter &other) const
{
    return m_items == other.m_items;
}

bool TUlkDomFilter::operator!=(const TUlkDomFilter &other) const
{
    return !(*this == other);
}

void TUlkDomFilter::addPiece(const QString &piece)
{
    static const QRegularExpression pattern(QStringLiteral("([-_\\w]+)=(.*)"),
        QRegularExpression::UseUnicodePropertiesOption
            | QRegularExpression::DotMatchesEverythingOption);
    // The match is anchored at the start but not at the end, and (.*) takes the rest of the piece.
    // So "id=a=b" gives name id and value "a=b", while "=x" and " id=1" are dropped. "id=" gives
    // an empty value, which ulkDomFilterMatches never accepts.
    const QRegularExpressionMatch match = pattern.match(
        piece, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (match.hasMatch())
        m_items.append(TUlkDomFilterItem(match.captured(1), match.captured(2)));
}

bool ulkDomFilterMatches(const TUlkDomFilter &filter, const TUlkXmlNode *node)
{
    if (filter.isEmpty())
        return true;
    // A null node fails any non-empty filter but passes the empty one.
    if (!node)
        return false;
    for (const TUlkDomFilterItem &item : filter.items()) {
        const QString value = node->attribute(item.name());
        if (value.isEmpty() || value != item.value())
            return false;
    }
    return true;
}
