/*
 * Checks TStr, the text type built around a PayString: conversion to and from QString and UTF-8,
 * the ascii() view kept in step with each change, byte-wise comparison, encoded copies the caller
 * frees with memory_free, and the path and split operations. A TStr made from a null QString, like
 * TStr::null, has no PayString at all, which the tests keep apart from the empty text. Each test
 * runs between an AllocationCheck start and verify.
 */
#include "allocationcheck.h"
#include "memmanage.h"
#include "str.h"
#include "tstr.h"

#include <QTest>

namespace {

// Reads the data as a zero-terminated C string, so nothing after an embedded zero is seen; a
// missing PayString or data pointer gives an empty array.
QByteArray bytesOf(const TStr &text)
{
    const PayString *string = text.string();
    return string && string->data ? QByteArray(string->data) : QByteArray();
}

// Takes a buffer handed out by TStr.
QByteArray taken(char *buffer, int size)
{
    // Copies exactly size bytes, terminators included, before memory_free releases the buffer; a
    // null buffer gives an empty array.
    const QByteArray bytes = buffer ? QByteArray(buffer, size) : QByteArray();
    memory_free(buffer);
    return bytes;
}

} // namespace

class tst_TStr : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void convertsQStrings_data();
    void convertsQStrings();
    void readsPlainTextAsAscii();
    void refreshesTheTextView();
    void comparesBytes();
    void handsOutEncodedCopies();
    void forwardsPathOperations();
    void nullStandsForNoName();

private:
    AllocationCheck m_allocations;
};

void tst_TStr::init()
{
    m_allocations.start();
}

void tst_TStr::cleanup()
{
    m_allocations.verify();
}

void tst_TStr::convertsQStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QStringLiteral("/tmp/setup");
    QTest::newRow("umlauts") << QStringLiteral("Grüße");
    QTest::newRow("thorn first") << QStringLiteral("þorn");
    QTest::newRow("low byte FF first") << QString(QChar(0x01FF)) + QStringLiteral("x");
    QTest::newRow("outside the basic plane") << QStringLiteral("a\U0001F600b");
    QTest::newRow("zero-width no-break space first") << QStringLiteral("\uFEFFdocs");
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("null") << QString();
}

void tst_TStr::convertsQStrings()
{
    QFETCH(QString, text);

    const TStr made(text);
    QCOMPARE(made.toQString(), text);
    QCOMPARE(made.toQString().isNull(), text.isNull());
    // Only a null QString gives a null PayString; an empty one still has a PayString.
    QCOMPARE(made.string() == nullptr, text.isNull());
    QCOMPARE(bytesOf(made), text.toUtf8());
    // length() counts UTF-8 bytes, not characters: Grüße is five characters but seven bytes.
    QCOMPARE(made.length(), int(text.toUtf8().size()));

    TStr assigned("old");
    assigned = text;
    QCOMPARE(assigned.toQString(), text);
    QCOMPARE(TStr(made).toQString(), text);
}

void tst_TStr::readsPlainTextAsAscii()
{
    QCOMPARE(TStr("Gr\xC3\xBC\xC3\x9F").toQString(), QStringLiteral("Gr????"));
    QCOMPARE(TStr(QStringLiteral("Grüße")).ascii(), "Gr??e");
    const QString embedded = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    // An embedded zero ends the text.
    QCOMPARE(TStr(embedded).toQString(), QStringLiteral("ab"));
    // With 99 as the encoding the data pointer stays null.
    QCOMPARE(TStr("x", 1, 99).string()->data, nullptr);
}

void tst_TStr::refreshesTheTextView()
{
    TStr text("abc");
    QCOMPARE(text.ascii(), "abc");
    text += TStr("def");
    QCOMPARE(text.ascii(), "abcdef");
    text.setUtf8("ghi");
    QCOMPARE(text.ascii(), "ghi");
    text = QStringLiteral("jkl");
    QCOMPARE(text.ascii(), "jkl");
    // splitFirst returns the part before the separator and leaves the part after it in text.
    QCOMPARE(text.splitFirst("k").ascii(), "j");
    QCOMPARE(text.ascii(), "l");
    text.clear();
    QCOMPARE(text.ascii(), "");
}

void tst_TStr::comparesBytes()
{
    // Null and empty texts compare equal.
    QVERIFY(TStr() == TStr(QStringLiteral("")));
    QVERIFY(TStr() == TStr::null);
    QVERIFY(TStr("a") != TStr("b"));
    // Comparison is on bytes: é from a QString equals its two UTF-8 bytes passed with PAY_UTF8.
    QVERIFY(TStr(QStringLiteral("é")) == TStr("\xC3\xA9", 2, PAY_UTF8));
    QVERIFY(TStr("ab") + TStr("c") == TStr("abc"));
}

void tst_TStr::handsOutEncodedCopies()
{
    const TStr text("abc");
    // Sizes include a two-byte terminator: UTF-16 is a two-byte order mark, six bytes for abc and
    // two zeros, 10 in all; the big-endian form has no mark, 8; UTF-8 is three bytes and one zero,
    // 4.
    QCOMPARE(taken(text.toUtf16(), 10),
        QByteArray("\xFF\xFE"
                   "a\0b\0c\0\0\0",
            10));
    QCOMPARE(taken(text.toUtf16BE(), 8), QByteArray("\0a\0b\0c\0\0", 8));
    QCOMPARE(taken(text.toUtf8(), 4), QByteArray("abc", 4));
    // Empty and null texts hand out no buffer at all.
    QVERIFY(!TStr(QStringLiteral("")).toUtf8());
    QVERIFY(!TStr().toAscii());

    char small[4];
    size_t size = sizeof small;
    // When the text does not fit, copyAsciiTo returns 0 and writes back a size larger than the
    // buffer.
    QCOMPARE(TStr("abcdef").copyAsciiTo(small, &size), size_t(0));
    QVERIFY(size > sizeof small);
    QVERIFY(TStr("ab").copyAsciiTo(small, sizeof small) > 0);
    QCOMPARE(QByteArray(small), QByteArray("ab"));
    unsigned char wide[8];
    QCOMPARE(TStr("ab").encodeUtf16LEInto(wide, sizeof wide), size_t(8));
    QCOMPARE(TStr("ab").encodeInto(wide, sizeof wide, 9), size_t(0));
    QCOMPARE(TStr("abc").at(1), 'b');
    // Reading at the length returns the terminating zero.
    QCOMPARE(TStr("abc").at(3), '\0');
}

void tst_TStr::forwardsPathOperations()
{
    TStr path("/tmp/");
    // join writes only one separator between the parts and changes path itself, which prepend then
    // builds on.
    QCOMPARE(path.join(TStr("/x"), "/").toQString(), QStringLiteral("/tmp/x"));
    QCOMPARE(path.prepend(TStr("/root"), "/").toQString(), QStringLiteral("/root/tmp/x"));
    TStr list("a::b:c");
    // splitFirstOf consumes the whole run of separators: a::b:c yields a and leaves b:c.
    QCOMPARE(list.splitFirstOf(":").toQString(), QStringLiteral("a"));
    QCOMPARE(list.toQString(), QStringLiteral("b:c"));
    TStr offset("__x:123");
    QCOMPARE(offset.splitLastOf(":").toQString(), QStringLiteral("123"));
    TStr name("a.tar.gz");
    QCOMPARE(name.splitLast(".").toQString(), QStringLiteral("gz"));
    QCOMPARE(name.toQString(), QStringLiteral("a.tar"));
    // Splitting a null text gives a null result.
    QCOMPARE(TStr().splitFirst(":").string(), nullptr);

    TStr grown;
    // buffer() hands out storage for 16 bytes whose contents the text then reads as its own.
    char *buffer = grown.buffer(16);
    QVERIFY(buffer);
    strcpy(buffer, "filled");
    QCOMPARE(grown.toQString(), QStringLiteral("filled"));
}

void tst_TStr::nullStandsForNoName()
{
    QVERIFY(TStr::null.isEmpty());
    QCOMPARE(TStr::null.string(), nullptr);
    QVERIFY(TStr::null.toQString().isNull());
}

QTEST_GUILESS_MAIN(tst_TStr)
#include "tst_tstr.moc"
