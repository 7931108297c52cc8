/*
 * Reads and writes the little-endian integers and fixed-width text fields that archive records are
 * made of, and parses the trailer position that an archive writer patches into the running
 * program's offset string. The integer helpers assemble and split bytes one at a time, so they
 * work the same at any alignment and on any host byte order.
 */
#include "archiveformat.h"

#include "archive_p.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Kept writable and marked used so that the patched bytes are read at run
// time; the compiler may neither fold the parse nor drop the object.
__attribute__((used)) volatile char pay_offset_string[PAY_OFFSET_STRING_SIZE]
    = "__iNtErNaLoFfSeT:0";

int32_t pay_get_i32(const unsigned char *record, int offset)
{
    const unsigned char *at = record + offset;
    // The low byte comes first, and the unsigned value is then converted to signed: bytes 10 00 00
    // 00 give 16, and bytes FF FF FF FF give -1.
    return int32_t(
        uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

void pay_put_i32(unsigned char *record, int offset, int32_t value)
{
    const auto bits = uint32_t(value);
    // Stores the low byte first, which mirrors pay_get_i32, so a value read back is the value
    // written.
    for (int i = 0; i < 4; ++i)
        record[offset + i] = (bits >> (8 * i)) & 0xFF;
}

void pay_put_u16(unsigned char *record, int offset, uint16_t value)
{
    record[offset] = value & 0xFF;
    record[offset + 1] = value >> 8;
}

PayString *pay_get_text(const unsigned char *record, int offset, int width)
{
    PayString *text = pay_str_new();
    if (text)
        pay_take_text(text, record, offset, width);
    return text;
}

void pay_take_text(PayString *text, const unsigned char *record, int offset, int width)
{
    const unsigned char *field = record + offset;
    // The search is bounded by the width, so a field that has no NUL yields all of its width bytes
    // rather than running into the next field.
    const void *end = memchr(field, 0, size_t(width));
    const size_t length
        = end ? size_t(static_cast<const unsigned char *>(end) - field) : size_t(width);
    pay_set_raw(text, reinterpret_cast<const char *>(field), length);
}

bool pay_marker_matches(const unsigned char *trailer, const PayString *marker)
{
    PayString *stored = pay_get_text(trailer, PAY_TRAILER_MARKER, PAY_MARKER_WIDTH);
    // An empty marker never matches, whatever the stored field holds.
    const bool same = !pay_str_is_empty(marker) && pay_str_compare(stored, marker) == 0;
    pay_str_free(stored);
    return same;
}

long long pay_offset_string_value()
{
    // The extra zero byte ends the string even when none of the copied bytes is a NUL. Each byte
    // is read from the volatile object on its own, so the bytes used are the ones present at run
    // time.
    char text[PAY_OFFSET_STRING_SIZE + 1] = {};
    for (int i = 0; i < PAY_OFFSET_STRING_SIZE; ++i)
        text[i] = pay_offset_string[i];
    PayString *whole = pay_str_new_ascii(text);
    PayString *number = pay_str_split_last_of(whole, ":");
    const char *digits = number && number->data ? number->data : "";
    char *end = nullptr;
    errno = 0;
    long long value = strtoll(digits, &end, 10);
    // No digits, any character after them, or an out-of-range number all give 0, so a caller
    // treats the result as no recorded position.
    if (errno != 0 || end == digits || *end != 0)
        value = 0;
    pay_str_free(number);
    pay_str_free(whole);
    return value;
}
