/*
 * Tests path lookup with ulkXmlFind, ulkXmlText and ulkXmlLocalizedText. Most cases run against
 * setup.xml, read once and shared read-only by all tests. A path is a dotted list of element
 * names, each optionally narrowed by a "(key=value;...)" filter. A miss gives the null node or a
 * null QString. Small inline documents cover the choice between platform alternatives. Locale and
 * catalogue rows cover locale child elements and lookup through an installed QTranslator.
 */
#include "xmltree.h"

#include "ulkxmlelement.h"
#include "ulkxmlpath.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QTranslator>

class tst_XmlPath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void find_data();
    void find();
    void relativeFind();
    void platformAlternatives_data();
    void platformAlternatives();
    void localizedText_data();
    void localizedText();
    void translatedThroughCatalogue_data();
    void translatedThroughCatalogue();

private:
    XmlTree<TUlkXmlElement> m_document;
};

void tst_XmlPath::initTestCase()
{
    // ULK_TEST_DATA_DIR is a string literal from the build, joined to the file name by literal
    // concatenation.
    QFile file(QStringLiteral(ULK_TEST_DATA_DIR "/setup.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // initTestCase runs once, so no test may change m_document.
    m_document = newContainer();
    QVERIFY(m_document->read(&file));
}

void tst_XmlPath::find_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("text");

    const QString none;
    QTest::newRow("one level") << "setup.product" << true << "Kivrel";
    QTest::newRow("four levels") << "setup.storage.install.peak" << true << "1048576";
    QTest::newRow("filter, then a level below")
        << "setup.component(name=docs).srcdir" << true << "docs";
    // Several components match name=base; the row expects the first one's srcdir.
    QTest::newRow("filter picks the first match")
        << "setup.component(name=base).srcdir" << true << "RPMS/base";
    QTest::newRow("two filter items")
        << "setup.component(name=base;group=core).srcdir" << true << "RPMS/base";
    // Every item of a filter must match, so this pair fails even though each item alone matches
    // some component.
    QTest::newRow("filter that fails") << "setup.component(name=docs;group=core)" << false << none;
    QTest::newRow("entity in text")
        << "setup.component(name=docs).title" << true << "Documentation & examples";
    // Empty pieces from leading, doubled or trailing dots are skipped, leaving "setup.product".
    QTest::newRow("empty parts dropped") << ".setup..product." << true << "Kivrel";
    QTest::newRow("raw text keeps white space") << "setup.agreement" << true << "\n    \n  ";
    // The element is found, but its text is null rather than empty, which the nullness check below
    // separates.
    QTest::newRow("empty element is found, its text null") << "setup.variant" << true << none;
    QTest::newRow("absent level") << "setup.absent.product" << false << none;
    QTest::newRow("absent last level") << "setup.product.absent" << false << none;
    QTest::newRow("dot inside a filter value") << "setup.component(version=1.0)" << false << none;
    // Neither an empty path nor a path of only dots selects the document itself.
    QTest::newRow("empty path") << "" << false << none;
    QTest::newRow("only dots") << "..." << false << none;
}

void tst_XmlPath::find()
{
    QFETCH(QString, path);
    QFETCH(bool, found);
    QFETCH(QString, text);

    TUlkXmlNode *node = ulkXmlFind(m_document.get(), path);
    QCOMPARE(ulkIsNotNullXmlNode(node), found);
    // QCOMPARE treats null and empty QStrings as equal, so the next line checks nullness apart.
    QCOMPARE(ulkXmlText(m_document.get(), path), text);
    QCOMPARE(ulkXmlText(m_document.get(), path).isNull(), text.isNull());
}

void tst_XmlPath::relativeFind()
{
    TUlkXmlNode *setup = ulkXmlFind(m_document.get(), "setup");
    QCOMPARE(setup->nodeName(), QString("setup"));
    QCOMPARE(ulkXmlText(setup, "agreement.path"), QString("agreement/{locale}/license.txt"));
    QCOMPARE(ulkXmlFind(setup, "agreement")->attribute("noscroll"), QString("1"));
    // Both nullptr and the null node give the null node, never a crash.
    QCOMPARE(ulkXmlFind(nullptr, "setup"), ulkNullXmlNode());
    QCOMPARE(ulkXmlFind(ulkNullXmlNode(), "setup"), ulkNullXmlNode());
    QVERIFY(ulkXmlText(nullptr, "setup").isNull());
}

void tst_XmlPath::platformAlternatives_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QString>("chosen");

    // Among same-named siblings, one marked platform='linux' wins even over an earlier unmarked
    // one.
    QTest::newRow("linux wins over an earlier plain one")
        << QByteArray("<c platform='win'>1</c><c>2</c><c platform='linux'>3</c>") << "3";
    QTest::newRow("plain one when there is no linux one")
        << QByteArray("<c platform='win'>1</c><c>2</c>") << "2";
    // Only other platforms' children exist, so the text is null.
    QTest::newRow("other platforms only") << QByteArray("<c platform='win'>1</c>") << QString();
    QTest::newRow("first of two plain ones") << QByteArray("<c>1</c><c>2</c>") << "1";
    QTest::newRow("first of two linux ones")
        << QByteArray("<c platform='linux'>1</c><c platform='linux'>2</c>") << "1";
    // platform='' counts as unmarked, and the comparison is case-sensitive.
    QTest::newRow("empty platform counts as none")
        << QByteArray("<c platform='win'>1</c><c platform=''>2</c>") << "2";
    QTest::newRow("platform compared exactly")
        << QByteArray("<c platform='Linux'>1</c><c>2</c>") << "2";
}

void tst_XmlPath::platformAlternatives()
{
    QFETCH(QByteArray, children);
    QFETCH(QString, chosen);

    const auto document = newContainer();
    // Wraps the rows' children in a root "r" so the path "r.c" reaches them.
    QVERIFY(document->read("<r>" + children + "</r>"));
    QCOMPARE(ulkXmlText(document.get(), "r.c"), chosen);
}

void tst_XmlPath::localizedText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");

    // A child element named for the locale supplies the text; an unmatched, differently cased or
    // empty locale falls back to the element's own text.
    QTest::newRow("locale child") << "setup.title"
                                  << "ja_JP" << QString::fromUtf8("インストール");
    QTest::newRow("locale child for this platform") << "setup.title"
                                                    << "de_DE" << QString::fromUtf8("Installieren");
    QTest::newRow("no child for the locale") << "setup.title"
                                             << "fr_FR"
                                             << "Install";
    QTest::newRow("locale compared exactly") << "setup.title"
                                             << "ja_jp"
                                             << "Install";
    QTest::newRow("empty locale") << "setup.title"
                                  << ""
                                  << "Install";
    QTest::newRow("non-ASCII text unchanged") << "setup.size"
                                              << "fr_FR" << QString::fromUtf8("Größe");
    QTest::newRow("empty element stays null") << "setup.variant"
                                              << "fr_FR" << QString();
    QTest::newRow("nothing at the path") << "setup.absent"
                                         << "ja_JP" << QString();
}

void tst_XmlPath::localizedText()
{
    QFETCH(QString, path);
    QFETCH(QString, locale);
    QFETCH(QString, text);

    const QString found = ulkXmlLocalizedText(m_document.get(), path, locale);
    QCOMPARE(found, text);
    // Compares nullness as well, since the empty element must stay null.
    QCOMPARE(found.isNull(), text.isNull());
}

void tst_XmlPath::translatedThroughCatalogue_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");

    // The context comes from the element's i18n setting when present, else from a default context.
    QTest::newRow("context from i18n") << "setup.welcome"
                                       << "fr_FR"
                                       << "Bienvenue dans {product}";
    QTest::newRow("default context, non-ASCII source") << "setup.size"
                                                       << "fr_FR"
                                                       << "Taille";
    QTest::newRow("default context") << "setup.title"
                                     << "fr_FR"
                                     << "Installer";
    QTest::newRow("locale child before the catalogue")
        << "setup.title"
        << "de_DE" << QString::fromUtf8("Installieren");
    // The title is looked up in a context the catalogue has no entry for, so it comes back
    // untranslated.
    QTest::newRow("text in the wrong context") << "setup.component(name=docs).title"
                                               << "fr_FR"
                                               << "Documentation & examples";
}

void tst_XmlPath::translatedThroughCatalogue()
{
    QFETCH(QString, path);
    QFETCH(QString, locale);
    QFETCH(QString, text);

    // A new translator per row, removed before comparing, so a failing QCOMPARE cannot leave it
    // installed for later rows.
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(ULK_TEST_QM_FILE)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    const QString found = ulkXmlLocalizedText(m_document.get(), path, locale);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(found, text);
}

QTEST_GUILESS_MAIN(tst_XmlPath)
#include "tst_xmlpath.moc"
