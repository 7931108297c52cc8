/*
 * Checks TUlkSymbolTable, a name-to-value table whose entries carry a numeric type code and can be
 * read back through converting readers or type-strict readers. Data-driven rows fix the text,
 * integer, double and truth value that each stored type yields, and how dotted names walk into
 * nested tables on both reads and writes. Nested tables are reference counted: a new table starts
 * at one, each setTable adds a reference, and the creator drops its own with release().
 * TrackedTable lets the tests see exactly when a table is deleted. The remaining cases cover
 * copying and assign(), including assigning from itself or from one of its own nested tables.
 */
#include "ulksymboltable.h"

#include <QObject>
#include <QTest>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// A table that tells when it is deleted.
class TrackedTable : public TUlkSymbolTable
{
public:
    // Resets the caller's flag so a reused bool starts false. The flag must outlive the table
    // because the destructor writes through the pointer.
    explicit TrackedTable(bool *deleted)
        : m_deleted(deleted)
    {
        *m_deleted = false;
    }
    // Runs when the last reference is released. The override keyword shows the base destructor is
    // virtual, so deletion through a TUlkSymbolTable pointer still reaches this.
    ~TrackedTable() override
    {
        *m_deleted = true;
    }

private:
    bool *m_deleted;
};

// Turns a number from a data row into a QObject pointer so the expected address text is fixed. No
// object lives at that address; the tests only store it and read it back as a value or as text.
QObject *fakeObject(quintptr address)
{
    return reinterpret_cast<QObject *>(address);
}

void *fakePointer(quintptr address)
{
    return reinterpret_cast<void *>(address);
}

// a: a nested table holding the string b = "inner"; s: the string "text".
// Answers the nested table, which the table alone keeps alive.
TUlkSymbolTable *fillNamedFixture(TUlkSymbolTable &table)
{
    // A new table starts with a reference count of one, held here by the creator.
    auto *nested = new TUlkSymbolTable;
    nested->setString("b", "inner");
    table.setTable("a", nested);
    // After the creator's reference is dropped, the outer table holds the only one, so the
    // returned pointer stays valid only while the entry a remains.
    nested->release();
    table.setString("s", "text");
    return nested;
}

} // namespace

class tst_SymbolTable : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data();
    void conversions();
    void typedReadersDoNotCross();
    void plainTextIsUtf8();
    void resolution_data();
    void resolution();
    void dottedWrites_data();
    void dottedWrites();
    void writeThroughOuterDotsKeepsName();
    void sharedTableLivesWhileReferenced();
    void restoringSameTableKeepsIt();
    void replacedAndClearedTablesAreReleased();
    void nullTable();
    void assignCopiesIndependently();
    void assignFromItself();
    void assignFromOwnNestedTable();
    void copyIsIndependent();
};

// Each row stores one symbol under "v" with the setter for its type.
void tst_SymbolTable::conversions_data()
{
    // The type column serves both as the selector for the switch in conversions() and as the
    // expected type() code: 0 nothing stored, 1 null, 2 bool, 3 int, 4 double, 5 object, 6
    // pointer, 7 string, 8 table.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("truth");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A null QString, distinct from an empty one, for readers that must answer null; conversions()
    // checks null-ness separately.
    const QString null;

    QTest::newRow("absent") << 0 << QVariant() << null << 0 << 0.0 << false;
    QTest::newRow("none") << 1 << QVariant() << null << 0 << 0.0 << true;
    QTest::newRow("true") << 2 << QVariant(true) << "true" << 1 << 1.0 << true;
    QTest::newRow("false") << 2 << QVariant(false) << "false" << 0 << 0.0 << false;
    QTest::newRow("negative int") << 3 << QVariant(-42) << "-42" << -42 << -42.0 << true;
    QTest::newRow("zero int") << 3 << QVariant(0) << "0" << 0 << 0.0 << false;
    // Integer reads truncate toward zero, so -2.7 gives -2 and 0.1 gives 0, while truth follows
    // nonzero, so 0.1 is still true.
    QTest::newRow("-2.7") << 4 << QVariant(-2.7) << "-2.7" << -2 << -2.7 << true;
    QTest::newRow("0.1") << 4 << QVariant(0.1) << "0.1" << 0 << 0.1 << true;
    // Doubles print with six significant digits and switch to exponent form when needed: 1234567
    // becomes 1.23457e+06, though toInt still answers the exact 1234567.
    QTest::newRow("six digits") << 4 << QVariant(1234567.0) << "1.23457e+06" << 1234567 << 1234567.0
                                << true;
    QTest::newRow("zero double") << 4 << QVariant(0.0) << "0" << 0 << 0.0 << false;
    // Out-of-range doubles saturate rather than wrap: 1e12 reads as INT_MAX and -1e12 as INT_MIN.
    QTest::newRow("above int range") << 4 << QVariant(1e12) << "1e+12" << INT_MAX << 1e12 << true;
    QTest::newRow("below int range")
        << 4 << QVariant(-1e12) << "-1e+12" << INT_MIN << -1e12 << true;
    // NaN prints as nan, reads as integer 0 and counts as true.
    QTest::newRow("nan") << 4 << QVariant(nan) << "nan" << 0 << nan << true;
    // An object reads as a prefix followed by its right-aligned hexadecimal address, and its truth
    // is whether the pointer is non-null.
    QTest::newRow("object") << 5 << QVariant::fromValue(quintptr(0x1234abcd))
                            << "QObject instance at         1234abcd" << 0 << 0.0 << true;
    QTest::newRow("null object") << 5 << QVariant::fromValue(quintptr(0))
                                 << "QObject instance at                0" << 0 << 0.0 << false;
    // A pointer gives null text and is false even when non-null, unlike an object.
    QTest::newRow("pointer") << 6 << QVariant::fromValue(quintptr(0x1234abcd)) << null << 0 << 0.0
                             << false;
    // Text converts to a number only when all of it parses: 12abc gives 0 for both readers, and
    // 2.5 gives 2.5 as a double but 0 as an integer. Any non-empty text, even false, is true.
    QTest::newRow("digits then letters") << 7 << QVariant("12abc") << "12abc" << 0 << 0.0 << true;
    QTest::newRow("decimal text") << 7 << QVariant("2.5") << "2.5" << 0 << 2.5 << true;
    QTest::newRow("text false") << 7 << QVariant("false") << "false" << 0 << 0.0 << true;
    QTest::newRow("empty text") << 7 << QVariant("") << "" << 0 << 0.0 << false;
    // The value column is ignored for tables; conversions() stores its own nested table instead.
    QTest::newRow("table") << 8 << QVariant(true) << "Symbol Table" << 0 << 0.0 << true;
}

void tst_SymbolTable::conversions()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    TUlkSymbolTable table;
    // Created for every row so the release below can be unconditional. In rows other than 8 that
    // release deletes it; in row 8 it leaves the table as the only holder.
    auto *nested = new TUlkSymbolTable;
    switch (type) {
    case 1:
        table.setNull("v");
        break;
    case 2:
        table.setBool("v", value.toBool());
        break;
    case 3:
        table.setInt("v", value.toInt());
        break;
    case 4:
        table.setDouble("v", value.toDouble());
        break;
    case 5:
        table.setObject("v", fakeObject(value.value<quintptr>()));
        break;
    case 6:
        table.setPointer("v", fakePointer(value.value<quintptr>()));
        break;
    case 7:
        table.setString("v", value.toString());
        break;
    case 8:
        table.setTable("v", nested);
        break;
    }
    nested->release();

    QCOMPARE(table.type("v"), type);
    QCOMPARE(table.contains("v"), type != 0);
    QCOMPARE(table.toString("v"), text);
    // QString equality treats null and empty as equal, so null-ness needs its own check.
    QCOMPARE(table.toString("v").isNull(), text.isNull());
    QTEST(table.toInt("v"), "integer");
    QTEST(table.toDouble("v"), "number");
    QTEST(table.toBool("v"), "truth");
}

// Typed readers return null for an entry of another type rather than converting: an object is not
// a pointer, a pointer is not an object, and a string is not a table.
void tst_SymbolTable::typedReadersDoNotCross()
{
    QObject object;
    int target = 0;
    TUlkSymbolTable table;
    table.setObject("o", &object);
    table.setPointer("p", &target);
    table.setString("s", "text");

    QCOMPARE(table.object("o"), &object);
    QCOMPARE(table.pointer("o"), nullptr);
    QCOMPARE(table.pointer("p"), &target);
    QCOMPARE(table.object("p"), nullptr);
    QCOMPARE(table.table("s"), nullptr);
    QCOMPARE(table.object("missing"), nullptr);
}

void tst_SymbolTable::plainTextIsUtf8()
{
    TUlkSymbolTable table;
    // The const char pointer setter decodes UTF-8, as the match with grüß shows. A null char
    // pointer still stores a string entry, which reads back as a null QString.
    table.setString("s", "gr\xc3\xbc\xc3\x9f");
    QCOMPARE(table.toString("s"), QString::fromUtf8("grüß"));
    table.setString("n", static_cast<const char *>(nullptr));
    QCOMPARE(table.type("n"), 7);
    QVERIFY(table.toString("n").isNull());
}

void tst_SymbolTable::resolution_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");

    // Names split on dots and empty parts are skipped. If any part is missing or names a
    // non-table, the whole lookup is absent.
    QTest::newRow("nested value") << "a.b" << 7 << "inner";
    QTest::newRow("nested table itself") << "a" << 8 << "Symbol Table";
    QTest::newRow("empty parts dropped") << "a..b" << 7 << "inner";
    QTest::newRow("outer dots") << ".a." << 8 << "Symbol Table";
    QTest::newRow("absent in nested") << "a.c" << 0 << QString();
    QTest::newRow("absent first part") << "x.b" << 0 << QString();
    QTest::newRow("through a string") << "s.x" << 0 << QString();
    QTest::newRow("past a value") << "a.b.c" << 0 << QString();
    // Lookup is case-sensitive.
    QTest::newRow("case matters") << "A.b" << 0 << QString();
    // A name with no non-empty part resolves to nothing rather than to the table itself.
    QTest::newRow("empty name") << "" << 0 << QString();
    QTest::newRow("only a dot") << "." << 0 << QString();
}

void tst_SymbolTable::resolution()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, text);

    TUlkSymbolTable table;
    fillNamedFixture(table);

    QCOMPARE(table.type(name), type);
    QCOMPARE(table.contains(name), type != 0);
    QCOMPARE(table.toString(name), text);
    QCOMPARE(table.toString(name).isNull(), text.isNull());
}

void tst_SymbolTable::dottedWrites_data()
{
    QTest::addColumn<QString>("name");
    // keys() comes back sorted, as the order a, a.c.d, s in the rows below shows.
    QTest::addColumn<QStringList>("topKeys");
    QTest::addColumn<QStringList>("nestedKeys");
    QTest::addColumn<bool>("readable");

    const QStringList top { "a", "s" };
    QTest::newRow("into the nested table") << "a.c" << top << QStringList { "b", "c" } << true;
    QTest::newRow("replace in the nested table") << "a.b" << top << QStringList { "b" } << true;
    // When the path cannot be followed, the write stores the whole dotted text as one top-level
    // key. Reads split on dots and so never find that key, which is why readable is false.
    QTest::newRow("absent first part")
        << "x.b" << QStringList { "a", "s", "x.b" } << QStringList { "b" } << false;
    QTest::newRow("absent inner part")
        << "a.c.d" << QStringList { "a", "a.c.d", "s" } << QStringList { "b" } << false;
    QTest::newRow("inner part not a table")
        << "a.b.c" << QStringList { "a", "a.b.c", "s" } << QStringList { "b" } << false;
    QTest::newRow("through a string")
        << "s.x" << QStringList { "a", "s", "s.x" } << QStringList { "b" } << false;
}

void tst_SymbolTable::dottedWrites()
{
    QFETCH(QString, name);
    QFETCH(bool, readable);

    TUlkSymbolTable table;
    TUlkSymbolTable *nested = fillNamedFixture(table);

    // On a followable path, setInt writes into the nested table, adding or replacing the entry
    // there.
    table.setInt(name, 5);
    QTEST(table.keys(), "topKeys");
    QTEST(nested->keys(), "nestedKeys");
    QCOMPARE(table.type(name), readable ? 3 : 0);
    QCOMPARE(table.contains(name), readable);

    // A stored dotted key is unreadable, yet removing its name must not
    // disturb anything else.
    table.remove(name);
    QCOMPARE(table.type("a"), 8);
    QCOMPARE(table.toString("s"), QString("text"));
}

// Outer dots are dropped on write as on read, so .a. replaces the string under a with an int
// instead of adding a new key.
void tst_SymbolTable::writeThroughOuterDotsKeepsName()
{
    TUlkSymbolTable table;
    table.setString("a", "old");
    table.setInt(".a.", 5);
    QCOMPARE(table.keys(), QStringList { "a" });
    QCOMPARE(table.toInt("a"), 5);
    QCOMPARE(table.toInt(".a."), 5);
}

// The count starts at one, and each of the three setTable calls adds one, giving four even though
// one table holds it under two names. After the creator releases, each removed entry drops one,
// and the table is deleted only when the last holder removes z.
void tst_SymbolTable::sharedTableLivesWhileReferenced()
{
    bool deleted = false;
    auto *shared = new TrackedTable(&deleted);
    TUlkSymbolTable first;
    TUlkSymbolTable second;
    first.setTable("x", shared);
    first.setTable("y", shared);
    second.setTable("z", shared);
    QCOMPARE(shared->refCount(), 4);

    shared->release();
    first.remove("x");
    first.remove("y");
    QVERIFY(!deleted);
    QCOMPARE(shared->refCount(), 1);
    second.remove("z");
    QVERIFY(deleted);
}

// Storing a table over itself must not release it first. With a count of one, dropping the old
// entry before taking the new reference would delete it; the count stays one because the new
// reference replaces the old.
void tst_SymbolTable::restoringSameTableKeepsIt()
{
    bool deleted = false;
    auto *shared = new TrackedTable(&deleted);
    TUlkSymbolTable table;
    table.setTable("x", shared);
    shared->release();
    QCOMPARE(shared->refCount(), 1);

    table.setTable("x", shared);
    QVERIFY(!deleted);
    QCOMPARE(shared->refCount(), 1);
    QCOMPARE(table.table("x"), shared);
}

// Covers three ways an entry gives up its reference: being overwritten with another type, being
// cleared, and the owning table going out of scope at the closing brace.
void tst_SymbolTable::replacedAndClearedTablesAreReleased()
{
    bool replacedDeleted = false;
    bool clearedDeleted = false;
    bool ownerGoneDeleted = false;
    {
        TUlkSymbolTable table;
        auto *replaced = new TrackedTable(&replacedDeleted);
        table.setTable("a", replaced);
        replaced->release();
        table.setInt("a", 1);
        QVERIFY(replacedDeleted);

        auto *cleared = new TrackedTable(&clearedDeleted);
        table.setTable("b", cleared);
        cleared->release();
        table.clear();
        QVERIFY(clearedDeleted);
        QVERIFY(table.keys().isEmpty());

        auto *ownerGone = new TrackedTable(&ownerGoneDeleted);
        table.setTable("c", ownerGone);
        ownerGone->release();
    }
    QVERIFY(ownerGoneDeleted);
}

// A null table is still a type 8 entry. It reads as false and cannot be walked into, so a write to
// t.x falls back to a literal key; copying and removing must both cope with the null pointer.
void tst_SymbolTable::nullTable()
{
    TUlkSymbolTable table;
    table.setTable("t", nullptr);
    QCOMPARE(table.type("t"), 8);
    QCOMPARE(table.table("t"), nullptr);
    QVERIFY(!table.toBool("t"));
    QCOMPARE(table.type("t.x"), 0);

    table.setInt("t.x", 1);
    QCOMPARE(table.keys(), (QStringList { "t", "t.x" }));
    TUlkSymbolTable copy(table);
    QCOMPARE(copy.type("t"), 8);
    table.remove("t");
    QCOMPARE(table.type("t"), 0);
}

// assign() returns the target, drops its old keys, copies plain values and shares nested tables by
// taking a reference, hence the count of two. B sorts before d because uppercase letters order
// before lowercase. The nested table survives the source's clear and is deleted with the target's.
void tst_SymbolTable::assignCopiesIndependently()
{
    bool deleted = false;
    auto *nested = new TrackedTable(&deleted);
    TUlkSymbolTable source;
    source.setDouble("d", 1.5);
    source.setString("s", "text");
    source.setTable("t", nested);
    source.setInt("B", 1);
    nested->release();

    TUlkSymbolTable target;
    target.setInt("old", 1);
    QCOMPARE(&target.assign(source), &target);
    QCOMPARE(target.keys(), (QStringList { "B", "d", "s", "t" }));
    QCOMPARE(target.table("t"), nested);
    QCOMPARE(nested->refCount(), 2);

    source.setDouble("d", 2.5);
    source.setString("s", "changed");
    QCOMPARE(target.toDouble("d"), 1.5);
    QCOMPARE(target.toString("s"), QString("text"));

    source.clear();
    QVERIFY(!deleted);
    target.clear();
    QVERIFY(deleted);
}

void tst_SymbolTable::assignFromItself()
{
    TUlkSymbolTable table;
    auto *nested = new TUlkSymbolTable;
    table.setDouble("d", 1.5);
    table.setTable("t", nested);
    nested->release();

    // Self-assignment must leave the contents and the nested count unchanged; releasing before
    // re-adding would delete the nested table.
    table.assign(table);
    QCOMPARE(table.keys(), (QStringList { "d", "t" }));
    QCOMPARE(table.toDouble("d"), 1.5);
    QCOMPARE(nested->refCount(), 1);
}

void tst_SymbolTable::assignFromOwnNestedTable()
{
    bool deleted = false;
    auto *nested = new TrackedTable(&deleted);
    nested->setString("inner", "value");
    TUlkSymbolTable table;
    table.setTable("t", nested);
    nested->release();

    // The nested table dies during the assignment; its values must survive.
    table.assign(*table.table("t"));
    QVERIFY(deleted);
    QCOMPARE(table.keys(), QStringList { "inner" });
    QCOMPARE(table.toString("inner"), QString("value"));
}

void tst_SymbolTable::copyIsIndependent()
{
    auto *nested = new TUlkSymbolTable;
    TUlkSymbolTable source;
    source.setString("s", "text");
    source.setTable("t", nested);
    // Raises the source's own count to two, so the test can check that the copy starts fresh at
    // one instead of inheriting it.
    source.addRef();

    TUlkSymbolTable copy(source);
    QCOMPARE(copy.refCount(), 1);
    // The creator, the source and the copy each hold one reference to the nested table: 1 + 1 + 1.
    QCOMPARE(nested->refCount(), 3);
    source.setString("s", "changed");
    QCOMPARE(copy.toString("s"), QString("text"));
    nested->release();
}

QTEST_GUILESS_MAIN(tst_SymbolTable)
#include "tst_symboltable.moc"
