/*
 * Tests TUlkMessageFactory, which turns a text into a message. It translates the text in a
 * context, fills "{…}" placeholders and simplifies or removes white space according to its flags.
 * initTestCase loads an XML document, installs a translator, sets the locale ja_JP and gives
 * m_plugin a "release" value. Factories are built on the page plugin and read from the node
 * component() finds. messageAt, copying and creation through a plugin are tested too.
 */
#include "globalparameters.h"
#include "logcapture.h"
#include "privatesettings.h"
#include "ulklocale.h"
#include "ulkmessagefactory.h"
#include "ulkpluginbase.h"
#include "ulkxmlpath.h"
#include "xmltree.h"

#include <QTranslator>

class tst_MessageFactory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void message_data();
    void message();
    void nullText();
    void withoutNodeAndPlugin();
    void logsTheRawText();
    void messageAt_data();
    void messageAt();
    void copiesCarryTheSettings();
    void createdByAPluginObject();

private:
    TUlkXmlNode *component() const;

    XmlTree<TUlkXmlElement> m_document;
    QTranslator m_translator;
    TUlkPluginBase m_plugin { nullptr, "Plugin" };
    // The page is built with m_plugin as its first argument, and createdByAPluginObject shows that
    // the plugin's "release" then reaches factories on the page.
    TUlkPluginBase *m_page = new TUlkPluginBase(&m_plugin, "Page");
};

void tst_MessageFactory::initTestCase()
{
    QFile file(QStringLiteral(ULK_TEST_DATA_DIR "/messages.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_document = newContainer();
    QVERIFY(m_document->read(&file));
    QVERIFY(m_translator.load(QStringLiteral(ULK_TEST_QM_FILE)));
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
    // The locale picks which localized text of the XML is used; messageAt expects the Japanese
    // greeting.
    ulkSetLocaleCode("ja_JP");
    // Set with false, so "release" is not written to the store.
    m_plugin.setString("release", "7", false);
}

void tst_MessageFactory::cleanupTestCase()
{
    ulkSetLocaleCode(QString());
    QCoreApplication::removeTranslator(&m_translator);
}

TUlkXmlNode *tst_MessageFactory::component() const
{
    return ulkXmlFind(m_document.get(), "setup.component");
}

void tst_MessageFactory::message_data()
{
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<QString>("context");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString null;
    // Flags seen in the rows: 1 simplifies white space, 0 keeps it, 2 removes it.
    QTest::newRow("text alone is not translated") << false << null << 1 << "Install {product}"
                                                  << "Install Kivrel";
    QTest::newRow("text alone: names filled, white space simplified")
        << false << null << 1 << " {release}\n\t{name}  {product} "
        << "7 docs Kivrel";
    // A null context means the factory's own "@default", which has a translation here.
    QTest::newRow("null context: the factory's own") << true << null << 1 << "Install {product}"
                                                     << "Installer Kivrel";
    QTest::newRow("explicit context") << true << "TExplicit" << 1 << "Install {product}"
                                      << "Installation de Kivrel";
    // An empty context, unlike a null one, turns off translation.
    QTest::newRow("empty context: no translation") << true << "" << 1 << "Install {product}"
                                                   << "Install Kivrel";
    QTest::newRow("context without the text") << true << "TOther" << 1 << "Install {product}"
                                              << "Install Kivrel";
    QTest::newRow("untranslated non-ASCII text unchanged")
        << true << null << 1 << QString::fromUtf8("Café インストール {product}")
        << QString::fromUtf8("Café インストール Kivrel");
    QTest::newRow("white space kept") << false << null << 0 << " a\n b "
                                      << " a\n b ";
    QTest::newRow("white space removed") << false << null << 2 << " a\n b "
                                         << "ab";
    QTest::newRow("empty text") << true << null << 1 << ""
                                << "";
}

void tst_MessageFactory::message()
{
    QFETCH(bool, withContext);
    QFETCH(QString, context);
    QFETCH(int, flags);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // The same factory setup as nullText, logsTheRawText and messageAt: page, component node,
    // context "@default", flags 1 and true.
    TUlkMessageFactory factory(m_page, component(), "@default", flags, true);
    const QString result = withContext ? factory.message(text, context) : factory.message(text);
    QCOMPARE(result, expected);
    // Null and empty count as equal in a QString comparison, so whether the result is null is
    // checked on its own.
    QCOMPARE(result.isNull(), expected.isNull());
}

void tst_MessageFactory::nullText()
{
    TUlkMessageFactory factory(m_page, component(), "@default", 1, true);
    // A null text stays null with no context, a null context or an explicit one.
    QVERIFY(factory.message(QString()).isNull());
    QVERIFY(factory.message(QString(), QString()).isNull());
    QVERIFY(factory.message(QString(), "TExplicit").isNull());
}

void tst_MessageFactory::withoutNodeAndPlugin()
{
    GlobalParameters globals;
    globals.set("product", "Global");

    TUlkMessageFactory factory(nullptr, nullptr, "@default", 1, true);
    // With no node and no plugin, "{product}" stays unfilled despite the global parameter, and
    // only the white space is simplified.
    QCOMPARE(factory.message(" Install  {product} "), "Install {product}");
    // Translation still works through the "@default" context even with no node.
    QCOMPARE(factory.message("Install {product}", QString()), "Installer {product}");
    // With no node there is nothing to read at a path, so the result is null.
    QCOMPARE(factory.messageAt("setup.component.title"), QString());
}

void tst_MessageFactory::logsTheRawText()
{
    const LogCapture log;
    TUlkMessageFactory factory(m_page, component(), "@default", 1, true);
    factory.message("Install  {product}", QString());
    QVERIFY(!log.lines().isEmpty());
    // The first log line holds the text as passed, double space included, before any
    // simplification.
    QCOMPARE(log.lines().first(), "MESSAGE: Install  {product}");
}

void tst_MessageFactory::messageAt_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // The greeting's localized Japanese text is translated again, into French, and then filled.
    QTest::newRow("localization translated once more") << "greeting"
                                                       << "Bienvenue Kivrel";
    QTest::newRow("element's own context, then the factory's")
        << "heading" << QString::fromUtf8("Prêt pour docs");
    QTest::newRow("untranslated, filled and simplified") << "title"
                                                         << "Kivrel documentation";
    // A path with nothing at it gives a null string, not an empty one.
    QTest::newRow("nothing at the path") << "absent" << QString();
}

void tst_MessageFactory::messageAt()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);

    TUlkMessageFactory factory(m_page, component(), "@default", 1, true);
    const QString result = factory.messageAt(path);
    QCOMPARE(result, expected);
    QCOMPARE(result.isNull(), expected.isNull());
    // localizedText answers the node's text for ja_JP without translating it or filling its
    // placeholders.
    QCOMPARE(factory.localizedText("greeting"), QString::fromUtf8("ようこそ {product}"));
}

void tst_MessageFactory::copiesCarryTheSettings()
{
    TUlkMessageFactory original(m_page, component(), "TExplicit", 2, false);
    original.setParent(&m_plugin);
    original.setObjectName("original");

    // Copy construction and assignment take over plugin, node, context and flags, but not the
    // QObject parent or object name.
    TUlkMessageFactory copy(original);
    TUlkMessageFactory assigned(nullptr, nullptr, QString(), 0, true);
    assigned = original;
    for (const TUlkMessageFactory *factory : { &copy, &assigned }) {
        QCOMPARE(factory->plugin(), m_page);
        QCOMPARE(factory->node(), component());
        QCOMPARE(factory->context(), "TExplicit");
        QCOMPARE(factory->flags(), 2);
        QVERIFY(!factory->parent());
        QVERIFY(factory->objectName().isEmpty());
    }
    // Without recursion the plugin's value stays out of reach of the page.
    QCOMPARE(assigned.message("{release} {product}"), "{release}{product}");
}

void tst_MessageFactory::createdByAPluginObject()
{
    // The factory's plugin is the page it is created on, and it has no parent.
    TUlkMessageFactory factory = m_page->createMessageFactory(component(), "@default", 1);
    QCOMPARE(factory.plugin(), m_page);
    QCOMPARE(factory.node(), component());
    QCOMPARE(factory.context(), "@default");
    QCOMPARE(factory.flags(), 1);
    QVERIFY(!factory.parent());
    // "{release}" is filled with m_plugin's "7" even though the factory's plugin is the page.
    QCOMPARE(factory.message(" {release}  {product} "), "7 Kivrel");
}

ULK_TEST_MAIN_PRIVATE_SETTINGS(tst_MessageFactory)
#include "tst_messagefactory.moc"
