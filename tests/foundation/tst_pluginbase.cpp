/*
 * Tests the values kept by TUlkPluginBase objects, namely strings, numbers, lists and named
 * symbols, both transient and persistent. An object's settings path comes from paramName(). The
 * two helper subclasses build it as a plugin at the top or as a child under its owner, while the
 * plain base keeps a default path under /ckvw/global. Persistent values are written through to the
 * store and checked with ulkReadSetting or a fresh object; transient ones stay in the object.
 * UnwritableStore blocks the store folder to show that a failed write still keeps the value in
 * memory, and pointer, object and nested-table symbols are kept apart from each other and from the
 * store.
 */
#include "privatesettings.h"
#include "ulkglobal.h"
#include "ulkpluginbase.h"
#include "ulksettings.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// Places itself at the top of the tree, as a plugin does.
class TopObject : public TUlkPluginBase
{
public:
    using TUlkPluginBase::TUlkPluginBase;

    QString paramName() const override
    {
        // pathName() is the object's own part; an unnamed object gives "unnamed", as the rows
        // below expect.
        return QStringLiteral("/qvkvw/%1").arg(pathName());
    }
};

// Places itself below its owner, as actions and pages do.
class ChildObject : public TUlkPluginBase
{
public:
    using TUlkPluginBase::TUlkPluginBase;

    QString paramName() const override
    {
        // The parent must be a TUlkPluginBase; makeChain builds only such chains.
        const auto *owner = qobject_cast<const TUlkPluginBase *>(parent());
        return owner->paramName() + QLatin1Char('/') + pathName();
    }
};

// A chain of objects named from the top down; the first one is a top object
// when asked for, else it keeps the default path. Answers the top.
std::unique_ptr<TUlkPluginBase> makeChain(const QStringList &names, bool top)
{
    // Object names are passed as UTF-8 C strings.
    const QByteArray first = names.first().toUtf8();
    std::unique_ptr<TUlkPluginBase> root;
    if (top)
        root = std::make_unique<TopObject>(nullptr, first.constData());
    else
        root = std::make_unique<TUlkPluginBase>(nullptr, first.constData());
    TUlkPluginBase *last = root.get();
    for (qsizetype i = 1; i < names.size(); ++i)
        last = new ChildObject(last, names.at(i).toUtf8().constData());
    return root;
}

TUlkPluginBase *bottom(TUlkPluginBase *root)
{
    // findChildren searches depth-first, adding each child before its own children, so in a
    // straight chain the last entry is the deepest object.
    const auto below = root->findChildren<TUlkPluginBase *>();
    return below.isEmpty() ? root : below.last();
}

// Turns the store's folder into a regular file, so nothing can be written to
// the store until it goes out of scope.
class UnwritableStore
{
public:
    UnwritableStore()
        : m_folder(QFileInfo(ulkOpenSettings()->fileName()).absolutePath())
        , m_saved(m_folder + QStringLiteral(".saved"))
    {
        // Making the folder first gives rename something to move even when nothing has been
        // written to the store yet.
        QDir().mkpath(m_folder);
        QDir().rename(m_folder, m_saved);
        QFile blocker(m_folder);
        // A regular file at the folder path makes writes below it fail.
        m_blocked = blocker.open(QIODevice::WriteOnly);
    }

    ~UnwritableStore()
    {
        // Removes the blocking file before moving the real folder back, since the rename needs the
        // path free.
        QFile::remove(m_folder);
        QDir().rename(m_saved, m_folder);
    }

    bool isBlocked() const
    {
        // Checks both that the file was created and that it now stands where the folder was.
        return m_blocked && QFileInfo(m_folder).isFile();
    }

private:
    QString m_folder;
    QString m_saved;
    bool m_blocked = false;
};

struct Payload
{
    int size;
};

} // namespace

class tst_PluginBase : public QObject
{
    Q_OBJECT

private slots:
    void persistentStringKeys_data();
    void persistentStringKeys();
    void ownStringWinsEvenWhenEmpty();
    void numbersAndListsReadBack_data();
    void numbersAndListsReadBack();
    void numbersAndListsFromEarlierRun();
    void dottedNamesReadBack_data();
    void dottedNamesReadBack();
    void persistentValueSurvivesUnwritableStore();
    void namedObjectsStayInOwnTable();
};

void tst_PluginBase::persistentStringKeys_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("top");
    QTest::addColumn<QString>("key");

    // The key is the chain's path from the top object plus the value name, here three levels deep.
    QTest::newRow("page of an action of a plugin") << QStringList { "Setup", "SetupInstallAction",
        "StpTmpPathPage" } << true << "/qvkvw/Setup/SetupInstallAction/StpTmpPathPage/x";
    // A plain base object writes under /ckvw/global plus its own name.
    QTest::newRow("default path") << QStringList { "box" } << false << "/ckvw/global/box/x";
    QTest::newRow("unnamed object") << QStringList { "" } << false << "/ckvw/global/unnamed/x";
    QTest::newRow("unnamed below a plugin")
        << QStringList { "Tools", "" } << true << "/qvkvw/Tools/unnamed/x";
}

void tst_PluginBase::persistentStringKeys()
{
    QFETCH(QStringList, names);
    QFETCH(bool, top);
    QFETCH(QString, key);

    // The data tag doubles as the value, so each row writes something different.
    const QString value = QString::fromLatin1(QTest::currentDataTag());
    {
        // This chain is destroyed at the end of the scope, so the second one can get the value
        // only from the store.
        const auto chain = makeChain(names, top);
        bottom(chain.get())->setString("x", value, true);
        QCOMPARE(ulkReadSetting(key), value);
    }
    // A new object of the same place finds the value in the store.
    const auto chain = makeChain(names, top);
    QCOMPARE(bottom(chain.get())->stringValue("x"), value);
    // setting() reads the store directly while stringValue() asks the object; a new object finds
    // the same value both ways.
    QCOMPARE(bottom(chain.get())->setting("x"), value);
}

void tst_PluginBase::ownStringWinsEvenWhenEmpty()
{
    // The store holds abc under the plugin's key before the object exists.
    ulkWriteSetting("/qvkvw/P/x", "abc", true);
    TopObject plugin(nullptr, "P");
    QCOMPARE(plugin.stringValue("x"), QString("abc"));
    QVERIFY(plugin.stringValue("missing").isNull());

    // A transient empty string is kept as the object's own value, not taken as a removal.
    plugin.setString("x", "", false);
    QVERIFY(plugin.stringValue("x").isEmpty());
    QVERIFY(!plugin.stringValue("x").isNull());
    // setting() still reads the store, which a transient write leaves alone.
    QCOMPARE(plugin.setting("x"), QString("abc"));

    // The transient value belongs to that object alone.
    const TopObject other(nullptr, "P");
    QCOMPARE(other.stringValue("x"), QString("abc"));
}

void tst_PluginBase::numbersAndListsReadBack_data()
{
    QTest::addColumn<bool>("persistent");
    QTest::newRow("transient") << false;
    QTest::newRow("persistent") << true;
}

void tst_PluginBase::numbersAndListsReadBack()
{
    QFETCH(bool, persistent);

    // The data tag gives each row its own object name and path.
    const QByteArray name = QByteArray("numbers-") + QTest::currentDataTag();
    const QString path = "/qvkvw/" + QString::fromLatin1(name);
    TopObject plugin(nullptr, name.constData());
    plugin.setInt("n", 7, persistent);
    plugin.setDouble("d", 2.5, persistent);
    plugin.setDouble("pi", 3.14159265, persistent);
    plugin.setStringList("l", { "a:b", "c!" }, persistent);

    QCOMPARE(plugin.intValue("n"), 7);
    QCOMPARE(plugin.doubleValue("d"), 2.5);
    // Doubles read back with six significant digits: 3.14159265 becomes 3.14159.
    QCOMPARE(plugin.doubleValue("pi"), 3.14159);
    QCOMPARE(plugin.stringList("l"), QStringList({ "a:b", "c!" }));

    // They are global parameters under the object's path, not own symbols.
    QCOMPARE(ulkGlobalString(path + "/n"), QString("7"));
    // List items are joined with colons, and a colon or exclamation mark inside an item is written
    // as ! plus its ASCII code in braces, 58 and 33.
    QCOMPARE(ulkGlobalString(path + "/l"), QString("a!{58}b:c!{33}"));
    // stringValue() sees the number only through the store, so it is null unless the write was
    // persistent.
    QCOMPARE(plugin.stringValue("n").isNull(), !persistent);
    QCOMPARE(ulkReadSetting(path + "/n").isNull(), !persistent);
    QCOMPARE(ulkReadSetting(path + "/d").isNull(), !persistent);
}

void tst_PluginBase::numbersAndListsFromEarlierRun()
{
    // A plain base named earlier reads numbers and lists from earlier/<name> in the store.
    ulkWriteSetting("earlier/n", "12", true);
    ulkWriteSetting("earlier/d", "0.5", true);
    ulkWriteSetting("earlier/l", "one:two", true);
    // Text that is not a number reads as 0 for both int and double, as a missing key does.
    ulkWriteSetting("earlier/bad", "many", true);

    const TUlkPluginBase handler(nullptr, "earlier");
    QCOMPARE(handler.intValue("n"), 12);
    QCOMPARE(handler.doubleValue("d"), 0.5);
    // A stored list splits on colons.
    QCOMPARE(handler.stringList("l"), QStringList({ "one", "two" }));
    QCOMPARE(handler.intValue("bad"), 0);
    QCOMPARE(handler.doubleValue("bad"), 0.0);
    QCOMPARE(handler.intValue("missing"), 0);
    QVERIFY(handler.stringList("missing").isEmpty());
}

void tst_PluginBase::dottedNamesReadBack_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("persistent");

    QTest::newRow("dot in the value name") << "plain"
                                           << "src.size" << false;
    QTest::newRow("dot in the object name") << "my.plugin"
                                            << "size" << false;
    QTest::newRow("dots in both") << "my.tool"
                                  << "a.b" << false;
    QTest::newRow("persistent") << "kept.plugin"
                                << "src.size" << true;
}

// A value from an earlier run waits in the store under the same path; the one
// written in this run wins.
void tst_PluginBase::dottedNamesReadBack()
{
    QFETCH(QString, object);
    QFETCH(QString, name);
    QFETCH(bool, persistent);

    // Store keys are the object path, the value name and a kind suffix, for example
    // /qvkvw/my.plugin/sizen.
    const QString path = "/qvkvw/" + object + '/' + name;
    for (const char *kind : { "n", "d", "l" })
        ulkWriteSetting(path + kind, "3", true);
    TopObject plugin(nullptr, object.toUtf8().constData());
    plugin.setInt(name + "n", 4096, persistent);
    plugin.setDouble(name + "d", 0.25, persistent);
    plugin.setStringList(name + "l", { "x:y" }, persistent);

    // The value written now wins over the stored 3. Since "t.n" in the last test reaches into a
    // nested table, these rows check that dotted names still read their own value.
    QCOMPARE(plugin.intValue(name + "n"), 4096);
    QCOMPARE(plugin.doubleValue(name + "d"), 0.25);
    QCOMPARE(plugin.stringList(name + "l"), QStringList { "x:y" });
    // Only a persistent write replaces the stored 3.
    QCOMPARE(ulkReadSetting(path + "n"), QString(persistent ? "4096" : "3"));
}

void tst_PluginBase::persistentValueSurvivesUnwritableStore()
{
    TopObject plugin(nullptr, "blocked");
    {
        const UnwritableStore store;
        // Proceeds only when the folder really is blocked; otherwise the checks below would prove
        // nothing.
        QVERIFY(store.isBlocked());
        plugin.setInt("src_size", 4096, true);
        plugin.setStringList("l", { "kept" }, true);
    }
    // The store is writable again here, but it was not when the value was set, so it never got the
    // value.
    QVERIFY(ulkReadSetting("/qvkvw/blocked/src_size").isNull());
    // The object still answers from the value it kept.
    QCOMPARE(plugin.intValue("src_size"), 4096);
    QCOMPARE(plugin.stringList("l"), QStringList { "kept" });
}

void tst_PluginBase::namedObjectsStayInOwnTable()
{
    TUlkPluginBase plugin(nullptr, "registry");
    TUlkPluginBase manager(&plugin, "manager");
    Payload payload { 42 };

    // Pointer symbols and object symbols are separate tables, so a name set in one is absent from
    // the other.
    plugin.setPointerSymbol("SetupManager", &manager);
    // A pointer symbol can hold any type, and the caller casts it back.
    plugin.setPointerSymbol("__payload__", &payload);
    plugin.setObjectSymbol("object", &manager);

    QCOMPARE(plugin.pointerSymbol("SetupManager"), static_cast<void *>(&manager));
    QVERIFY(!plugin.objectSymbol("SetupManager"));
    QCOMPARE(static_cast<Payload *>(plugin.pointerSymbol("__payload__"))->size, 42);
    QCOMPARE(plugin.objectSymbol("object"), &manager);
    QVERIFY(!plugin.pointerSymbol("object"));
    QVERIFY(!plugin.pointerSymbol("missing"));
    // Symbols are not written to the store.
    QVERIFY(ulkReadSetting("registry/SetupManager").isNull());

    // A nested table is shared with the object, which lets go of it when it goes.
    auto *table = new TUlkSymbolTable;
    table->setInt("n", 7);
    table->setDouble("d", 2.5);
    plugin.setSymbolTable("t", table);
    // Dropping the creator's hold leaves the table alive because the object holds its own
    // reference; the reads below rely on that.
    table->release();
    // The same table comes back, not a copy.
    QCOMPARE(plugin.symbolTable("t"), table);
    QVERIFY(!plugin.symbolTable("SetupManager"));
    // A dotted name reads a value from the nested table named before the dot.
    QCOMPARE(plugin.intValue("t.n"), 7);
    QCOMPARE(plugin.doubleValue("t.d"), 2.5);
}

ULK_TEST_MAIN_PRIVATE_SETTINGS(tst_PluginBase)

#include "tst_pluginbase.moc"
