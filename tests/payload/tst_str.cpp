/*
 * Tests the payload string type: conversion between ASCII, UTF-8, the UTF-16 forms and UTF-32,
 * error reporting on bad input, bounded copies, joining with a separator, splitting and editing.
 * Strings are made with payText or pay_str_new_from and owned by PayStringPtr. Encoded results are
 * read back through encoded, which cuts the output after its first terminator. textWithRoom gives
 * a string a buffer larger than its text, so join and prepend are checked both when they must grow
 * the buffer and when they reuse it.
 */
#include "allocationcheck.h"
#include "memmanage.h"
#include "payloadfixture.h"
#include "str.h"

#include <QTest>

#include <cstring>
#include <utility>

namespace {

PayStringPtr fromBytes(const QByteArray &bytes, int encoding)
{
    return PayStringPtr(pay_str_new_from(bytes.constData(), size_t(bytes.size()), encoding));
}

// The converted bytes up to and including the terminator.
QByteArray encoded(const PayString *string, int encoding)
{
    // A result of 0 means nothing was written, and an empty array is returned.
    char buffer[256];
    const size_t written = pay_str_encode_into(string, buffer, sizeof buffer, encoding);
    if (written == 0)
        return QByteArray();
    // A terminator is one zero unit: 1 byte for ASCII and UTF-8, 4 for UTF-32, 2 for the UTF-16
    // forms. Scanning whole units keeps the zero byte inside a unit such as 61 00 from ending the
    // text; for fffe610062006300 0000 the first zero unit starts at byte 8, so 10 bytes are
    // returned.
    const int terminator = encoding == PAY_ASCII || encoding == PAY_UTF8 ? 1
        : encoding == PAY_UTF32                                          ? 4
                                                                         : 2;
    for (size_t end = 0; end + terminator <= written; end += terminator) {
        if (QByteArray(buffer + end, terminator).count('\0') == terminator)
            return QByteArray(buffer, int(end) + terminator);
    }
    // No terminator lies within the written bytes, so all of them are returned.
    return QByteArray(buffer, int(written));
}

// Ends with the four bytes the emoji rows use, so multi-unit paths of every encoding are crossed.
const QByteArray sample = QByteArray("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");

// The text in a buffer of at least that many bytes, as a longer text left
// it; a room of 0 gives the buffer a fresh string has.
PayStringPtr textWithRoom(const QByteArray &text, int room)
{
    // Room 7 starts from six filler characters and their terminator; rooms 0 and 1 both start from
    // an empty text.
    PayStringPtr string = payText(QByteArray(qMax(room - 1, 0), 'o'));
    pay_str_set_utf8(string.get(), text.constData());
    return string;
}

// The text as far as its buffer holds it; one that runs to the buffer's end
// without its terminator reads as all the buffer holds, marked.
QByteArray textInBuffer(const PayString *string)
{
    if (!string->data)
        return QByteArray();
    // memchr stops at size, so an unterminated buffer is never read past its end.
    const auto *end = static_cast<const char *>(memchr(string->data, 0, string->size));
    return end ? QByteArray(string->data, int(end - string->data))
               : QByteArray(string->data, int(string->size)) + " (unterminated)";
}

// What the buffer holds behind the terminator.
QByteArray afterText(const PayString *string)
{
    // Expects a terminated text; everything after it up to the buffer's size is returned.
    const size_t used = strlen(string->data) + 1;
    return QByteArray(string->data + used, int(string->size - used));
}

} // namespace

class tst_Str : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void conversions_data();
    void conversions();
    void roundTripsThroughEveryEncoding_data();
    void roundTripsThroughEveryEncoding();
    void failedSourceLeavesNoText_data();
    void failedSourceLeavesNoText();
    void unknownEncodingChangesNothing();
    void boundedCopiesStayInTheirBuffer_data();
    void boundedCopiesStayInTheirBuffer();
    void joinAndPrepend_data();
    void joinAndPrepend();
    void joinClearsBehindItsText();
    void joinsAStringToItself();
    void splits_data();
    void splits();
    void editing();

private:
    AllocationCheck m_allocations;
};

void tst_Str::init()
{
    m_allocations.start();
}

void tst_Str::cleanup()
{
    m_allocations.verify();
}

void tst_Str::conversions_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QByteArray>("expected");

    // Each expected value ends with the target's terminator, since encoded keeps it; this one also
    // begins with the little-endian byte order mark.
    QTest::newRow("ascii to marked utf-16") << QByteArray("abc") << int(PAY_ASCII) << int(PAY_UTF16)
                                            << QByteArray::fromHex("fffe610062006300 0000");
    // A character ASCII cannot hold becomes one question mark.
    QTest::newRow("e acute to ascii")
        << QByteArray("\xC3\xA9") << int(PAY_UTF8) << int(PAY_ASCII) << QByteArray("?", 2);
    // A source byte above 0x7F is not ASCII either, and it also becomes a question mark.
    QTest::newRow("high ascii byte")
        << QByteArray("a\xE9") << int(PAY_ASCII) << int(PAY_UTF8) << QByteArray("a?", 3);
    QTest::newRow("emoji to utf-16be") << QByteArray("\xF0\x9F\x98\x80") << int(PAY_UTF8)
                                       << int(PAY_UTF16BE) << QByteArray::fromHex("d83dde000000");
    QTest::newRow("emoji to utf-16le") << QByteArray("\xF0\x9F\x98\x80") << int(PAY_UTF8)
                                       << int(PAY_UTF16LE) << QByteArray::fromHex("3dd800de0000");
    QTest::newRow("utf-16be emoji back") << QByteArray::fromHex("d83dde00") << int(PAY_UTF16BE)
                                         << int(PAY_UTF8) << QByteArray("\xF0\x9F\x98\x80", 5);
    QTest::newRow("utf-16le emoji back") << QByteArray::fromHex("3dd800de") << int(PAY_UTF16LE)
                                         << int(PAY_UTF8) << QByteArray("\xF0\x9F\x98\x80", 5);
    // Without a mark, UTF-16 is read little-endian, and a first unit starting with fe is not taken
    // for a mark.
    QTest::newRow("unmarked thorn first")
        << QByteArray::fromHex("fe004100") << int(PAY_UTF16) << int(PAY_UTF8)
        << QByteArray("\xC3\xBE"
                      "A",
               4);
    QTest::newRow("big-endian mark")
        << QByteArray::fromHex("feff00fe0041") << int(PAY_UTF16) << int(PAY_UTF8)
        << QByteArray("\xC3\xBE"
                      "A",
               4);
    QTest::newRow("little-endian mark") << QByteArray::fromHex("fffe41000000") << int(PAY_UTF16)
                                        << int(PAY_UTF8) << QByteArray("A", 2);
    // An invalid lead byte turns the whole five-byte sequence into a single question mark before
    // b.
    QTest::newRow("five-byte sequence") << QByteArray("\xF8\x88\x80\x80\x80"
                                                      "b")
                                        << int(PAY_UTF8) << int(PAY_UTF8) << QByteArray("?b", 3);
    // UTF-32 is read little-endian here, as the last row shows, so this code point lies past what
    // UTF-16 can encode and becomes a question mark.
    QTest::newRow("beyond utf-16") << QByteArray::fromHex("00001100") << int(PAY_UTF32)
                                   << int(PAY_UTF16LE) << QByteArray::fromHex("3f000000");
    QTest::newRow("utf-32 to ascii") << QByteArray::fromHex("6100000062000000") << int(PAY_UTF32)
                                     << int(PAY_ASCII) << QByteArray("ab", 3);
}

void tst_Str::conversions()
{
    QFETCH(QByteArray, source);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QByteArray, expected);

    const PayStringPtr string = fromBytes(source, from);
    QCOMPARE(encoded(string.get(), to), expected);
    // pay_str_encode allocates its own result, which must go back through memory_free.
    void *buffer = pay_str_encode(string.get(), to);
    QVERIFY(buffer);
    QCOMPARE(QByteArray(static_cast<const char *>(buffer), expected.size()), expected);
    memory_free(buffer);
}

void tst_Str::roundTripsThroughEveryEncoding_data()
{
    QTest::addColumn<int>("encoding");
    QTest::newRow("utf-8") << int(PAY_UTF8);
    QTest::newRow("utf-16 with mark") << int(PAY_UTF16);
    QTest::newRow("utf-16be") << int(PAY_UTF16BE);
    QTest::newRow("utf-16le") << int(PAY_UTF16LE);
    QTest::newRow("utf-32") << int(PAY_UTF32);
}

void tst_Str::roundTripsThroughEveryEncoding()
{
    QFETCH(int, encoding);

    const PayStringPtr original = fromBytes(sample, PAY_UTF8);
    const QByteArray bytes = encoded(original.get(), encoding);
    QVERIFY(!bytes.isEmpty());
    const PayStringPtr back = fromBytes(bytes, encoding);
    QCOMPARE(payBytes(back.get()), sample);
    // pay_str_length counts the 10 bytes of the UTF-8 form, not characters.
    QCOMPARE(pay_str_length(back.get()), sample.size());
}

void tst_Str::failedSourceLeavesNoText_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("lone low surrogate")
        << QByteArray::fromHex("00dc") << int(PAY_UTF16LE) << uint(PAY_ERROR_SURROGATE)
        << QByteArray("unpaired low surrogate");
    QTest::newRow("high surrogate without low")
        << QByteArray::fromHex("3dd84100") << int(PAY_UTF16LE) << uint(PAY_ERROR_SURROGATE)
        << QByteArray("unpaired high surrogate");
    // Three bytes leave half a big-endian unit over.
    QTest::newRow("odd big-endian byte")
        << QByteArray::fromHex("0041 41") << int(PAY_UTF16BE) << uint(PAY_ERROR_OVERFLOW)
        << QByteArray("from buffer overflow in private_str_decode_utf16BE");
    QTest::newRow("truncated utf-8")
        << QByteArray("ab\xE2\x82") << int(PAY_UTF8) << uint(PAY_ERROR_OVERFLOW)
        << QByteArray("from buffer overflow");
    QTest::newRow("short utf-32") << QByteArray::fromHex("610000") << int(PAY_UTF32)
                                  << uint(PAY_ERROR_OVERFLOW) << QByteArray("from buffer overflow");
}

void tst_Str::failedSourceLeavesNoText()
{
    QFETCH(QByteArray, source);
    QFETCH(int, encoding);
    QFETCH(uint, code);
    QFETCH(QByteArray, message);

    const PayStringPtr string = payText("stale");
    // pay_str_set returns nonzero on failure, and the earlier text is discarded rather than kept.
    QVERIFY(pay_str_set(string.get(), source.constData(), size_t(source.size()), encoding));
    QVERIFY(pay_str_is_empty(string.get()));
    QCOMPARE(pay_str_last_error_code(), code);
    QCOMPARE(QByteArray(pay_str_last_error_text()), message);
    // Code, text and line stay readable as the last error after the call.
    QVERIFY(pay_str_last_error_line() > 0);
}

void tst_Str::unknownEncodingChangesNothing()
{
    const PayStringPtr string = payText("kept");
    // An unknown encoding also fails, but unlike bad input it leaves the old text in place.
    QVERIFY(pay_str_set(string.get(), "x", 1, 6));
    QCOMPARE(payBytes(string.get()), QByteArray("kept"));
    char buffer[16];
    QCOMPARE(pay_str_encode_into(string.get(), buffer, sizeof buffer, -1), size_t(0));
    QVERIFY(!pay_str_encoding_valid(6));
    QVERIFY(pay_str_encoding_valid(PAY_UTF32));
}

void tst_Str::boundedCopiesStayInTheirBuffer_data()
{
    QTest::addColumn<int>("encoding");
    for (int encoding = PAY_ASCII; encoding <= PAY_UTF32; ++encoding)
        QTest::newRow(QByteArray::number(encoding).constData()) << encoding;
}

void tst_Str::boundedCopiesStayInTheirBuffer()
{
    QFETCH(int, encoding);

    const PayStringPtr string = fromBytes(sample, PAY_UTF8);
    size_t need = 0;
    char probe = 'x';
    // With a size of 0, only the needed size is reported and the buffer is not touched.
    QCOMPARE(pay_str_copy_to(string.get(), &probe, &need, encoding), size_t(0));
    QVERIFY(need > 1);
    QCOMPARE(probe, 'x');
    // need counts one byte more than a successful copy returns.
    const size_t converted = need - 1;

    // Buffers one byte short, exactly enough and one spare: a short buffer is left untouched and
    // its size raised to need, and no call writes into the eight bytes past room.
    for (size_t room : { need - 1, need, need + 1 }) {
        QByteArray buffer(int(room) + 8, '\x5A');
        size_t size = room;
        const size_t copied = pay_str_copy_to(string.get(), buffer.data(), &size, encoding);
        QCOMPARE(copied, room >= need ? converted : size_t(0));
        QCOMPARE(size, room >= need ? room : need);
        QCOMPARE(buffer.mid(int(room)), QByteArray(8, '\x5A'));
        if (copied == 0)
            QCOMPARE(buffer, QByteArray(int(room) + 8, '\x5A'));
    }
    // pay_str_encode_into succeeds with one byte less room than pay_str_copy_to asks for.
    for (size_t room : { converted - 1, converted, converted + 1 }) {
        QByteArray buffer(int(room) + 8, '\x5A');
        const size_t written = pay_str_encode_into(string.get(), buffer.data(), room, encoding);
        QCOMPARE(written, room >= converted ? converted : size_t(0));
        QCOMPARE(buffer.mid(int(room)), QByteArray(8, '\x5A'));
    }
}

void tst_Str::joinAndPrepend_data()
{
    QTest::addColumn<QByteArray>("front");
    QTest::addColumn<QByteArray>("back");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("room");

    struct Parts
    {
        const char *name;
        QByteArray front;
        QByteArray back;
        QByteArray expected;
    };
    // Each pair joins with exactly one / whether or not either side already has it, and an empty
    // side adds no separator.
    const Parts parts[] = {
        { "neither", "/tmp", "x", "/tmp/x" },
        { "front has", "/tmp/", "x", "/tmp/x" },
        { "back has", "/tmp", "/x", "/tmp/x" },
        { "both have", "/tmp/", "/x", "/tmp/x" },
        { "empty back", "/tmp", QByteArray(), "/tmp" },
        { "empty front", QByteArray(), "x", "x" },
        { "short front", "x", "a/b", "x/a/b" },
    };
    for (const Parts &row : parts) {
        // Room for the result and its terminator, for example 7 for /tmp/x.
        const int fits = int(row.expected.size()) + 1;
        // A fresh string's buffer, and ones that longer texts left: a byte
        // short of the result, just fitting it, and roomy.
        const std::pair<const char *, int> buffers[]
            = { { "fresh", 0 }, { "one short", fits - 1 }, { "fitting", fits }, { "roomy", 64 } };
        for (const auto &[buffer, room] : buffers)
            QTest::addRow("%s, %s", row.name, buffer)
                << row.front << row.back << row.expected << room;
    }
}

void tst_Str::joinAndPrepend()
{
    QFETCH(QByteArray, front);
    QFETCH(QByteArray, back);
    QFETCH(QByteArray, expected);
    QFETCH(int, room);

    // Joining front with back and prepending front to back must give the same text in every
    // buffer.
    const PayStringPtr joined = textWithRoom(front, room);
    pay_str_join(joined.get(), payText(back).get(), "/");
    QCOMPARE(textInBuffer(joined.get()), expected);

    const PayStringPtr prepended = textWithRoom(back, room);
    pay_str_prepend(prepended.get(), payText(front).get(), "/");
    QCOMPARE(textInBuffer(prepended.get()), expected);
}

// Nothing of what the buffer held before stays behind the joined text, as
// after a split.
void tst_Str::joinClearsBehindItsText()
{
    const PayStringPtr path = textWithRoom("a/b", 64);
    pay_str_join(path.get(), payText("c").get(), "/");
    QCOMPARE(textInBuffer(path.get()), QByteArray("a/b/c"));
    // Built with room 64, the buffer holds a/b/c and its terminator in 6 bytes, so the other 58
    // must all be zero.
    QCOMPARE(afterText(path.get()), QByteArray(64 - 6, '\0'));
}

// In a buffer with room for both, as joining in place would use it.
void tst_Str::joinsAStringToItself()
{
    const PayStringPtr joined = textWithRoom("part", 64);
    // The string is both target and source, and the result holds its text twice with one separator
    // between.
    pay_str_join(joined.get(), joined.get(), "/");
    QCOMPARE(payBytes(joined.get()), QByteArray("part/part"));

    const PayStringPtr prepended = textWithRoom("/part", 64);
    // The second copy already starts with /, so no separator is added: /part, /, /part becomes
    // /part/part.
    pay_str_prepend(prepended.get(), prepended.get(), "/");
    QCOMPARE(payBytes(prepended.get()), QByteArray("/part/part"));
}

void tst_Str::splits_data()
{
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<bool>("none");

    // Each split returns the cut-off part as a new string and leaves the rest in the input; none
    // marks the rows that return null.
    QTest::newRow("last of, offset text")
        << QByteArray("last_of") << QByteArray("label:123") << QByteArray(":") << QByteArray("123")
        << QByteArray("label") << false;
    QTest::newRow("last of, run removed")
        << QByteArray("last_of") << QByteArray("a::b") << QByteArray(":") << QByteArray("b")
        << QByteArray("a") << false;
    // With no separator, last_of returns a copy of the whole text and leaves the input as it was,
    // while first_of below empties the input.
    QTest::newRow("last of, missing")
        << QByteArray("last_of") << QByteArray("ab") << QByteArray(":") << QByteArray("ab")
        << QByteArray("ab") << false;
    // A single character is not split and yields null.
    QTest::newRow("last of, one character")
        << QByteArray("last_of") << QByteArray("a") << QByteArray(":") << QByteArray()
        << QByteArray("a") << true;
    QTest::newRow("first of, run skipped")
        << QByteArray("first_of") << QByteArray("a::b:c") << QByteArray(":") << QByteArray("a")
        << QByteArray("b:c") << false;
    QTest::newRow("first of, missing")
        << QByteArray("first_of") << QByteArray("ab") << QByteArray(":") << QByteArray("ab")
        << QByteArray() << false;
    QTest::newRow("first of, empty") << QByteArray("first_of") << QByteArray() << QByteArray(":")
                                     << QByteArray() << QByteArray() << true;
    // Each byte of the two-byte sequence before the first / is read as a non-ASCII character and
    // becomes its own question mark.
    QTest::newRow("first, read as ascii")
        << QByteArray("first") << QByteArray("\xC3\xA9/b/c") << QByteArray("/") << QByteArray("??")
        << QByteArray("b/c") << false;
    QTest::newRow("first, missing") << QByteArray("first") << QByteArray("abc") << QByteArray("/")
                                    << QByteArray("abc") << QByteArray() << false;
    QTest::newRow("last") << QByteArray("last") << QByteArray("a/b/\xC3\xA9") << QByteArray("/")
                          << QByteArray("\xC3\xA9") << QByteArray("a/b") << false;
    // A separator only at position 0 does not split: the whole text is the part, and the input is
    // emptied.
    QTest::newRow("last, only at the start")
        << QByteArray("last") << QByteArray("/a") << QByteArray("/") << QByteArray("/a")
        << QByteArray() << false;
}

void tst_Str::splits()
{
    QFETCH(QByteArray, operation);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, part);
    QFETCH(QByteArray, rest);
    QFETCH(bool, none);

    const PayStringPtr string = payText(input);
    PayString *(*split)(PayString *, const char *) = operation == "last_of" ? pay_str_split_last_of
        : operation == "first_of"                                           ? pay_str_split_first_of
        : operation == "first"                                              ? pay_str_split_first
                                                                            : pay_str_split_last;
    const PayStringPtr result(split(string.get(), separator.constData()));
    QCOMPARE(result == nullptr, none);
    QCOMPARE(payBytes(result.get()), part);
    QCOMPARE(payBytes(string.get()), rest);
}

void tst_Str::editing()
{
    const PayStringPtr string = payText("ab");
    // Appending a string to itself doubles it and returns the new length, 4.
    QCOMPARE(pay_str_append(string.get(), string.get()), 4);
    QCOMPARE(payBytes(string.get()), QByteArray("abab"));
    QCOMPARE(pay_str_at(string.get(), 3), 'b');
    // Index 4 equals the length and reads the terminator.
    QCOMPARE(pay_str_at(string.get(), 4), '\0');
    // A size of 3 keeps two characters and the terminator.
    QVERIFY(pay_str_resize(string.get(), 3));
    QCOMPARE(payBytes(string.get()), QByteArray("ab"));

    const PayStringPtr copy(pay_str_copy(string.get()));
    QCOMPARE(pay_str_compare(copy.get(), string.get()), 0);
    const PayStringPtr none(pay_str_new());
    // An empty string orders before ab.
    QVERIFY(pay_str_compare(none.get(), string.get()) < 0);
    // After pay_str_assign returns 0, copy is empty and compares equal to none.
    QCOMPARE(pay_str_assign(none.get(), copy.get()), 0);
    QVERIFY(pay_str_is_empty(copy.get()));
    QCOMPARE(pay_str_compare(none.get(), copy.get()), 0);
}

QTEST_GUILESS_MAIN(tst_Str)
#include "tst_str.moc"
