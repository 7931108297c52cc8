/*
 * Tests TUlkDomFilter, which parses semicolon-separated name=value pieces into items, and
 * ulkDomFilterMatches, which checks those items against an XML element's attributes. Empty pieces
 * are dropped, and a piece with an empty name or a blank in its name is skipped without harming
 * its neighbours. Everything after the first equals sign is the value, blanks included. Each parse
 * is checked from a QString, from UTF-8 bytes and by reparsing a filter that already holds an
 * item. A match needs every item to equal its attribute exactly, and an item with an empty value
 * never matches.
 */
#include "xmltree.h"

#include "ulkdomfilter.h"
#include "ulkxmlelement.h"

#include <QTest>

namespace {

// Flattens each item into name|value so that a whole filter can be compared as one QStringList.
QStringList describe(const TUlkDomFilter &filter)
{
    QStringList items;
    for (const TUlkDomFilterItem &item : filter.items())
        items.append(item.name() + QLatin1Char('|') + item.value());
    return items;
}

} // namespace

class tst_DomFilter : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void fromList();
    void copyAndEquality();
    void matches_data();
    void matches();
};

void tst_DomFilter::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("two pieces") << "a=1;b=2" << QStringList { "a|1", "b|2" };
    QTest::newRow("empty piece dropped") << "a=1;;b=2;" << QStringList { "a|1", "b|2" };
    // A blank before the name rejects the piece, just as a blank inside the name does in the row
    // for "b c=2".
    QTest::newRow("leading blank") << " a=1" << QStringList();
    QTest::newRow("no name") << "=1" << QStringList();
    QTest::newRow("no equals sign") << "a" << QStringList();
    QTest::newRow("empty value") << "a=" << QStringList { "a|" };
    QTest::newRow("value holds equals sign") << "a=b=c" << QStringList { "a|b=c" };
    QTest::newRow("value holds blanks") << "a=1 2 " << QStringList { "a|1 2 " };
    QTest::newRow("name with dash, underscore, digits") << "x-1_y=v" << QStringList { "x-1_y|v" };
    QTest::newRow("non-ASCII name")
        << QString::fromUtf8("grö=ß") << QStringList { QString::fromUtf8("grö|ß") };
    QTest::newRow("bad piece among good ones") << "a=1;b c=2;d=3" << QStringList { "a|1", "d|3" };
    QTest::newRow("empty text") << "" << QStringList();
}

void tst_DomFilter::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);

    QCOMPARE(describe(TUlkDomFilter(text)), items);
    QCOMPARE(describe(TUlkDomFilter(text.toUtf8().constData())), items);

    // Parsing again replaces what was there.
    TUlkDomFilter filter("old=1");
    filter.parse(text);
    QCOMPARE(describe(filter), items);
}

void tst_DomFilter::fromList()
{
    // Each list entry counts as one piece and is not split at semicolons: the first keeps ";b=2"
    // in its value, and " c=3" is dropped for its leading blank.
    const TUlkDomFilter filter(QStringList { "a=1;b=2", " c=3", "d=" });
    QCOMPARE(describe(filter), QStringList({ "a|1;b=2", "d|" }));
}

void tst_DomFilter::copyAndEquality()
{
    const TUlkDomFilter filter("a=1;b=2");
    TUlkDomFilter copy(filter);
    QVERIFY(copy == filter);
    // Equality depends on the order and count of items, not merely on holding the same pairs.
    QVERIFY(TUlkDomFilter("b=2;a=1") != filter);
    QVERIFY(TUlkDomFilter("a=1") != filter);

    TUlkDomFilter assigned("z=9;y=8;x=7");
    assigned.assign(filter);
    QVERIFY(assigned == filter);
    copy.clear();
    QVERIFY(copy.isEmpty());
    QCOMPARE(filter.count(), 2);

    QVERIFY(ulkNoDomFilter.isEmpty());
    QVERIFY(TUlkDomFilterItem().name().isNull());
    QVERIFY(TUlkDomFilterItem().value().isNull());
}

void tst_DomFilter::matches_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("matches");

    // The element has name="docs", group="" and kind="Doc".
    QTest::newRow("empty filter") << "" << true;
    QTest::newRow("equal value") << "name=docs" << true;
    QTest::newRow("all items must hold") << "name=docs;kind=Doc" << true;
    QTest::newRow("one item fails") << "name=docs;kind=doc" << false;
    QTest::newRow("case-sensitive") << "name=Docs" << false;
    QTest::newRow("absent attribute") << "missing=x" << false;
    // The attribute exists and is empty, yet an empty value in the filter still fails against it.
    QTest::newRow("empty value never matches an empty attribute") << "group=" << false;
    QTest::newRow("empty value never matches an absent one") << "missing=" << false;
}

void tst_DomFilter::matches()
{
    QFETCH(QString, filter);
    QFETCH(bool, matches);

    const XmlTree<TUlkXmlElement> element(new TUlkXmlElement(nullptr, "component"));
    element->setAttribute("name", "docs");
    element->setAttribute("group", "");
    element->setAttribute("kind", "Doc");
    QCOMPARE(ulkDomFilterMatches(TUlkDomFilter(filter), element.get()), matches);
}

QTEST_GUILESS_MAIN(tst_DomFilter)
#include "tst_domfilter.moc"
