/*
 * Converts text between ASCII, UTF-8, three UTF-16 forms and UTF-32 by decoding one code point
 * from the source and encoding it into the target, until the source ends or a zero code point is
 * read. pay_converted_size runs the same decoders to size the target first, and pay_convert then
 * writes into it. pay_convert adds a terminator one target unit wide and, for plain UTF-16 output,
 * a host-order byte order mark before the first character. A plain UTF-16 source has its mark
 * stripped by resolveMark before either pass. Every failure goes through fail, which overwrites
 * one file-wide record that the pay_str_last_error functions read back; success leaves that record
 * untouched.
 */
#include "encoding_p.h"
#include "str.h"

#include <cstring>

namespace {

// A stand-in for 5- and 6-byte sequences and sign-extended bytes: every
// encoder but UTF-32 writes it as "?".
constexpr uint32_t kBeyondRange = 0xFFFFFFFF;
// Largest value the UTF-8 coder writes as a real sequence of up to four bytes; above it encodeUtf8
// writes "?".
constexpr uint32_t kLargestUtf8 = 0x1FFFFF;
// Largest value UTF-16 can hold with a surrogate pair; above it encodeUtf16 writes a "?" unit.
constexpr uint32_t kLargestUtf16 = 0x10FFFF;
constexpr const char *kUnit = "libraries/payload/encoding.cpp";

// The one record of the most recent failure, shared by every caller in the process and overwritten
// by each new failure; a line of 0 means no failure has been recorded yet.
struct LastError
{
    unsigned code = 0;
    const char *text = "";
    int line = 0;
} lastError;

// Records the failure and answers false, so a bool function can return it directly; failSize
// answers 0 instead, the failure value of every decoder and encoder.
bool fail(unsigned code, const char *text, int line)
{
    lastError = { code, text, line };
    return false;
}

size_t failSize(unsigned code, const char *text, int line)
{
    fail(code, text, line);
    return 0;
}

bool hostIsBigEndian()
{
    // Computed once on first use: on a little-endian host the lowest-addressed byte of the value 1
    // is 1, so a first byte of 0 means big-endian.
    static const bool big = [] {
        const uint16_t probe = 1;
        unsigned char first;
        memcpy(&first, &probe, 1);
        return first == 0;
    }();
    return big;
}

bool isHighSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

uint32_t readUnit16(const unsigned char *at, bool bigEndian)
{
    // Example: bytes 0x12 0x34 give 0x1234 in big-endian order and 0x3412 in little-endian order.
    return bigEndian ? uint32_t(at[0] << 8 | at[1]) : uint32_t(at[1] << 8 | at[0]);
}

void writeUnit16(unsigned char *at, uint32_t unit, bool bigEndian)
{
    at[bigEndian ? 0 : 1] = (unit >> 8) & 0xFF;
    at[bigEndian ? 1 : 0] = unit & 0xFF;
}

// Decoders return the bytes used (0: failure); encoders the bytes written.
size_t decodeAscii(const unsigned char *from, size_t, uint32_t *codePoint)
{
    *codePoint = uint32_t(int32_t(static_cast<signed char>(from[0])));
    // The byte is sign-extended, so 0xE9 becomes 0xFFFFFFE9, which every encoder but UTF-32 turns
    // into "?"; bytes 0x00 to 0x7F pass through unchanged, and exactly one byte is always used.
    return 1;
}

// Number of bytes in the sequence a lead byte starts; ASCII and the continuation bytes 0x80 to
// 0xBF both count as 1.
size_t utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xFC)
        return 6;
    if (lead >= 0xF8)
        return 5;
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    return lead >= 0xC0 ? 2 : 1;
}

size_t decodeUtf8(const unsigned char *from, size_t available, uint32_t *codePoint)
{
    // Each entry is the sum of the marker bits the shifting loop leaves for a sequence of that
    // length, so subtracting it leaves the code point. Example: C3 A9 gives (0xC3 << 6) + 0xA9 =
    // 0x3169, and 0x3169 - 0x3080 = 0xE9.
    static const uint32_t offsets[] = { 0, 0, 0x3080, 0xE2080, 0x3C82080 };
    const size_t length = utf8SequenceLength(from[0]);
    // A sequence cut off by the end of the source fails rather than reading past it.
    if (available < length)
        return failSize(PAY_ERROR_OVERFLOW, "from buffer overflow", __LINE__);
    // Five- and six-byte sequences are consumed whole but yield kBeyondRange.
    if (length > 4) {
        *codePoint = kBeyondRange;
        return length;
    }
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i)
        value = (value << 6) + from[i];
    *codePoint = value - offsets[length];
    return length;
}

size_t decodeUtf16(const unsigned char *from, size_t available, uint32_t *codePoint, bool bigEndian)
{
    // Even a single leftover byte fails as an overflow.
    if (available < 2)
        return bigEndian ? failSize(PAY_ERROR_OVERFLOW,
                   "from buffer overflow in private_str_decode_utf16BE", __LINE__)
                         : failSize(PAY_ERROR_OVERFLOW, "from buffer overflow", __LINE__);
    const uint32_t unit = readUnit16(from, bigEndian);
    // A low surrogate cannot start a character.
    if (isLowSurrogate(unit))
        return failSize(PAY_ERROR_SURROGATE, "unpaired low surrogate", __LINE__);
    if (!isHighSurrogate(unit)) {
        *codePoint = unit;
        return 2;
    }
    if (available < 4)
        return failSize(PAY_ERROR_OVERFLOW, "from buffer overflow", __LINE__);
    // A high surrogate must be followed by a low one. Example: 0xD83D then 0xDE00 combine to
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const uint32_t low = readUnit16(from + 2, bigEndian);
    if (!isLowSurrogate(low))
        return failSize(PAY_ERROR_SURROGATE, "unpaired high surrogate", __LINE__);
    *codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    return 4;
}

size_t decodeUtf32(const unsigned char *from, size_t available, uint32_t *codePoint)
{
    if (available < 4)
        return failSize(PAY_ERROR_OVERFLOW, "from buffer overflow", __LINE__);
    // Read in host byte order; any 32-bit value is accepted and handed to the encoder as it is.
    memcpy(codePoint, from, 4);
    return 4;
}

// Shared by every encoder when the target has fewer bytes left than the character needs.
size_t roomFailure()
{
    return failSize(PAY_ERROR_OVERFLOW, "to buffer overflow", __LINE__);
}

size_t encodeAscii(uint32_t codePoint, unsigned char *to, size_t room)
{
    if (room < 1)
        return roomFailure();
    // Anything above 127, kBeyondRange included, becomes one "?".
    to[0] = codePoint > 127 ? '?' : static_cast<unsigned char>(codePoint);
    return 1;
}

size_t utf8Width(uint32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    // Values beyond kLargestUtf8 take one byte because they are written as "?".
    return codePoint <= kLargestUtf8 ? 4 : 1;
}

size_t encodeUtf8(uint32_t codePoint, unsigned char *to, size_t room)
{
    static const unsigned char leads[] = { 0, 0, 0xC0, 0xE0, 0xF0 };
    const size_t width = utf8Width(codePoint);
    // Checked before the "?" case, so even a "?" needs one byte of room.
    if (room < width)
        return roomFailure();
    if (codePoint > kLargestUtf8) {
        to[0] = '?';
        return 1;
    }
    if (width == 1) {
        to[0] = static_cast<unsigned char>(codePoint);
        return 1;
    }
    // Fills the continuation bytes from the last one backwards, six bits each, and leaves the top
    // bits for the lead byte. Example: 0xE9 gives to[1] = 0x80 | 0x29 = 0xA9, then 0xE9 >> 6 = 3
    // and to[0] = 0xC0 | 3 = 0xC3.
    for (size_t i = width - 1; i > 0; --i) {
        to[i] = 0x80 | (codePoint & 0x3F);
        codePoint >>= 6;
    }
    to[0] = static_cast<unsigned char>(leads[width] | codePoint);
    return width;
}

size_t utf16Width(uint32_t codePoint)
{
    // Out-of-range values get two bytes for the "?" unit; a surrogate code point on its own gets
    // 0, which encodeUtf16 reports as a surrogate failure.
    if (codePoint > kLargestUtf16)
        return 2;
    if (codePoint >= 0x10000)
        return 4;
    return isHighSurrogate(codePoint) || isLowSurrogate(codePoint) ? 0 : 2;
}

size_t encodeUtf16(uint32_t codePoint, unsigned char *to, size_t room, bool bigEndian)
{
    const size_t width = utf16Width(codePoint);
    if (width == 0)
        return failSize(PAY_ERROR_SURROGATE,
            isHighSurrogate(codePoint) ? "unpaired high surrogate" : "unpaired low surrogate",
            __LINE__);
    if (room < width)
        return roomFailure();
    if (codePoint > kLargestUtf16) {
        writeUnit16(to, '?', bigEndian);
        return 2;
    }
    if (width == 2) {
        writeUnit16(to, codePoint, bigEndian);
        return 2;
    }
    // Example: 0x1F600 - 0x10000 = 0xF600; its top ten bits 0x3D give 0xD83D and its low ten bits
    // 0x200 give 0xDE00.
    writeUnit16(to, 0xD800 + ((codePoint - 0x10000) >> 10), bigEndian);
    writeUnit16(to + 2, 0xDC00 + (codePoint & 0x3FF), bigEndian);
    return 4;
}

size_t encodeUtf32(uint32_t codePoint, unsigned char *to, size_t room)
{
    if (room < 4)
        return roomFailure();
    // Written in host byte order, the same order decodeUtf32 reads; kBeyondRange is written as it
    // is.
    memcpy(to, &codePoint, 4);
    return 4;
}

size_t lengthOfBytes(const unsigned char *text, size_t limit)
{
    // Bytes before the first zero, or all of limit when there is none.
    const void *end = memchr(text, 0, limit);
    return end ? size_t(static_cast<const unsigned char *>(end) - text) : limit;
}

size_t lengthOfUnits(const unsigned char *text, size_t limit, size_t unit)
{
    static const unsigned char zeros[4] = {};
    size_t length = 0;
    // Counts whole units before the first unit whose bytes are all zero; a trailing partial unit
    // is not counted. Example: five UTF-16 bytes with no zero unit give 4.
    while (length + unit <= limit && memcmp(text + length, zeros, unit) != 0)
        length += unit;
    return length;
}

// A source in the marked UTF-16 encoding is read in the order its mark
// names; without a mark it is in host order.
struct Source
{
    const unsigned char *bytes;
    size_t length;
    int encoding;
};

Source resolveMark(Source source)
{
    if (source.encoding != PAY_UTF16)
        return source;
    // Only FE FF or FF FE at the very start counts as a mark; it is consumed and sets the byte
    // order, so decoding never meets it.
    const bool bigMark = source.length >= 2 && source.bytes[0] == 0xFE && source.bytes[1] == 0xFF;
    const bool littleMark
        = source.length >= 2 && source.bytes[0] == 0xFF && source.bytes[1] == 0xFE;
    if (bigMark || littleMark)
        return { source.bytes + 2, source.length - 2, bigMark ? PAY_UTF16BE : PAY_UTF16LE };
    return { source.bytes, source.length, hostIsBigEndian() ? PAY_UTF16BE : PAY_UTF16LE };
}

bool bigEndianUtf16(int encoding)
{
    // A plain UTF-16 target is written in host order, matching the mark that writeMark puts before
    // it.
    return encoding == PAY_UTF16BE || (encoding == PAY_UTF16 && hostIsBigEndian());
}

size_t decode(int encoding, const unsigned char *from, size_t available, uint32_t *codePoint)
{
    // Values not matched here are read as UTF-16, in the order bigEndianUtf16 picks.
    switch (encoding) {
    case PAY_ASCII:
        return decodeAscii(from, available, codePoint);
    case PAY_UTF8:
        return decodeUtf8(from, available, codePoint);
    case PAY_UTF32:
        return decodeUtf32(from, available, codePoint);
    default:
        return decodeUtf16(from, available, codePoint, bigEndianUtf16(encoding));
    }
}

size_t encode(int encoding, uint32_t codePoint, unsigned char *to, size_t room)
{
    switch (encoding) {
    case PAY_ASCII:
        return encodeAscii(codePoint, to, room);
    case PAY_UTF8:
        return encodeUtf8(codePoint, to, room);
    case PAY_UTF32:
        return encodeUtf32(codePoint, to, room);
    default:
        return encodeUtf16(codePoint, to, room, bigEndianUtf16(encoding));
    }
}

// Bytes in one code unit, which is also the width of the terminator.
size_t unitBytes(int encoding)
{
    switch (encoding) {
    case PAY_ASCII:
    case PAY_UTF8:
        return 1;
    case PAY_UTF32:
        return 4;
    default:
        return 2;
    }
}

// True for UTF-8 and the UTF-16 forms, the encodings in which a character's byte count depends on
// its value.
bool variableWidth(int encoding)
{
    return encoding != PAY_ASCII && encoding != PAY_UTF32;
}

size_t width(int encoding, uint32_t codePoint)
{
    // Called only for variable-width targets, so anything but UTF-8 here is a UTF-16 form.
    return encoding == PAY_UTF8 ? utf8Width(codePoint) : utf16Width(codePoint);
}

size_t textLength(int encoding, const unsigned char *text, size_t limit)
{
    const size_t unit = unitBytes(encoding);
    return unit == 1 ? lengthOfBytes(text, limit) : lengthOfUnits(text, limit, unit);
}

size_t variableTargetSize(Source source, int to)
{
    // Starts with one unit for the terminator that pay_convert appends.
    size_t size = unitBytes(to);
    while (source.length > 0) {
        uint32_t codePoint = 0;
        const size_t used = decode(source.encoding, source.bytes, source.length, &codePoint);
        // A source that does not decode gives 0, the same answer as an unknown encoding.
        if (used == 0)
            return 0;
        size += width(to, codePoint);
        source.bytes += used;
        source.length -= used;
        // Stops at an embedded zero as pay_convert does, so the bytes after it are not counted.
        if (codePoint == 0)
            break;
    }
    // Two more bytes for the byte order mark that pay_convert writes before plain UTF-16 output.
    return to == PAY_UTF16 ? size + 2 : size;
}

// Room for every character plus the terminator, whatever the source's unit.
size_t fixedTargetSize(Source source, int to)
{
    // A variable-width source is counted only up to its first zero unit; a fixed-width source
    // counts its whole length. Example: six UTF-8 bytes into UTF-32 give (6 / 1 + 1) * 4 = 28,
    // which is enough even when multibyte characters decode to fewer than six.
    const size_t bytes = variableWidth(source.encoding)
        ? textLength(source.encoding, source.bytes, source.length)
        : source.length;
    return (bytes / unitBytes(source.encoding) + 1) * unitBytes(to);
}

size_t writeMark(unsigned char *to, size_t room)
{
    if (room < 2)
        return roomFailure();
    // 0xFEFF in host order, so it reads as FE FF on a big-endian host and FF FE otherwise.
    writeUnit16(to, 0xFEFF, hostIsBigEndian());
    return 2;
}

} // namespace

bool pay_encoding_known(int encoding)
{
    // Accepts every number from PAY_ASCII to PAY_UTF32 inclusive.
    return encoding >= PAY_ASCII && encoding <= PAY_UTF32;
}

size_t pay_converted_size(const unsigned char *source, size_t length, int from, int to)
{
    // Unknown encodings answer 0 without touching the last-error record.
    if (!pay_encoding_known(from) || !pay_encoding_known(to))
        return 0;
    const Source resolved = resolveMark({ source, length, from });
    return variableWidth(to) ? variableTargetSize(resolved, to) : fixedTargetSize(resolved, to);
}

bool pay_convert(const unsigned char *source, size_t length, int from, unsigned char *target,
    size_t room, int to)
{
    if (!pay_encoding_known(from) || !pay_encoding_known(to))
        return false;
    Source rest = resolveMark({ source, length, from });
    // Only a plain UTF-16 target starts unmarked; the mark is written just before the first
    // character, so an empty source yields only the terminator.
    bool marked = to != PAY_UTF16;
    while (rest.length > 0) {
        uint32_t codePoint = 0;
        const size_t used = decode(rest.encoding, rest.bytes, rest.length, &codePoint);
        // The decoder has already recorded the reason.
        if (used == 0)
            return false;
        rest.bytes += used;
        rest.length -= used;
        // The zero is consumed but not encoded; the terminator written after the loop takes its
        // place.
        if (codePoint == 0)
            break;
        if (!marked) {
            const size_t mark = writeMark(target, room);
            if (mark == 0)
                return false;
            target += mark;
            room -= mark;
            marked = true;
        }
        const size_t written = encode(to, codePoint, target, room);
        if (written == 0)
            return false;
        target += written;
        room -= written;
        // Fails as soon as the target is full while source bytes remain, since no room would be
        // left for the terminator in any case.
        if (room == 0 && rest.length > 0)
            return fail(PAY_ERROR_OVERFLOW, "to buffer overflow", __LINE__);
    }
    // The terminator is one target unit wide: one zero byte for UTF-8, four for UTF-32.
    if (room < unitBytes(to))
        return fail(PAY_ERROR_OVERFLOW, "to buffer overflow", __LINE__);
    memset(target, 0, unitBytes(to));
    return true;
}

unsigned pay_str_last_error_code()
{
    return lastError.code;
}

const char *pay_str_last_error_text()
{
    return lastError.text;
}

const char *pay_str_last_error_file()
{
    // The file is named only once a failure has been recorded, because recorded lines are never 0.
    return lastError.line ? kUnit : "";
}

int pay_str_last_error_line()
{
    return lastError.line;
}
