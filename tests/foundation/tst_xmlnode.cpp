/*
 * Tests the XML node tree: a container from newContainer reads a document from bytes, a string, a
 * text stream or a device into elements, data nodes and plain nodes. write and writeDocument turn
 * the tree back into text. Helpers reduce a tree to a compact string (dump) or to its written text
 * (written), so checks can compare whole trees. init opens a fresh log file in a new temporary
 * directory before each test and cleanup closes it, so logText holds only the current test's
 * messages. Further tests cover lookups by name, index and filter, detaching children, the shared
 * null node, and round trips through files.
 */
#include "xmltree.h"

#include "ulklog.h"
#include "ulkxmldata.h"
#include "ulkxmlelement.h"
#include "ulkxmlnode.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// Only line feeds are escaped, so multi-line data stays on one line: "\n  " becomes "\"\\n  \"".
QString quoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Shows only requested attributes that are present, in the order asked for; an empty value still
// appears, as "v=".
QString dumpAttributes(const TUlkXmlNode *node, const QStringList &names)
{
    QStringList pairs;
    for (const QString &name : names) {
        if (!node->attribute(name).isNull())
            pairs.append(name + QLatin1Char('=') + node->attribute(name));
    }
    return pairs.isEmpty() ? QString() : QLatin1Char('[') + pairs.join(QLatin1Char(',')) + ']';
}

// A compact picture of a tree in the iterator's order (children grouped by
// name): elements as tag[attributes](children), data as quoted text. Only the
// attribute names asked for are shown.
QString dump(TUlkXmlNode *node, const QStringList &attributes = {})
{
    // Node type 3 is what data nodes report, so those print as their quoted text.
    if (node->nodeType() == 3)
        return quoted(node->text());
    QStringList children;
    for (auto it = node->begin(); it != node->end(); it.next())
        children.append(dump(it.current(), attributes));
    // The container's name is empty, so a container holding one empty element a dumps as "(a())".
    return node->nodeName() + dumpAttributes(node, attributes) + QLatin1Char('(')
        + children.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString written(const TUlkXmlNode *node)
{
    QString out;
    QTextStream stream(&out);
    node->write(stream);
    // Flushing moves buffered text into out before it is returned.
    stream.flush();
    return out;
}

QString dataPath(const QString &name)
{
    return QStringLiteral(ULK_TEST_DATA_DIR "/") + name;
}

} // namespace

class tst_XmlNode : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void read_data();
    void read();
    void readFixture();
    void truncatedFixtureKeepsPartialTree();
    void textAcrossBlockBoundary();
    void textFormsReadAlike();
    void emptyAndAbsentAttributes();
    void textOfNodes();
    void childLookups();
    void takeChildKeepsNameIndex();
    void takeRootFromContainer();
    void nullNodeStaysEmpty();
    void write_data();
    void write();
    void writeDocumentToFile();
    void writesDeeplyNestedDocument();
    void roundTrip_data();
    void roundTrip();

private:
    QString logText() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_XmlNode::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The log goes into this test's temporary directory, so no parse error from another test can
    // show up.
    ulkLogInstance()->open(m_dir->filePath("log.txt"));
}

void tst_XmlNode::cleanup()
{
    ulkLogInstance()->close();
    m_dir.reset();
}

QString tst_XmlNode::logText() const
{
    QFile file(m_dir->filePath("log.txt"));
    // An unreadable or absent log reads as empty text.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void tst_XmlNode::read_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<bool>("complete");

    // The data " x " and "y" come before b because dump follows the iterator's order, which lists
    // data first.
    QTest::newRow("text, empty element, text")
        << QByteArray("<a> x <b/>y</a>") << R"(a(" x ","y",b()))" << true;
    // The comment is dropped and the text on both sides joins into one data node.
    QTest::newRow("comment inside a run of text")
        << QByteArray("<a>1<!--c-->2</a>") << R"(a("12"))" << true;
    QTest::newRow("entities and CDATA expanded")
        << QByteArray("<a>&lt;&amp;&#233;<![CDATA[<raw>]]>&gt;</a>")
        << QString::fromUtf8(R"(a("<&é<raw>>"))") << true;
    QTest::newRow("indentation becomes data")
        << QByteArray("<s>\n  <c/>\n</s>") << R"(s("\n  ","\n",c()))" << true;
    QTest::newRow("declaration, doctype, processing instruction skipped")
        << QByteArray("<?xml version='1.0'?>\n<!DOCTYPE a>\n<?pi x?><a><?pi y?></a>\n<!-- end -->")
        << "a()" << true;
    // The bytes C3 A9 are read as UTF-8 é despite the declared encoding.
    QTest::newRow("declared encoding is ignored")
        << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xc3\xa9</a>")
        << QString::fromUtf8(R"(a("é"))") << true;
    // The explicit length of 18 keeps the embedded zero bytes that a C string would cut off.
    QTest::newRow("UTF-16 with byte-order mark")
        << QByteArray("\xff\xfe<\0a\0>\0\xe9\0<\0/\0a\0>\0", 18) << QString::fromUtf8(R"(a("é"))")
        << true;
    // Only the leading byte-order mark is consumed; the second one stays in the text.
    QTest::newRow("UTF-8 byte-order mark, then U+FEFF in the text")
        << QByteArray("\xef\xbb\xbf<a>\xef\xbb\xbfx</a>") << QStringLiteral("a(\"\uFEFFx\")")
        << true;
    // expat hands these over in pieces that begin with U+FEFF.
    QTest::newRow("U+FEFF after &amp;")
        << QByteArray("<a>K&amp;\xef\xbb\xbfV</a>") << QStringLiteral("a(\"K&\uFEFFV\")") << true;
    QTest::newRow("U+FEFF as &#xFEFF;")
        << QByteArray("<a>1&#xFEFF;0</a>") << QStringLiteral("a(\"1\uFEFF0\")") << true;
    QTest::newRow("U+FEFF after a raw >")
        << QByteArray("<p>>\xef\xbb\xbf</p>") << QStringLiteral("p(\">\uFEFF\")") << true;
    QTest::newRow("U+FEFF in an attribute value after an entity")
        << QByteArray("<a v='&amp;\xef\xbb\xbf'/>") << QStringLiteral("a[v=&\uFEFF]()") << true;
    QTest::newRow("U+FEFF beginning an attribute value")
        << QByteArray("<a v='&#xFEFF;x'/>") << QStringLiteral("a[v=\uFEFFx]()") << true;
    QTest::newRow("all-names order puts data first")
        << QByteArray("<r><z/>t<a/></r>") << R"(r("t",a(),z()))" << true;
    // Rows that are not complete keep whatever tree was built before the error; "" stands for an
    // empty container, which dumps as "()".
    QTest::newRow("cut off after two start tags") << QByteArray("<a><b>") << "a(b())" << false;
    QTest::newRow("mismatched end tag") << QByteArray("<a><b>x</a>") << R"(a(b("x")))" << false;
    QTest::newRow("second root element") << QByteArray("<a/><b/>") << "a()" << false;
    QTest::newRow("not XML") << QByteArray("plain text") << "" << false;
    QTest::newRow("empty document") << QByteArray() << "" << false;
}

void tst_XmlNode::read()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, tree);
    QFETCH(bool, complete);

    // The rows show their attribute v.
    const QStringList attributes { QStringLiteral("v") };
    const auto container = newContainer();
    // read returns true only for a complete, well-formed document.
    QCOMPARE(container->read(document), complete);
    const QString found = dump(container.get(), attributes);
    QCOMPARE(found, QStringLiteral("(%1)").arg(tree));
    // Exactly the failing rows leave a parse-error line in the log.
    QCOMPARE(logText().contains(" : ERROR XML parse error at line "), !complete);
    if (!complete)
        return;

    // The written form reads back the same: entities it writes split the text anew.
    const auto copy = newContainer();
    QVERIFY(copy->read(written(container.get())));
    QCOMPARE(dump(copy.get(), attributes), found);
}

void tst_XmlNode::readFixture()
{
    QFile file(dataPath("setup.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto container = newContainer();
    QVERIFY(container->read(&file));
    QCOMPARE(container->count(), 1);
    QVERIFY(logText().isEmpty());

    TUlkXmlNode *setup = container->child("setup");
    QCOMPARE(setup->nodeName(), QString("setup"));
    QCOMPARE(setup->parent(), container.get());
    QCOMPARE(setup->attribute("version"), QString("2"));
    // childCount is declared on TUlkXmlElement, so the node is cast first.
    auto *element = static_cast<TUlkXmlElement *>(setup);
    QCOMPARE(element->childCount("component"), 3);
    QCOMPARE(element->childCount("installer"), 3);
    // The index counts from zero among children of that name, so 2 is the third component.
    QCOMPARE(setup->child("component", ulkNoDomFilter, 2)->child("title")->text(),
        QString("Documentation & examples"));
    QCOMPARE(setup->child("title")->child("localization", ulkNoDomFilter, 2)->text(),
        QString::fromUtf8("インストール"));
}

void tst_XmlNode::truncatedFixtureKeepsPartialTree()
{
    QFile file(dataPath("truncated.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto container = newContainer();
    // read reports failure, yet the tree up to the break stays in the container.
    QVERIFY(!container->read(&file));

    TUlkXmlNode *setup = container->child("setup");
    QVERIFY(ulkIsNotNullXmlNode(setup));
    QCOMPARE(static_cast<TUlkXmlElement *>(setup)->childCount("component"), 1);
    QCOMPARE(setup->child("component")->attribute("name"), QString("base"));
    QVERIFY(ulkIsNotNullXmlNode(setup->child("component")->child("srcdir")));
    QCOMPARE(setup->child("agreement")->child("path")->text(),
        QString("agreement/{locale}/license.txt"));

    const QString log = logText();
    QVERIFY2(log.contains(" : ERROR XML parse error at line 16, column "), qPrintable(log));
    // One newline means the parse error is the only log line.
    QCOMPARE(log.count('\n'), 1);
}

void tst_XmlNode::textAcrossBlockBoundary()
{
    // The reader feeds blocks of 8192 bytes: put a two-byte character across
    // the first boundary and make the text span several blocks.
    QByteArray document("<a>");
    // "<a>" is 3 bytes and 8192 - 3 - 1 = 8188 x's follow, so é's two bytes fall at offsets 8191
    // and 8192, one on each side of the boundary.
    document += QByteArray(8192 - document.size() - 1, 'x');
    document += "\xc3\xa9";
    document += QByteArray(20000, 'y');
    document += "</a>";
    const QString expected = QString(8188, 'x') + QString::fromUtf8("é") + QString(20000, 'y');

    QBuffer buffer(&document);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const auto container = newContainer();
    QVERIFY(container->read(&buffer));
    TUlkXmlNode *a = container->child("a");
    // Text spread over several blocks still forms a single data node.
    QCOMPARE(a->count(), 1);
    QCOMPARE(a->text(), expected);
}

void tst_XmlNode::textFormsReadAlike()
{
    // The white space outside the root element is not kept, so the container holds only a.
    const QString document = QString::fromUtf8("\n  <a k=\"ü\">日本語 <b>é</b></a>\n");
    const QString expected = QString::fromUtf8(R"((a[k=ü]("日本語 ",b("é"))))");
    const QStringList names { "k" };

    const auto fromString = newContainer();
    QVERIFY(fromString->read(document));
    QCOMPARE(dump(fromString.get(), names), expected);

    QString text = document;
    QTextStream stringStream(&text);
    const auto fromStringStream = newContainer();
    QVERIFY(fromStringStream->read(stringStream));
    QCOMPARE(dump(fromStringStream.get(), names), expected);

    // Reading through a device-backed stream decodes the bytes as UTF-8, the stream's default.
    QByteArray bytes = document.toUtf8();
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QTextStream deviceStream(&buffer);
    const auto fromDeviceStream = newContainer();
    QVERIFY(fromDeviceStream->read(deviceStream));
    QCOMPARE(dump(fromDeviceStream.get(), names), expected);
}

void tst_XmlNode::emptyAndAbsentAttributes()
{
    const auto container = newContainer();
    QVERIFY(container->read(QByteArray("<a e=\"\" z=\"1\" v=\"x\"/>")));
    auto *a = static_cast<TUlkXmlElement *>(container->child("a"));
    // An attribute written as e="" reads as empty but not null; only an absent one is null.
    QVERIFY(!a->attribute("e").isNull());
    QVERIFY(a->attribute("e").isEmpty());
    QVERIFY(a->attribute("missing").isNull());

    a->setAttribute("v", "replaced");
    QCOMPARE(a->attribute("v"), QString("replaced"));
    // Attributes are written in sorted order, e, v, z, whatever their order in the source.
    QCOMPARE(written(a), QString("<a e=\"\" v=\"replaced\" z=\"1\"></a>"));
}

void tst_XmlNode::textOfNodes()
{
    const auto container = newContainer();
    QVERIFY(container->read(QByteArray("<a>one<b>inner</b>two<c/></a>")));
    TUlkXmlNode *a = container->child("a");
    // Only a's own data children count; "inner" belongs to b.
    QCOMPARE(a->text(), QString("onetwo"));
    QVERIFY(a->child("c")->text().isNull());
    QVERIFY(a->child("__data__")->attribute("x").isNull());

    // A plain node collects the text of its data children only.
    const XmlTree<> plain(new TUlkXmlNode);
    new TUlkXmlData(plain.get(), "1");
    new TUlkXmlElement(plain.get(), "e");
    auto *data = new TUlkXmlData(plain.get(), "2");
    // appendText extends the existing data, so "2" becomes "23" and the whole node reads "1" +
    // "23".
    data->appendText("3");
    QCOMPARE(plain->text(), QString("123"));
    // Plain nodes report type 1, elements type 2 and data type 3.
    QCOMPARE(plain->nodeType(), 1);
    QCOMPARE(plain->nodeName(), QString("__node__"));
    QCOMPARE(data->nodeType(), 3);
    QCOMPARE(data->nodeName(), QString("__data__"));
    QCOMPARE(a->nodeType(), 2);
}

void tst_XmlNode::childLookups()
{
    const auto container = newContainer();
    QVERIFY(container->read(QByteArray("<r><x n='1'/><y/><x n='2'/><x n='3'/></r>")));
    auto *r = static_cast<TUlkXmlElement *>(container->child("r"));
    // An empty name counts every child, so y is included.
    QCOMPARE(r->childCount(QString()), 4);
    QCOMPARE(r->childCount("x"), 3);
    QCOMPARE(r->childCount("absent"), 0);

    QCOMPARE(r->child("x", ulkNoDomFilter, 1)->attribute("n"), QString("2"));
    QCOMPARE(r->child("x", TUlkDomFilter("n=3"))->attribute("n"), QString("3"));
    // The start counts children of the name; the filter then skips forward.
    QCOMPARE(r->child("x", TUlkDomFilter("n=1"), 1), ulkNullXmlNode());
    QCOMPARE(r->child("x", ulkNoDomFilter, 3), ulkNullXmlNode());
    QCOMPARE(r->child("absent"), ulkNullXmlNode());

    // A plain node answers by position and ignores name and filter.
    const XmlTree<> plain(new TUlkXmlNode);
    auto *first = new TUlkXmlElement(plain.get(), "first");
    auto *second = new TUlkXmlData(plain.get(), "second");
    // A plain node returns the child at the given position; name and filter have no effect.
    QCOMPARE(plain->child("other", TUlkDomFilter("a=1")), first);
    QCOMPARE(plain->child("other", ulkNoDomFilter, 1), second);
    QCOMPARE(plain->child(QString(), ulkNoDomFilter, 2), ulkNullXmlNode());
    QCOMPARE(first->parent(), plain.get());
    QCOMPARE(plain->parent(), ulkNullXmlNode());
}

void tst_XmlNode::takeChildKeepsNameIndex()
{
    const auto container = newContainer();
    QVERIFY(container->read(QByteArray("<r><x n='1'/><y/><x n='2'/></r>")));
    auto *r = static_cast<TUlkXmlElement *>(container->child("r"));

    // takeChild detaches the first x, which then has no parent; XmlTree now owns it.
    const XmlTree<> taken(r->takeChild("x"));
    QCOMPARE(taken->attribute("n"), QString("1"));
    QCOMPARE(taken->parent(), ulkNullXmlNode());
    QCOMPARE(r->count(), 2);
    QCOMPARE(r->childCount("x"), 1);
    QCOMPARE(r->child("x")->attribute("n"), QString("2"));
    QCOMPARE(r->child("y")->nodeName(), QString("y"));
    // The remaining children are written in document order, y before x.
    QCOMPARE(written(r), QString("<r><y></y><x n=\"2\"></x></r>"));

    // A filter that matches nothing returns the null node and leaves the children in place.
    QCOMPARE(r->takeChild("x", TUlkDomFilter("n=9")), ulkNullXmlNode());
    QCOMPARE(r->count(), 2);
}

void tst_XmlNode::takeRootFromContainer()
{
    auto container = newContainer();
    QVERIFY(container->read(QByteArray("<setup><a/></setup>")));
    const XmlTree<> setup(container->takeChild("setup", ulkNoDomFilter));
    QCOMPARE(setup->nodeName(), QString("setup"));
    QCOMPARE(setup->parent(), ulkNullXmlNode());
    QCOMPARE(container->count(), 0);
    QCOMPARE(container->child("setup"), ulkNullXmlNode());
    // The detached subtree outlives its former container and keeps its own parent links.
    container.reset();
    QCOMPARE(setup->child("a")->parent(), setup.get());
}

void tst_XmlNode::nullNodeStaysEmpty()
{
    TUlkXmlNode *null = ulkNullXmlNode();
    QVERIFY(ulkIsNullXmlNode(null));
    QVERIFY(!ulkIsNotNullXmlNode(null));
    // A plain nullptr is not the null node.
    QVERIFY(!ulkIsNullXmlNode(nullptr));

    // A lookup result used as a parent must not grow the shared node.
    const XmlTree<TUlkXmlElement> orphan(new TUlkXmlElement(null, "orphan"));
    const XmlTree<TUlkXmlData> data(new TUlkXmlData(null, "text"));
    // -1 marks a refused append.
    QCOMPARE(null->appendChild(orphan.get()), -1);
    QCOMPARE(orphan->parent(), null);
    QVERIFY(!null->read(QByteArray("<a/>")));
    QCOMPARE(null->count(), 0);

    // Nor can it be put into a tree.
    const XmlTree<> plain(new TUlkXmlNode);
    QCOMPARE(plain->appendChild(null), -1);
    QCOMPARE(plain->appendChild(nullptr), -1);
    QCOMPARE(orphan->appendChild(null), -1);
    QCOMPARE(plain->count(), 0);

    // Even after the shared null node is deleted, ulkNullXmlNode still gives a node that refuses
    // children and answers null text, null attributes and null children.
    delete null;
    QVERIFY(ulkIsNullXmlNode(ulkNullXmlNode()));
    QCOMPARE(ulkNullXmlNode()->appendChild(orphan.get()), -1);
    QVERIFY(ulkNullXmlNode()->text().isNull());
    QVERIFY(ulkNullXmlNode()->attribute("a").isNull());
    QCOMPARE(ulkNullXmlNode()->takeChild("a"), ulkNullXmlNode());
}

void tst_XmlNode::write_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("output");

    // Attributes come out sorted and empty elements get an end tag.
    QTest::newRow("attributes sorted, no empty-element form")
        << QByteArray("<e z='1' a='2'/>") << R"(<e a="2" z="1"></e>)";
    QTest::newRow("no added white space")
        << QByteArray("<a><b>x</b><c/>y</a>") << "<a><b>x</b><c></c>y</a>";
    // Inside double quotes only " needs escaping, so ' is written raw; in text both quote marks
    // stay raw.
    QTest::newRow("reserved characters")
        << QByteArray("<a q='&quot;&lt;&amp;&gt;&apos;'>&lt;&amp;&gt;\"'</a>")
        << R"(<a q="&quot;&lt;&amp;&gt;'">&lt;&amp;&gt;"'</a>)";
    // Tab, line feed and carriage return stay character references; XML readers turn raw ones in
    // attribute values into spaces and raw carriage returns into line feeds.
    QTest::newRow("white space in attribute values kept")
        << QByteArray("<a v='&#9;&#10;&#13;'>&#13;</a>") << R"(<a v="&#9;&#10;&#13;">&#13;</a>)";
    // The container has no tag of its own, so only its child is written.
    QTest::newRow("container writes only its children") << QByteArray("<a/>") << "<a></a>";
}

void tst_XmlNode::write()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, output);

    const auto container = newContainer();
    QVERIFY(container->read(document));
    QCOMPARE(written(container.get()), output);
}

void tst_XmlNode::writeDocumentToFile()
{
    const auto container = newContainer();
    auto *root = new TUlkXmlElement(container.get(), "root");
    root->setAttribute("name", QString::fromUtf8("é"));
    new TUlkXmlData(root, QString::fromUtf8("日本"));

    QFile file(m_dir->filePath("out.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QTextStream stream(&file);
    // The stream is set to Latin-1, yet the expected bytes are UTF-8, matching the declaration
    // writeDocument writes.
    stream.setEncoding(QStringConverter::Latin1);
    QVERIFY(container->writeDocument(stream));
    file.close();

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
        QByteArray("<?xml version='1.0' encoding='utf-8' ?>\n<root name=\"\xc3\xa9\">"
                   "\xe6\x97\xa5\xe6\x9c\xac</root>"));
}

void tst_XmlNode::writesDeeplyNestedDocument()
{
    const QByteArray document = nestedDocument(deepNesting);
    const auto container = newContainer();
    QVERIFY(container->read(document));
    // Output must equal the input byte for byte.
    QCOMPARE(written(container.get()).toUtf8(), document);
}

void tst_XmlNode::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "value"
                           << "value";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Grüße 日本 \U0001F600")
                               << QString::fromUtf8("Grüße 日本 \U0001F600");
    QTest::newRow("reserved") << R"(<a href="x">&amp;</a>)"
                              << R"(<a href="x">&amp;</a>)";
    QTest::newRow("tab, line feed, carriage return") << "a\tb\nc\rd\r\n"
                                                     << "a\tb\nc\rd\r\n";
    QTest::newRow("braces and exclamation") << "!{58}{x}"
                                            << "!{58}{x}";
    // The control character U+0001, the noncharacter U+FFFF and the lone surrogate U+D800 each
    // come back as U+FFFD.
    QTest::newRow("characters XML cannot hold")
        << QString("a") + QChar(1) + "b" + QChar(0xFFFF) + QChar(0xD800) + "c"
        << QString("a") + QChar(0xFFFD) + "b" + QChar(0xFFFD) + QChar(0xFFFD) + "c";
}

void tst_XmlNode::roundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // The value goes into an attribute and into the text of a child element, next to an empty
    // element, and the tree then passes through a file.
    const auto original = newContainer();
    auto *root = new TUlkXmlElement(original.get(), "root");
    root->setAttribute("value", value);
    new TUlkXmlData(new TUlkXmlElement(root, "text"), value);
    new TUlkXmlElement(root, "empty");

    QFile file(m_dir->filePath("round.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QTextStream out(&file);
    QVERIFY(original->writeDocument(out));
    file.close();

    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto copy = newContainer();
    QVERIFY(copy->read(&file));
    TUlkXmlNode *read = copy->child("root");
    QCOMPARE(read->attribute("value"), expected);
    QCOMPARE(read->child("text")->text(), expected);
    // An element with no content reads back with null text, not empty text.
    QVERIFY(read->child("empty")->text().isNull());
    // No white-space data is added between the two elements on the way through the file.
    QCOMPARE(read->count(), 2);
}

QTEST_GUILESS_MAIN(tst_XmlNode)
#include "tst_xmlnode.moc"
