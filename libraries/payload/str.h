#ifndef STR_H
#define STR_H

#include <stddef.h>

// The payload library's string: UTF-8 text in a guarded buffer, converted on
// the way in from, and on the way out into, one of six encodings.

enum {
    PAY_ASCII = 0,
    PAY_UTF8 = 1,
    PAY_UTF16 = 2, // host order, preceded by a byte-order mark
    PAY_UTF16BE = 3,
    PAY_UTF16LE = 4,
    PAY_UTF32 = 5
};

enum : unsigned {
    PAY_ERROR_SURROGATE = 0x80000001u,
    PAY_ERROR_OVERFLOW = 0x80000002u,
    PAY_ERROR_WIDTH_BUFFER = 0x80000003u
};

struct PayString
{
    char *data; // NUL-terminated UTF-8; none for a fresh string
    size_t size; // buffer bytes, terminator included; 0 without a buffer
};

PayString *pay_str_new();
PayString *pay_str_new_from(const void *bytes, size_t length, int encoding);
PayString *pay_str_new_utf8(const char *text);
PayString *pay_str_new_ascii(const char *text);
PayString *pay_str_copy(const PayString *string);

// A source that does not convert leaves the string without text.
bool pay_str_set(PayString *string, const void *bytes, size_t length, int encoding);
bool pay_str_set_utf8(PayString *string, const char *text);
bool pay_str_set_ascii(PayString *string, const char *text);
void pay_str_empty(PayString *string);
void pay_str_free(PayString *string);

// A new terminated buffer (free it with memory_free), none when the text
// does not convert.
void *pay_str_encode(const PayString *string, int encoding);
// Converts when *size has room for the converted size plus one and returns
// the converted size; else stores that need in *size and returns 0.
size_t pay_str_copy_to(const PayString *string, void *buffer, size_t *size, int encoding);
size_t pay_str_encode_into(const PayString *string, void *buffer, size_t size, int encoding);

int pay_str_length(const PayString *string);
bool pay_str_is_empty(const PayString *string);
char pay_str_at(const PayString *string, int index);
char *pay_str_reserve(PayString *string, size_t minimum);
bool pay_str_resize(PayString *string, size_t size);
int pay_str_assign(const PayString *source, PayString *target);
int pay_str_append(PayString *string, const PayString *other);
int pay_str_compare(const PayString *string, const PayString *other);

// Path-style joins: exactly one separator between the parts.
void pay_str_join(PayString *string, const PayString *part, const char *separator);
void pay_str_prepend(PayString *string, const PayString *part, const char *separator);

PayString *pay_str_split_first(PayString *string, const char *separator);
PayString *pay_str_split_first_of(PayString *string, const char *set);
PayString *pay_str_split_last(PayString *string, const char *separator);
PayString *pay_str_split_last_of(PayString *string, const char *set);

unsigned pay_str_last_error_code();
const char *pay_str_last_error_text();
const char *pay_str_last_error_file();
int pay_str_last_error_line();

bool pay_str_encoding_valid(int encoding);

#endif
