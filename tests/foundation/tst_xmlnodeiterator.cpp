/*
 * Tests TUlkXmlNodeIterator over a document that init() reads again before every test function:
 * root "r" holding text "t", b1, a1, b2, a2, text "u" and b3. visits() is table-driven. For each
 * row it checks that walking an iterator built from a name, a filter and a start gives the same
 * labels as child() and begin(). The other tests cover plain nodes, end iterators, equality, reset
 * and the setters, the typed accessors, and a child taken out from under a live iterator.
 */
#include "xmltree.h"

#include "ulkxmldata.h"
#include "ulkxmlelement.h"
#include "ulkxmlnodeiterator.h"

#include <QTest>

namespace {

// A child as its name and its "n" attribute.
QString label(const TUlkXmlNode *node)
{
    // The rows expect text children to label as "__data__" and the null node as "__node__", so for
    // those nodes the attribute must add nothing.
    return node->nodeName() + node->attribute("n");
}

// Takes the iterator by value, so the caller's copy is not advanced. It stops on equality with the
// given end, not on a null current().
QStringList visit(TUlkXmlNodeIterator it, const TUlkXmlNodeIterator &end)
{
    QStringList visited;
    for (; it != end; it.next())
        visited.append(label(it.current()));
    return visited;
}

} // namespace

class tst_XmlNodeIterator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void visits_data();
    void visits();
    void plainNodeIgnoresNameAndFilter();
    void endIterators();
    void equality();
    void resetAndChange();
    void currentKinds();
    void survivesTakenChildren();

private:
    // Owns the whole tree. Assigning a new tree frees the old one through XmlTreeDeleter.
    XmlTree<TUlkXmlElement> m_document;
    // Points into m_document and is valid only until the next init().
    TUlkXmlElement *m_root = nullptr;
};

void tst_XmlNodeIterator::init()
{
    // init() runs before each test function, so every test starts from an untouched tree and
    // survivesTakenChildren cannot affect the others.
    m_document = newContainer();
    // Children in document order: data t, b1, a1(k=x), b2(k=x), a2, data u, b3(k=x), seven in all.
    QVERIFY(m_document->read(QByteArray(
        "<r>t<b n='1'/><a n='1' k='x'/><b n='2' k='x'/><a n='2'/>u<b n='3' k='x'/></r>")));
    m_root = static_cast<TUlkXmlElement *>(m_document->child("r"));
}

void tst_XmlNodeIterator::visits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("visited");

    // A null QString selects all-names mode. A "" literal becomes an empty but non-null string,
    // which the last row treats as an ordinary name that no child has.
    const QString all;
    QTest::newRow("one name in document order") << "b"
                                                << "" << 0 << QStringList { "b1", "b2", "b3" };
    // Grouped by name in the listed order rather than document order: b1 precedes a1 in the
    // document but comes after a2 here.
    QTest::newRow("all names grouped, data first")
        << all << "" << 0 << QStringList { "__data__", "__data__", "a1", "a2", "b1", "b2", "b3" };
    QTest::newRow("filter skips children") << "b"
                                           << "k=x" << 0 << QStringList { "b2", "b3" };
    QTest::newRow("filter in all-names mode")
        << all << "k=x" << 0 << QStringList { "a1", "b2", "b3" };
    QTest::newRow("start counts within the name") << "b"
                                                  << "" << 1 << QStringList { "b2", "b3" };
    // The start is applied before the filter: start 1 of "a" is a2, which lacks k=x. So a1, which
    // has it, is never reached and the result is empty.
    QTest::newRow("start then filter") << "a"
                                       << "k=x" << 1 << QStringList();
    // Start 3 in all-names mode skips both data children and a1, so the walk begins at a2.
    QTest::newRow("start carries across names")
        << all << "" << 3 << QStringList { "a2", "b1", "b2", "b3" };
    QTest::newRow("start at the last") << "b"
                                       << "" << 2 << QStringList { "b3" };
    QTest::newRow("start beyond the name") << "b"
                                           << "" << 3 << QStringList();
    // Seven children, so start 7 is already past the last.
    QTest::newRow("start beyond all children") << all << "" << 7 << QStringList();
    QTest::newRow("start far beyond") << "a"
                                      << "" << 1000 << QStringList();
    QTest::newRow("start -1 is the end") << "b"
                                         << "" << -1 << QStringList();
    QTest::newRow("negative start") << all << "" << -5 << QStringList();
    QTest::newRow("absent name") << "zz"
                                 << "" << 0 << QStringList();
    QTest::newRow("empty name is a name") << ""
                                          << "" << 0 << QStringList();
}

void tst_XmlNodeIterator::visits()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(int, start);
    QFETCH(QStringList, visited);

    // The rows with an empty filter string expect every child through.
    const TUlkDomFilter domFilter(filter);
    QCOMPARE(visit(TUlkXmlNodeIterator(m_root, name, domFilter, start), m_root->end()), visited);
    // When nothing matches, child() returns a node labelled "__node__" rather than nullptr, so
    // label() can be called unguarded.
    QCOMPARE(label(m_root->child(name, domFilter, start)),
        visited.isEmpty() ? QString("__node__") : visited.first());
    // begin() and the three-argument constructor take no start, so they are compared only on rows
    // where start is 0.
    if (start == 0) {
        QCOMPARE(visit(m_root->begin(name, domFilter), m_root->end()), visited);
        QCOMPARE(visit(TUlkXmlNodeIterator(m_root, name, domFilter), m_root->end()), visited);
    }
}

void tst_XmlNodeIterator::plainNodeIgnoresNameAndFilter()
{
    // Children attach to the parent passed to their constructor and are freed with the tree.
    const XmlTree<> plain(new TUlkXmlNode);
    new TUlkXmlElement(plain.get(), "z");
    new TUlkXmlData(plain.get(), "text");
    new TUlkXmlElement(plain.get(), "a");

    const TUlkDomFilter filter("k=x");
    // On a plain node the name and filter are ignored and every child comes in document order, but
    // the start still counts.
    QCOMPARE(visit(plain->begin("a", filter), plain->end()), QStringList({ "z", "__data__", "a" }));
    QCOMPARE(visit(TUlkXmlNodeIterator(plain.get(), "a", filter, 1), plain->end()),
        QStringList({ "__data__", "a" }));
    QCOMPARE(visit(TUlkXmlNodeIterator(plain.get(), "a", filter, 3), plain->end()), QStringList());

    const XmlTree<> empty(new TUlkXmlNode);
    QVERIFY(empty->begin() == empty->end());
    // An iterator over nullptr equals the end of any node.
    QVERIFY(TUlkXmlNodeIterator(nullptr, "a", ulkNoDomFilter) == empty->end());
}

void tst_XmlNodeIterator::endIterators()
{
    const XmlTree<> other(new TUlkXmlNode);
    // Ends of different nodes compare equal, so any end can close a walk.
    QVERIFY(m_root->end() == other->end());
    QVERIFY(m_root->end() == TUlkXmlNodeIterator(m_root, "zz", ulkNoDomFilter));
    QVERIFY(m_root->begin() != m_root->end());
    QCOMPARE(m_root->end().current(), ulkNullXmlNode());
    QVERIFY(!m_root->end().currentData());
    QVERIFY(!m_root->end().currentElement());

    TUlkXmlNodeIterator last(m_root, "b", ulkNoDomFilter, 2);
    // Stepping once past b3 reaches the end, and stepping again stays there.
    QVERIFY(last.next() == m_root->end());
    QVERIFY(last.next() == m_root->end());
}

void tst_XmlNodeIterator::equality()
{
    TUlkXmlNodeIterator named(m_root, "b", ulkNoDomFilter);
    const TUlkXmlNodeIterator copy(named);
    QVERIFY(copy == named);
    QVERIFY(copy == TUlkXmlNodeIterator(m_root, "b", ulkNoDomFilter, 0));
    QVERIFY(copy != TUlkXmlNodeIterator(m_root, "b", ulkNoDomFilter, 1));
    QVERIFY(copy != TUlkXmlNodeIterator(m_root, "a", ulkNoDomFilter));
    // Same child, reached in another mode or with another filter.
    QVERIFY(TUlkXmlNodeIterator(m_root, "a", ulkNoDomFilter)
        != TUlkXmlNodeIterator(m_root, QString(), ulkNoDomFilter, 2));
    QVERIFY(TUlkXmlNodeIterator(m_root, "a", ulkNoDomFilter)
        != TUlkXmlNodeIterator(m_root, "a", TUlkDomFilter("k=x")));

    TUlkXmlNodeIterator assigned(m_root, "a", ulkNoDomFilter);
    // Assignment replaces name and filter: "b" under k=x starts at b2.
    assigned = TUlkXmlNodeIterator(m_root, "b", TUlkDomFilter("k=x"));
    QCOMPARE(assigned.current()->attribute("n"), QString("2"));
    QCOMPARE(assigned.next().current()->attribute("n"), QString("3"));
}

void tst_XmlNodeIterator::resetAndChange()
{
    TUlkXmlNodeIterator it(m_root, "b", TUlkDomFilter("k=x"));
    QCOMPARE(it.current()->attribute("n"), QString("2"));
    it.next();
    // reset(false) restarts without applying the filter and lands on b1, which lacks k=x.
    // reset(true) restarts with it and gives b2.
    it.reset(false);
    QCOMPARE(it.current()->attribute("n"), QString("1"));
    it.reset(true);
    QCOMPARE(it.current()->attribute("n"), QString("2"));

    it.setName("a");
    QCOMPARE(it.current()->nodeName(), QString("a"));
    QCOMPARE(it.current()->attribute("n"), QString("1"));
    it.setName(QString());
    // Matches the "filter in all-names mode" row, where a1 comes first.
    QCOMPARE(it.current()->nodeName(), QString("a"));
    QCOMPARE(it.node(), m_root);

    const XmlTree<TUlkXmlElement> other(new TUlkXmlElement(nullptr, "o"));
    (new TUlkXmlElement(other.get(), "c"))->setAttribute("k", "x");
    new TUlkXmlElement(other.get(), "c");
    it.setName("c");
    // m_root has no child "c", so the iterator is at the end.
    QVERIFY(it == m_root->end());
    it.setNode(other.get());
    QCOMPARE(it.node(), other.get());
    // The filter k=x carries over to the new node, so only the first "c" is visited.
    QCOMPARE(visit(it, other->end()), QStringList({ "c" }));
}

void tst_XmlNodeIterator::currentKinds()
{
    TUlkXmlNodeIterator it = m_root->begin();
    QVERIFY(it.currentData());
    QCOMPARE(it.currentData()->text(), QString("t"));
    QVERIFY(!it.currentElement());
    // begin() without a name uses grouped mode. Two steps pass both data children and land on a1,
    // not on b1 as document order would.
    it.next().next();
    QVERIFY(!it.currentData());
    QCOMPARE(it.currentElement()->nodeName(), QString("a"));
}

void tst_XmlNodeIterator::survivesTakenChildren()
{
    TUlkXmlNodeIterator it(m_root, "b", ulkNoDomFilter, 2);
    // Takes b1 out of the root and hands it to first, leaving two b children.
    const XmlTree<> first(m_root->takeChild("b"));
    // The position now lies past the shortened list: nothing, and no crash.
    QCOMPARE(it.current(), ulkNullXmlNode());
    QVERIFY(it.next() == m_root->end());
}

QTEST_GUILESS_MAIN(tst_XmlNodeIterator)
#include "tst_xmlnodeiterator.moc"
