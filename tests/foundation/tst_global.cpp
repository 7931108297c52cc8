/*
 * Tests the global getters and setters, which look in a symbol table first and only then in the
 * settings store. Persistent setters write to both the table and the store, while transient
 * setters write to the table alone. String lists are held as one escaped string. Objects, pointers
 * and symbol tables live only in the table and never reach the store.
 */
#include "privatesettings.h"
#include "ulkglobal.h"
#include "ulksettings.h"
#include "ulksymboltable.h"

class tst_Global : public QObject
{
    Q_OBJECT

private slots:
    void gettersAskTableFirst_data();
    void gettersAskTableFirst();
    void persistentSetters();
    void transientSetters();
    void stringListKeptEscaped();
    void objectsNeverReachTheStore();
};

// Each row uses its own name, since the global table lives for the whole run.
void tst_Global::gettersAskTableFirst_data()
{
    QTest::addColumn<QString>("stored");
    // Type codes used in the test body: 7 sets a string symbol, 3 an int symbol, 4 a double
    // symbol, and any other value sets no symbol.
    QTest::addColumn<int>("symbolType");
    QTest::addColumn<QString>("symbolValue");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<double>("number");

    const QString nothing;
    QTest::newRow("store only") << "7" << 0 << nothing << "7" << 7 << 7.0;
    QTest::newRow("nothing at all") << nothing << 0 << nothing << nothing << 0 << 0.0;
    // Text that is not a number reads as 0 through the int and double getters.
    QTest::newRow("store not a number") << "many" << 0 << nothing << "many" << 0 << 0.0;
    QTest::newRow("string symbol, empty store") << nothing << 7 << "5"
                                                << "5" << 0 << 0.0;
    // A string symbol "5" hides the stored "7" only from the string getter; the int and double
    // getters still read 7 from the store.
    QTest::newRow("string symbol hides store text only") << "7" << 7 << "5"
                                                         << "5" << 7 << 7.0;
    // An int symbol answers the string and int getters, while the double getter falls through to
    // the stored 7.
    QTest::newRow("int symbol") << "7" << 3 << "3"
                                << "3" << 3 << 7.0;
    // Likewise the double symbol answers the double getter with 2.5, while the int getter reads
    // the stored 7.
    QTest::newRow("double symbol") << "7" << 4 << "2.5"
                                   << "2.5" << 7 << 2.5;
}

void tst_Global::gettersAskTableFirst()
{
    QFETCH(QString, stored);
    QFETCH(int, symbolType);
    QFETCH(QString, symbolValue);
    QFETCH(QString, text);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    if (!stored.isNull())
        ulkWriteSetting(name, stored, true);
    if (symbolType == 7)
        ulkSetGlobalString(name, symbolValue, false);
    else if (symbolType == 3)
        ulkSetGlobalInt(name, symbolValue.toInt(), false);
    else if (symbolType == 4)
        ulkSetGlobalDouble(name, symbolValue.toDouble(), false);

    QCOMPARE(ulkGlobalString(name), text);
    // Null and empty count as equal in a QString comparison, so whether the result is null is
    // checked on its own.
    QCOMPARE(ulkGlobalString(name).isNull(), text.isNull());
    QTEST(ulkGlobalInt(name), "integer");
    QTEST(ulkGlobalDouble(name), "number");
    // Transient symbol setters leave the stored value untouched.
    QCOMPARE(ulkReadSetting(name), stored);
}

void tst_Global::persistentSetters()
{
    ulkSetGlobalString("ps", "text", true);
    ulkSetGlobalInt("pi", -42, true);
    ulkSetGlobalDouble("pd", 3.14159265, true);

    QCOMPARE(ulkReadSetting("ps"), QString("text"));
    QCOMPARE(ulkReadSetting("pi"), QString("-42"));
    // The store keeps six significant digits, so 3.14159265 is written as "3.14159".
    QCOMPARE(ulkReadSetting("pd"), QString("3.14159"));
    // The symbol keeps the full value; only the store rounds it.
    QCOMPARE(ulkGlobalDouble("pd"), 3.14159265);

    // A leading "/" makes the key absolute: "/abs/key" is stored at "abs/key", while the relative
    // "ps" is stored under "ckvw/global/".
    ulkSetGlobalString("/abs/key", "absolute", true);
    // A separate QSettings on the same INI file shows what was written to disk, not what the
    // symbol table holds.
    QSettings independent(ulkOpenSettings()->fileName(), QSettings::IniFormat);
    QCOMPARE(independent.value("abs/key").toString(), QString("absolute"));
    QCOMPARE(independent.value("ckvw/global/ps").toString(), QString("text"));
}

void tst_Global::transientSetters()
{
    ulkSetGlobalString("ts", "text", false);
    ulkSetGlobalInt("ti", 1, false);
    ulkSetGlobalDouble("td", 1.5, false);
    ulkSetGlobalStringList("tl", { "a" }, false);
    // None of the four transient setters, string list included, writes to the store.
    for (const char *name : { "ts", "ti", "td", "tl" })
        QVERIFY2(ulkReadSetting(name).isNull(), name);
    QCOMPARE(ulkGlobalInt("ti"), 1);
}

void tst_Global::stringListKeptEscaped()
{
    const QStringList list { "a:b", "c!" };
    ulkSetGlobalStringList("list", list, true);
    // Items are joined with ":", and a ":" or "!" inside an item becomes "!{code}" with its
    // decimal character code, 58 or 33, so splitting on ":" gives the items back.
    QCOMPARE(ulkGlobalString("list"), QString("a!{58}b:c!{33}"));
    QCOMPARE(ulkReadSetting("list"), QString("a!{58}b:c!{33}"));
    QCOMPARE(ulkGlobalStringList("list"), list);

    ulkWriteSetting("storedList", "x:y", true);
    // A plain stored string is split on ":" when read as a list.
    QCOMPARE(ulkGlobalStringList("storedList"), (QStringList { "x", "y" }));
}

void tst_Global::objectsNeverReachTheStore()
{
    QObject object;
    int target = 0;
    auto *table = new TUlkSymbolTable;
    ulkSetGlobalObject("object", &object);
    ulkSetGlobalPointer("pointer", &target);
    ulkSetGlobalSymbolTable("table", table);

    QCOMPARE(ulkGlobalObject("object"), &object);
    QCOMPARE(ulkGlobalPointer("pointer"), &target);
    QCOMPARE(ulkGlobalSymbolTable("table"), table);
    // Two references: the one from creation and the one the global table took.
    QCOMPARE(table->refCount(), 2);
    // The string getter describes a QObject, but for a plain pointer it answers null.
    QVERIFY(ulkGlobalString("object").startsWith("QObject instance at "));
    QVERIFY(ulkGlobalString("pointer").isNull());
    for (const char *name : { "object", "pointer", "table" })
        QVERIFY2(ulkReadSetting(name).isNull(), name);

    ulkSetGlobalObject("object", nullptr);
    ulkSetGlobalSymbolTable("table", nullptr);
    // Setting null drops the table's reference, and release drops the last one.
    QCOMPARE(table->refCount(), 1);
    table->release();
}

ULK_TEST_MAIN_PRIVATE_SETTINGS(tst_Global)
#include "tst_global.moc"
