/*
 * Tests the placeholder functions. ulkSubstituteParameters fills {name} from a plugin object and
 * its plugin-object parents, then from the global parameters, and ulkXmlSubstitution looks a name
 * up in an XML node and, with recursion, in its ancestors. ulkSubstitute and ulkSubstituteWith ask
 * the document first and then the objects or a caller's lookup, ulkXmlSubstitutedText reads the
 * text at a path and fills it, and ulkDropUnfilledNames removes placeholders still left. Values
 * come from an ObjectChain and a GlobalParameters object built per test, and from
 * substitution.xml, read once in initTestCase with a locale set. Rows compare null and empty
 * separately, since a null answer keeps a placeholder and an empty one removes it.
 */
#include "globalparameters.h"
#include "logcapture.h"
#include "privatesettings.h"
#include "ulklocale.h"
#include "ulkpluginbase.h"
#include "ulksubstitute.h"
#include "ulkxmlpath.h"
#include "xmltree.h"

namespace {

// A page below its action and plugin, as the wizard builds them, with an
// object above the plugin that is reached only through a plain QObject.
struct ObjectChain
{
    TUlkPluginBase outer { nullptr, "Outer" };
    // A plain QObject sits between outer and plugin: the parent walk from page stops here, so
    // values on outer are never reached.
    QObject *barrier = new QObject(&outer);
    // Each object gets the one above as its QObject parent, so destroying outer with the struct
    // deletes the whole chain.
    TUlkPluginBase *plugin = new TUlkPluginBase(barrier, "Plugin");
    TUlkPluginBase *action = new TUlkPluginBase(plugin, "Action");
    TUlkPluginBase *page = new TUlkPluginBase(action, "Page");

    // Maps a row's level name to its object; none and any other name give null, which the
    // functions take as having no object.
    TUlkPluginBase *at(const QString &level)
    {
        if (level == QLatin1String("outer"))
            return &outer;
        if (level == QLatin1String("plugin"))
            return plugin;
        if (level == QLatin1String("action"))
            return action;
        if (level == QLatin1String("page"))
            return page;
        return nullptr;
    }
};

// Entries "level:name=value", where the level is "global" or one of the
// chain's objects; an entry "level:name=" sets the empty text.
void assignValues(const QStringList &entries, ObjectChain &chain, GlobalParameters &globals)
{
    for (const QString &entry : entries) {
        // The level ends at the first colon and the name at the first =, so a value may hold
        // either: page:x=a=b sets x to a=b.
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        const QString level = entry.left(colon);
        const QString name = entry.mid(colon + 1, equals - colon - 1);
        const QString value = entry.mid(equals + 1);
        if (level == QLatin1String("global"))
            globals.set(name, value);
        else
            chain.at(level)->setString(name, value, false);
    }
}

} // namespace

class tst_Substitute : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void substituteParameters_data();
    void substituteParameters();
    void parameterLookup_data();
    void parameterLookup();
    void selfFeedingValuesStop_data();
    void selfFeedingValuesStop();
    void xmlSubstitution_data();
    void xmlSubstitution();
    void xmlSubstitutionClimbsDeepDocument();
    void xmlSubstitutionLogsItsSearch();
    void substitute_data();
    void substitute();
    void substituteWith_data();
    void substituteWith();
    void xmlSubstitutedText_data();
    void xmlSubstitutedText();
    void unfilledNamesDropped_data();
    void unfilledNamesDropped();

private:
    // "none" is no node at all, "null" the null node, an empty path the
    // document container.
    TUlkXmlNode *nodeAt(const QString &path);

    // Read once and shared by every row; nodeAt resolves paths in it.
    XmlTree<TUlkXmlElement> m_document;
};

void tst_Substitute::initTestCase()
{
    QFile file(QStringLiteral(ULK_TEST_DATA_DIR "/substitution.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_document = newContainer();
    QVERIFY(m_document->read(&file));
    // The locale holds for the whole test case, so localized document text comes back in that
    // locale; cleanupTestCase resets it.
    ulkSetLocaleCode("ja_JP");
}

void tst_Substitute::cleanupTestCase()
{
    ulkSetLocaleCode(QString());
}

TUlkXmlNode *tst_Substitute::nodeAt(const QString &path)
{
    if (path == QLatin1String("none"))
        return nullptr;
    if (path == QLatin1String("null"))
        return ulkNullXmlNode();
    if (path.isEmpty())
        return m_document.get();
    // Other paths are dotted, may carry filters, and are searched from the document container.
    return ulkXmlFind(m_document.get(), path);
}

void tst_Substitute::substituteParameters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // These rows use only global values and no object. Names are made of ASCII letters, hyphens
    // and underscores; a name with a digit, blank, dot, non-ASCII letter or other case, and empty
    // braces, all stay as written even where a value of that exact name exists.
    QTest::newRow("only known names replaced") << "Welcome to {product} {version} {variant} Setup"
                                               << "Welcome to Kivrel {version} {variant} Setup";
    QTest::newRow("empty value removes its braces") << "[{empty}]"
                                                    << "[]";
    // Inserted text is scanned again: {nested} gives A{b}, whose {b} then gives c, so the result
    // is Ac.
    QTest::newRow("inserted value scanned in turn") << "{nested}"
                                                    << "Ac";
    // {half} inserts {pro, which joins the following duct} into {product}, so inserted text can
    // complete a placeholder.
    QTest::newRow("inserted value completes a placeholder") << "{half}duct}"
                                                            << "Kivrel";
    // Only the inner braces hold a name; the outer pair stays as text.
    QTest::newRow("placeholder inside braces") << "{{product}}"
                                               << "{Kivrel}";
    QTest::newRow("adjacent placeholders") << "{product}{product}"
                                           << "KivrelKivrel";
    // An unknown name is skipped and scanning goes on, so the later known name is still filled.
    QTest::newRow("unknown name before a known one") << "{unknown}{product}"
                                                     << "{unknown}Kivrel";
    QTest::newRow("hyphen and underscore") << "{my-name_x}"
                                           << "ok";
    QTest::newRow("digit in the name") << "{disk2}"
                                       << "{disk2}";
    QTest::newRow("blank in the name") << "{my name}"
                                       << "{my name}";
    QTest::newRow("dot in the name") << "{a.b}"
                                     << "{a.b}";
    QTest::newRow("non-ASCII name") << QString::fromUtf8("{Größe}") << QString::fromUtf8("{Größe}");
    QTest::newRow("names are case-sensitive") << "{Product}"
                                              << "{Product}";
    QTest::newRow("empty braces") << "{}"
                                  << "{}";
    QTest::newRow("empty text") << ""
                                << "";
    // Null text stays null instead of becoming empty, as the isNull comparison below checks.
    QTest::newRow("null text") << QString() << QString();
}

void tst_Substitute::substituteParameters()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    GlobalParameters globals;
    globals.set("product", "Kivrel");
    globals.set("empty", "");
    globals.set("nested", "A{b}");
    globals.set("b", "c");
    globals.set("half", "{pro");
    globals.set("my-name_x", "ok");
    globals.set("disk2", "X");
    globals.set("my name", "X");
    globals.set(QString::fromUtf8("Größe"), "X");

    // With a null object the globals are searched, and the parameterLookup rows show this holds
    // even without recursion.
    const QString result = ulkSubstituteParameters(text, nullptr, true);
    QCOMPARE(result, expected);
    QCOMPARE(result.isNull(), expected.isNull());
}

// With recursion, the search goes from the object's own value through its plugin-object parents to
// the globals, and the climb stops at the first parent that is not a plugin object. An empty value
// is the answer only when no filled value is found further on. Without recursion only the object's
// own value counts, though a null object still reaches the globals.
void tst_Substitute::parameterLookup_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("object");
    QTest::addColumn<bool>("recurse");
    QTest::addColumn<QString>("expected");

    const QString null;
    QTest::newRow("own value before the parents'") << QStringList { "page:x=own", "action:x=action",
        "global:x=global" } << "page" << true << "own";
    QTest::newRow("action's value")
        << QStringList { "action:x=action", "global:x=global" } << "page" << true << "action";
    QTest::newRow("plugin's value")
        << QStringList { "plugin:x=plugin" } << "page" << true << "plugin";
    QTest::newRow("global value at the end")
        << QStringList { "global:x=global" } << "page" << true << "global";
    // outer lies beyond the plain QObject, so the result is null.
    QTest::newRow("walk ends at a parent that is no plugin object")
        << QStringList { "outer:x=outer" } << "page" << true << null;
    QTest::newRow("global after a parent that is no plugin object")
        << QStringList { "outer:x=outer", "global:x=global" } << "page" << true << "global";
    QTest::newRow("found nowhere") << QStringList() << "page" << true << null;
    QTest::newRow("without recursion the global value is not seen")
        << QStringList { "global:x=global" } << "page" << false << null;
    QTest::newRow("without recursion the parents are not seen")
        << QStringList { "action:x=action" } << "page" << false << null;
    QTest::newRow("without recursion an own empty value")
        << QStringList { "page:x=", "global:x=global" } << "page" << false << "";
    QTest::newRow("own empty value kept under recursion")
        << QStringList { "page:x=" } << "page" << true << "";
    QTest::newRow("empty value further up kept under recursion")
        << QStringList { "action:x=" } << "page" << true << "";
    // The empty own value gives way: the search goes on, and the plugin's filled value wins.
    QTest::newRow("filled parent value over an own empty one")
        << QStringList { "page:x=", "plugin:x=plugin" } << "page" << true << "plugin";
    QTest::newRow("filled global value over empty ones")
        << QStringList { "page:x=", "action:x=", "global:x=global" } << "page" << true << "global";
    QTest::newRow("empty global value") << QStringList { "global:x=" } << "page" << true << "";
    QTest::newRow("no object: global value")
        << QStringList { "page:x=own", "global:x=global" } << "none" << false << "global";
    QTest::newRow("no object: empty global value")
        << QStringList { "global:x=" } << "none" << true << "";
    QTest::newRow("no object: found nowhere")
        << QStringList { "page:x=own" } << "none" << true << null;
}

void tst_Substitute::parameterLookup()
{
    QFETCH(QStringList, values);
    QFETCH(QString, object);
    QFETCH(bool, recurse);
    QFETCH(QString, expected);

    ObjectChain chain;
    GlobalParameters globals;
    assignValues(values, chain, globals);

    const QString value = ulkParameter("x", chain.at(object), recurse);
    QCOMPARE(value, expected);
    QCOMPARE(value.isNull(), expected.isNull());

    // The same lookup drives substitution: a null result keeps [{x}], while any other result, the
    // empty one too, replaces the placeholder.
    const QString substituted = ulkSubstituteParameters("[{x}]", chain.at(object), recurse);
    QCOMPARE(substituted, expected.isNull() ? "[{x}]" : "[" + expected + "]");
}

void tst_Substitute::selfFeedingValuesStop_data()
{
    QTest::addColumn<QStringList>("values");

    // These values never finish expanding: a direct self-reference, a two-name cycle, and one that
    // doubles with each round.
    QTest::newRow("names itself") << QStringList { "x={x}" };
    QTest::newRow("two names feed each other") << QStringList { "x={y}", "y={x}" };
    QTest::newRow("grows with every replacement") << QStringList { "x=a{x}{x}" };
}

void tst_Substitute::selfFeedingValuesStop()
{
    QFETCH(QStringList, values);

    GlobalParameters globals;
    for (const QString &entry : values)
        globals.set(entry.section('=', 0, 0), entry.section('=', 1));
    globals.set("product", "Kivrel");

    // LogCapture collects the log lines for the checks below while it lives.
    const LogCapture log;
    const QString result = ulkSubstituteParameters("{product} {x} {product}", nullptr, true);
    QVERIFY(result.startsWith("Kivrel "));
    QVERIFY(result.contains(QRegularExpression("\\{[xy]\\}")));
    // The result stays bounded, still starts with the filled first name, keeps a {x} or {y}, and
    // exactly one ERROR line is logged.
    QVERIFY(result.size() < 10000);
    const QStringList errors = log.lines().filter(QRegularExpression("^ERROR "));
    QCOMPARE(errors.size(), 1);
}

// A child element wins over an attribute of the same name, and names may be dotted paths with
// filters. Localized text is returned as stored, with its own placeholder still unfilled. An empty
// attribute is an answer, while an empty element counts as no text, and recursion adds the
// ancestors.
void tst_Substitute::xmlSubstitution_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("recurse");
    QTest::addColumn<QString>("expected");

    const QString null;
    QTest::newRow("child element before the attribute") << "setup"
                                                        << "product" << false << "Kivrel";
    QTest::newRow("attribute") << "setup"
                               << "edition" << false << "Pro";
    QTest::newRow("path with a filter") << "setup"
                                        << "component(name=docs).srcdir" << false << "docs";
    QTest::newRow("localized text, not yet substituted")
        << "setup"
        << "greeting" << false << QString::fromUtf8("ようこそ {product}");
    QTest::newRow("from the parent") << "setup.component"
                                     << "product" << true << "Kivrel";
    QTest::newRow("parent not searched without recursion") << "setup.component"
                                                           << "product" << false << null;
    // The empty label attribute comes back as empty, not null, and that answer ends the search.
    QTest::newRow("empty attribute ends the search") << "setup.component"
                                                     << "label" << true << "";
    QTest::newRow("empty element has no text") << "setup"
                                               << "variant" << true << null;
    QTest::newRow("found nowhere") << "setup.component"
                                   << "absent" << true << null;
    QTest::newRow("null node") << "null"
                               << "product" << true << null;
    QTest::newRow("no node") << "none"
                             << "product" << true << null;
}

void tst_Substitute::xmlSubstitution()
{
    QFETCH(QString, node);
    QFETCH(QString, name);
    QFETCH(bool, recurse);
    QFETCH(QString, expected);

    // nodeAt maps the row's node name; none gives no node and null gives the null node, and both
    // are answered with null.
    const QString value = ulkXmlSubstitution(name, nodeAt(node), recurse);
    QCOMPARE(value, expected);
    QCOMPARE(value.isNull(), expected.isNull());
}

void tst_Substitute::xmlSubstitutionClimbsDeepDocument()
{
    const auto container = newContainer();
    // nestedDocument(deepNesting) builds nested a elements; the loop walks to the innermost one,
    // whose text is x. Recursion from there must find v with the value top, while an absent name
    // still ends as null.
    QVERIFY(container->read(nestedDocument(deepNesting)));
    TUlkXmlNode *innermost = container.get();
    while (ulkIsNotNullXmlNode(innermost->child("a")))
        innermost = innermost->child("a");
    QCOMPARE(innermost->text(), QString("x"));
    QCOMPARE(ulkXmlSubstitution("v", innermost, true), QString("top"));
    QVERIFY(ulkXmlSubstitution("absent", innermost, true).isNull());
}

void tst_Substitute::xmlSubstitutionLogsItsSearch()
{
    const LogCapture log;
    ulkXmlSubstitution("edition", nodeAt("setup.component"), true);
    // Searching for edition from setup.component, where edition is an attribute of setup, logs two
    // lookup lines and then two Found lines, in exactly this order.
    const QStringList expected { "looking for substitution: edition",
        "looking for substitution: edition", " --- Found: Pro", " --- Found: Pro" };
    QCOMPARE(log.lines().filter(QRegularExpression("substitution|Found")), expected);
}

// ulkSubstitute asks the document first, then the object chain and globals. A document value hides
// a parameter of the same name, and an empty attribute gives way to a filled parameter but is kept
// when no parameter has a value. Localized text is substituted in turn, and with neither node nor
// object nothing is filled, the globals included.
void tst_Substitute::substitute_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("object");
    QTest::addColumn<bool>("recurse");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    QTest::newRow("document hides a parameter")
        << "setup" << QStringList { "page:product=Param" } << "page" << true << "{product}"
        << "Kivrel";
    QTest::newRow("parameter the document lacks")
        << "setup" << QStringList { "page:release=7" } << "page" << true << "{release}"
        << "7";
    QTest::newRow("empty attribute falls through to a parameter")
        << "setup.component" << QStringList { "page:label=Param" } << "page" << true << "{label}"
        << "Param";
    QTest::newRow("empty attribute kept when no parameter has a value")
        << "setup.component" << none << "page" << true << "[{label}]"
        << "[]";
    QTest::newRow("empty parameter for an empty element")
        << "setup" << QStringList { "page:variant=" } << "page" << true << "[{variant}]"
        << "[]";
    // With no object the global srcdir goes unused, and the document answers both names, product
    // through its ancestors.
    QTest::newRow("document only") << "setup.component" << QStringList { "global:srcdir=X" }
                                   << "none" << true << "{srcdir} {product}"
                                   << "docs Kivrel";
    QTest::newRow("path with a filter")
        << "setup" << none << "none" << true << "{component(name=docs).srcdir}"
        << "docs";
    QTest::newRow("localized value substituted in turn")
        << "setup" << none << "none" << true << "{greeting}"
        << QString::fromUtf8("ようこそ Kivrel");
    // With recurse false the search stays at the node itself and at the page object itself, so
    // neither the ancestor's value nor the plugin's is reached.
    QTest::newRow("no recursion in the document")
        << "setup.component" << QStringList { "plugin:product=Param" } << "page" << false
        << "{product}"
        << "{product}";
    QTest::newRow("recursion among the objects")
        << "setup.component" << QStringList { "plugin:release=7" } << "page" << true << "{release}"
        << "7";
    QTest::newRow("no recursion among the objects")
        << "setup.component" << QStringList { "plugin:release=7" } << "page" << false << "{release}"
        << "{release}";
    QTest::newRow("parameters without a node")
        << "none" << QStringList { "page:product=Param" } << "page" << true << "{product}"
        << "Param";
    QTest::newRow("neither node nor object")
        << "none" << QStringList { "global:product=Global" } << "none" << true << "{product}"
        << "{product}";
    QTest::newRow("null node and no object")
        << "null" << QStringList { "global:product=Global" } << "none" << true << "{product}"
        << "{product}";
    // A semicolon, digit or blank means the text is not a name, even next to values for a and
    // disk.
    QTest::newRow("not names") << "setup" << QStringList { "page:a=X", "page:disk=X" } << "page"
                               << true << "{a;b} {disk2} {a b}"
                               << "{a;b} {disk2} {a b}";
}

void tst_Substitute::substitute()
{
    QFETCH(QString, node);
    QFETCH(QStringList, values);
    QFETCH(QString, object);
    QFETCH(bool, recurse);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    ObjectChain chain;
    GlobalParameters globals;
    assignValues(values, chain, globals);

    QCOMPARE(ulkSubstitute(text, nodeAt(node), chain.at(object), recurse), expected);
}

// ulkSubstituteWith puts a caller's lookup in place of objects and globals: the document is asked
// first, with recursion if allowed, then the lookup, even for path names and even when recursion
// is off. An empty answer removes the placeholder and a null one keeps it. An empty attribute
// gives way to a filled answer, and a default lookup leaves only the document.
void tst_Substitute::substituteWith_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("lookup");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("recurse");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    // The global parameter "only" is set: the lookup alone stands for what
    // lies beyond the document.
    QTest::newRow("the lookup in place of the parameters")
        << "setup" << true << QStringList { "release=7" } << true << "{release} {only}"
        << "7 {only}";
    QTest::newRow("document hides the lookup")
        << "setup" << true << QStringList { "product=Lookup" } << true << "{product}"
        << "Kivrel";
    QTest::newRow("empty attribute falls through to the lookup")
        << "setup.component" << true << QStringList { "label=Lookup" } << true << "{label}"
        << "Lookup";
    QTest::newRow("empty attribute kept when the lookup knows no value")
        << "setup.component" << true << none << true << "[{label}]"
        << "[]";
    QTest::newRow("empty value of the lookup removes its placeholder")
        << "setup" << true << QStringList { "release=" } << true << "[{release}]"
        << "[]";
    QTest::newRow("empty value of the lookup for an empty element")
        << "setup" << true << QStringList { "variant=" } << true << "[{variant}]"
        << "[]";
    QTest::newRow("null of the lookup keeps the placeholder")
        << "setup" << true << QStringList { "other=X" } << true << "[{release}]"
        << "[{release}]";
    // Answers are scanned again: {a} gives {b} {product}, then b comes from the lookup and product
    // from the document.
    QTest::newRow("value of the lookup scanned in turn")
        << "setup" << true << QStringList { "a={b} {product}", "b=B" } << true << "{a}"
        << "B Kivrel";
    QTest::newRow("path name asked of the lookup")
        << "setup" << true << QStringList { "component(name=tools).srcdir=tools" } << true
        << "{component(name=docs).srcdir} {component(name=tools).srcdir}"
        << "docs tools";
    QTest::newRow("recursion in the document before the lookup")
        << "setup.component" << true << QStringList { "product=Lookup" } << true << "{product}"
        << "Kivrel";
    // With recurse false the document search stops at the node, yet the lookup is still asked and
    // answers.
    QTest::newRow("no recursion in the document, the lookup still asked")
        << "setup.component" << true << QStringList { "product=Lookup" } << false << "{product}"
        << "Lookup";
    QTest::newRow("the lookup without a node")
        << "none" << true << QStringList { "product=Lookup" } << true << "{product}"
        << "Lookup";
    QTest::newRow("the lookup with the null node")
        << "null" << true << QStringList { "product=Lookup" } << true << "{product}"
        << "Lookup";
    QTest::newRow("no lookup: the document alone")
        << "setup" << false << none << true << "{product} {release} {only}"
        << "Kivrel {release} {only}";
    QTest::newRow("neither node nor lookup") << "none" << false << none << true << "{product}"
                                             << "{product}";
}

// The lookup answers "name=value" for each of the answers, null for any
// other name.
void tst_Substitute::substituteWith()
{
    QFETCH(QString, node);
    QFETCH(bool, lookup);
    QFETCH(QStringList, answers);
    QFETCH(bool, recurse);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    GlobalParameters globals;
    globals.set("only", "Global");
    QMap<QString, QString> known;
    for (const QString &entry : std::as_const(answers)) {
        // Splitting at the last = keeps the = inside a path name such as
        // component(name=tools).srcdir.
        const qsizetype equals = entry.lastIndexOf(QLatin1Char('='));
        // "name=" answers the empty text, not null.
        known.insert(entry.left(equals), QStringLiteral("") + entry.mid(equals + 1));
    }
    // Captures known by reference; the lambda is called only inside ulkSubstituteWith below, while
    // known still exists.
    const TUlkValueLookup answer = [&known](const QString &name) { return known.value(name); };

    const QString result
        = ulkSubstituteWith(text, nodeAt(node), lookup ? answer : TUlkValueLookup(), recurse);
    QCOMPARE(result, expected);
}

// ulkXmlSubstitutedText reads the element at a path below the node and fills its names from
// siblings, ancestors and their attributes, and from the page object. An unfilled name stays, and
// an empty element, a missing path or no node gives null.
void tst_Substitute::xmlSubstitutedText_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");

    const QString null;
    QTest::newRow("names from siblings")
        << ""
        << "setup.title" << QStringList() << "Welcome to Kivrel 2.0{variant}";
    // An empty value on page removes the {variant} that the document leaves unfilled.
    QTest::newRow("empty value from the object")
        << ""
        << "setup.title" << QStringList { "page:variant=" } << "Welcome to Kivrel 2.0";
    QTest::newRow("names from siblings, parents and their attributes")
        << ""
        << "setup.component.title" << QStringList() << "Kivrel Pro documentation in docs for docs";
    QTest::newRow("relative path") << "setup"
                                   << "component.srcdir" << QStringList() << "docs";
    QTest::newRow("empty element") << ""
                                   << "setup.variant" << QStringList() << null;
    QTest::newRow("nothing at the path") << ""
                                         << "setup.absent" << QStringList() << null;
    QTest::newRow("null node") << "null"
                               << "setup.title" << QStringList() << null;
    QTest::newRow("no node") << "none"
                             << "setup.title" << QStringList() << null;
}

void tst_Substitute::xmlSubstitutedText()
{
    QFETCH(QString, node);
    QFETCH(QString, path);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);

    ObjectChain chain;
    GlobalParameters globals;
    assignValues(values, chain, globals);

    // Always passes chain.page, so values set on page and its plugin parents are available.
    const QString text = ulkXmlSubstitutedText(path, nodeAt(node), chain.page);
    QCOMPARE(text, expected);
    QCOMPARE(text.isNull(), expected.isNull());
}

// An unfilled placeholder, path names included, is removed together with one neighbouring blank,
// so no doubled or leading blank is left. Other blanks, line breaks, punctuation and braces that
// hold no name stay.
void tst_Substitute::unfilledNamesDropped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("at the end") << "Installing Slow 1 {variant}"
                                << "Installing Slow 1";
    // The three names at the start go with their blanks, so the text begins at cannot.
    QTest::newRow("inside") << "{product} {version} {variant} cannot be installed"
                            << "cannot be installed";
    QTest::newRow("between words") << "Foo {version} Pro"
                                   << "Foo Pro";
    QTest::newRow("path names") << "for {component(name=docs).title} now"
                                << "for now";
    // Each line is handled on its own: {a} at a line start loses the blank after it, and {c} alone
    // on a line leaves that line empty.
    QTest::newRow("each line") << "\n{a} of space ( {b} ) \n{c}\n"
                               << "\nof space ( ) \n\n";
    QTest::newRow("blanks of the text kept") << "system  that {x}, "
                                             << "system  that, ";
    QTest::newRow("no names") << "{} and { braces }"
                              << "{} and { braces }";
}

// The last stage of a text substituted in stages.
void tst_Substitute::unfilledNamesDropped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    QCOMPARE(ulkDropUnfilledNames(text), shown);
}

ULK_TEST_MAIN_PRIVATE_SETTINGS(tst_Substitute)
#include "tst_substitute.moc"
