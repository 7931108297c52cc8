/*
 * Implements the PayString operations. Each string holds NUL-terminated UTF-8: pay_str_set
 * converts incoming text of another encoding into it, and pay_str_encode, pay_str_copy_to and
 * pay_str_encode_into convert it back out through the encoding layer. Every buffer comes from
 * pay_checked_alloc and is swapped in through replaceBuffer, the one place that frees the old
 * buffer and records the new size. Path joins pass through joinWith, joinTexts and setPieces,
 * which keep one separator between the parts. A split returns a new string holding one side of the
 * separator, leaves the other side in the original and clears the bytes behind its new end.
 */
#include "str.h"

#include "encoding_p.h"
#include "fileio_p.h"
#include "memmanage.h"

#include <cstring>

namespace {

size_t lengthOf(const PayString *string)
{
    return strlen(pay_text_of(string));
}

const unsigned char *bytesOf(const PayString *string)
{
    return reinterpret_cast<const unsigned char *>(pay_text_of(string));
}

// Conversions out of a string read its text together with its final NUL.
size_t convertedSize(const PayString *string, int encoding)
{
    return pay_converted_size(bytesOf(string), lengthOf(string) + 1, PAY_UTF8, encoding);
}

bool convertInto(const PayString *string, void *buffer, size_t room, int encoding)
{
    // The length plus one hands the terminator to pay_convert as well, so it is converted into the
    // target encoding together with the text, within room bytes.
    return pay_convert(bytesOf(string), lengthOf(string) + 1, PAY_UTF8,
        static_cast<unsigned char *>(buffer), room, encoding);
}

void replaceBuffer(PayString *string, char *data, size_t size)
{
    // The old buffer is freed before the new one is taken; every caller here passes a freshly
    // allocated buffer, or nullptr with 0 to leave the string without one.
    memory_free(string->data);
    string->data = data;
    string->size = size;
}

// Makes the string hold the given pieces one after another. When the
// first is its own text and the buffer has room, the rest goes after it
// there: a path joined again and again keeps one buffer. What an earlier
// text left behind the new end is cleared, as a split clears it.
void setPieces(PayString *string, const char *first, size_t firstLength, const char *second,
    size_t secondLength, const char *third, size_t thirdLength)
{
    const size_t length = firstLength + secondLength + thirdLength;
    // The strict less-than keeps a byte for the terminator. For a 16-byte buffer holding "usr"
    // joined to "lib" with "/", length is 7 < 16, so "/lib" is copied behind the text and bytes 7
    // to 15 are zeroed.
    if (first == string->data && length < string->size) {
        memcpy(string->data + firstLength, second, secondLength);
        memcpy(string->data + firstLength + secondLength, third, thirdLength);
        memset(string->data + length, 0, string->size - length);
        return;
    }
    // Otherwise a fresh buffer of length plus one bytes. On a failed allocation the string keeps
    // its old text unchanged.
    auto *data = static_cast<char *>(pay_checked_alloc(length + 1));
    if (!data)
        return;
    memcpy(data, first, firstLength);
    memcpy(data + firstLength, second, secondLength);
    memcpy(data + firstLength + secondLength, third, thirdLength);
    // The pieces are copied before replaceBuffer frees the old buffer, because front or back may
    // point into it.
    replaceBuffer(string, data, length + 1);
}

bool startsWith(const char *text, const char *prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool endsWith(const char *text, const char *suffix)
{
    const size_t length = strlen(text);
    const size_t suffixLength = strlen(suffix);
    return suffixLength <= length
        && memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

// One separator between the parts: dropped once when both sides have it,
// added when neither has.
void joinTexts(PayString *string, const char *front, const char *back, const char *separator)
{
    // With separator "/": "a/" and "/b" drop one to give "a/b", "a" and "b" gain one, and "a/" and
    // "b" keep the one present. An empty separator counts as present on both sides with length 0,
    // so the parts are just concatenated.
    const size_t separatorLength = strlen(separator);
    const bool frontHas = endsWith(front, separator);
    const bool backHas = startsWith(back, separator);
    const char *between = frontHas || backHas ? "" : separator;
    const size_t skip = frontHas && backHas ? separatorLength : 0;
    setPieces(
        string, front, strlen(front), between, strlen(between), back + skip, strlen(back) - skip);
}

void joinWith(PayString *string, const PayString *part, const char *separator, bool partFirst)
{
    // An empty part leaves the string as it is. An empty string takes a plain copy of the part, so
    // joining "lib" onto an empty path gives "lib", not "/lib". partFirst puts the part in front
    // for a prepend and behind for a join.
    if (pay_str_is_empty(part))
        return;
    if (pay_str_is_empty(string)) {
        pay_str_assign(part, string);
        return;
    }
    const char *front = partFirst ? pay_text_of(part) : pay_text_of(string);
    const char *back = partFirst ? pay_text_of(string) : pay_text_of(part);
    joinTexts(string, front, back, separator);
}

void keepTail(PayString *string, size_t from)
{
    // Moves the text from index from, terminator included, to the front and zeroes the rest. For
    // "key=value" with from 4, six bytes move, giving "value", and bytes 5 onward are cleared.
    const size_t length = lengthOf(string);
    memmove(string->data, string->data + from, length - from + 1);
    memset(string->data + length - from, 0, string->size - (length - from));
}

void cutAt(PayString *string, size_t at)
{
    // Ends the text at index at by zeroing every byte from there to the end of the buffer.
    memset(string->data + at, 0, string->size - at);
}

// A copy of the whole text for the splits that find no separator.
PayString *wholeAndEmpty(PayString *string)
{
    PayString *whole = pay_str_copy(string);
    pay_str_empty(string);
    return whole;
}

const char *lastOccurrenceAfterStart(const char *text, const char *separator)
{
    // The search starts at text + 1, so a separator at index 0 is never found: "/usr" with "/" has
    // none, and "/usr/lib" gives index 4. Each search resumes one byte after the last hit, so
    // overlapping matches count. An empty text or separator gives none.
    if (!*separator || !*text)
        return nullptr;
    const char *last = nullptr;
    for (const char *found = strstr(text + 1, separator); found;
         found = strstr(found + 1, separator))
        last = found;
    return last;
}

} // namespace

PayString *pay_str_new()
{
    return static_cast<PayString *>(pay_checked_alloc(sizeof(PayString)));
}

PayString *pay_str_new_from(const void *bytes, size_t length, int encoding)
{
    PayString *string = pay_str_new();
    if (string)
        pay_str_set(string, bytes, length, encoding);
    return string;
}

PayString *pay_str_new_utf8(const char *text)
{
    // A null text gives an empty string, since pay_str_set reads "" with length 0 when bytes is
    // null.
    return pay_str_new_from(text, text ? strlen(text) : 0, PAY_UTF8);
}

PayString *pay_str_new_ascii(const char *text)
{
    return pay_str_new_from(text, text ? strlen(text) : 0, PAY_ASCII);
}

PayString *pay_str_copy(const PayString *string)
{
    // Null in, null out. The copy is made by pay_str_assign, so a source without a buffer gives a
    // copy without one.
    if (!string)
        return nullptr;
    PayString *copy = pay_str_new();
    if (copy)
        pay_str_assign(string, copy);
    return copy;
}

bool pay_str_set(PayString *string, const void *bytes, size_t length, int encoding)
{
    // An unknown encoding returns before anything is touched, leaving the string as it was.
    if (!pay_str_encoding_valid(encoding))
        return true;
    const auto *source = static_cast<const unsigned char *>(bytes ? bytes : "");
    // A size of zero, or a resize that fails, leaves the string emptied. A buffer that is already
    // large enough is reused, never shrunk here.
    const size_t size = pay_converted_size(source, bytes ? length : 0, encoding, PAY_UTF8);
    if (size == 0 || (string->size < size && !pay_str_resize(string, size))) {
        pay_str_empty(string);
        return true;
    }
    // A failed conversion empties the string rather than leave partly converted text.
    if (!pay_convert(source, bytes ? length : 0, encoding,
            reinterpret_cast<unsigned char *>(string->data), string->size, PAY_UTF8))
        pay_str_empty(string);
    return true;
}

bool pay_str_set_utf8(PayString *string, const char *text)
{
    return pay_str_set(string, text, text ? strlen(text) : 0, PAY_UTF8);
}

bool pay_str_set_ascii(PayString *string, const char *text)
{
    return pay_str_set(string, text, text ? strlen(text) : 0, PAY_ASCII);
}

// Frees the buffer and leaves data null and size 0. A null string is ignored.
void pay_str_empty(PayString *string)
{
    if (string)
        replaceBuffer(string, nullptr, 0);
}

void pay_str_free(PayString *string)
{
    pay_str_empty(string);
    memory_free(string);
}

void *pay_str_encode(const PayString *string, int encoding)
{
    // A null string or one without a buffer gives none. The buffer is sized by convertedSize and
    // freed again when the conversion fails.
    if (!string || !string->data)
        return nullptr;
    const size_t size = convertedSize(string, encoding);
    if (size == 0)
        return nullptr;
    void *buffer = pay_checked_alloc(size);
    if (buffer && !convertInto(string, buffer, size, encoding)) {
        memory_free(buffer);
        return nullptr;
    }
    return buffer;
}

size_t pay_str_copy_to(const PayString *string, void *buffer, size_t *size, int encoding)
{
    if (pay_str_is_empty(string)) {
        // An empty string writes only a terminator, when the buffer has any room, and answers 0.
        if (*size > 0)
            static_cast<char *>(buffer)[0] = 0;
        return 0;
    }
    const size_t converted = convertedSize(string, encoding);
    if (converted == 0)
        return 0;
    // For a converted size of 6, *size must be at least 7; when it is 5, it becomes 7 and 0 is
    // returned.
    if (*size < converted + 1) {
        *size = converted + 1;
        return 0;
    }
    return convertInto(string, buffer, *size, encoding) ? converted : 0;
}

size_t pay_str_encode_into(const PayString *string, void *buffer, size_t size, int encoding)
{
    const size_t converted = convertedSize(string, encoding);
    // Unlike pay_str_copy_to, the exact converted size is enough here, and a buffer too small
    // answers 0 without reporting the size it needs.
    if (converted == 0 || converted > size)
        return 0;
    return convertInto(string, buffer, size, encoding) ? converted : 0;
}

int pay_str_length(const PayString *string)
{
    return int(lengthOf(string));
}

bool pay_str_is_empty(const PayString *string)
{
    return *pay_text_of(string) == 0;
}

char pay_str_at(const PayString *string, int index)
{
    // Any index outside 0 to length - 1 answers 0, the same byte as the terminator.
    return index >= 0 && size_t(index) < lengthOf(string) ? string->data[index] : 0;
}

char *pay_str_reserve(PayString *string, size_t minimum)
{
    // Grows only when size is below minimum, and then to minimum + 1 bytes, keeping the old text.
    // A failure answers nullptr and leaves the string as it was.
    if (string->size < minimum && !pay_str_resize(string, minimum + 1))
        return nullptr;
    return string->data;
}

bool pay_str_resize(PayString *string, size_t size)
{
    // A size of zero frees the buffer outright.
    if (size == 0) {
        pay_str_empty(string);
        return true;
    }
    auto *data = static_cast<char *>(pay_checked_alloc(size));
    if (!data)
        return false;
    // Copies the smaller of the old and new sizes. A shrink writes a terminator into the new last
    // byte, so "abcdef" in 7 bytes shrunk to 4 keeps "abc".
    const bool shrinking = size < string->size;
    if (string->data)
        memcpy(data, string->data, shrinking ? size : string->size);
    if (shrinking)
        data[size - 1] = 0;
    replaceBuffer(string, data, size);
    return true;
}

int pay_str_assign(const PayString *source, PayString *target)
{
    // Assigning a string to itself changes nothing and answers its length.
    if (source == target)
        return pay_str_length(target);
    // A null source, or one without a buffer, empties the target.
    if (!source || !source->data) {
        pay_str_empty(target);
        return 0;
    }
    const size_t length = lengthOf(source);
    // A failed reserve leaves the target as it was and answers 0.
    if (!pay_str_reserve(target, length + 1))
        return 0;
    memcpy(target->data, source->data, length + 1);
    return int(length);
}

int pay_str_append(PayString *string, const PayString *other)
{
    const size_t length = lengthOf(string);
    const size_t otherLength = lengthOf(other);
    // Appending nothing, like a failed reserve below, answers the current length without touching
    // the buffer.
    if (otherLength == 0)
        return int(length);
    if (!pay_str_reserve(string, length + otherLength + 1))
        return int(length);
    // Taken after the reserve: appending a string to itself reads the new buffer.
    memcpy(string->data + length, other->data, otherLength);
    string->data[length + otherLength] = 0;
    return int(length + otherLength);
}

int pay_str_compare(const PayString *string, const PayString *other)
{
    // Byte-wise order of the UTF-8 texts, as strcmp gives it.
    return strcmp(pay_text_of(string), pay_text_of(other));
}

void pay_str_join(PayString *string, const PayString *part, const char *separator)
{
    joinWith(string, part, separator, false);
}

void pay_str_prepend(PayString *string, const PayString *part, const char *separator)
{
    joinWith(string, part, separator, true);
}

PayString *pay_str_split_first(PayString *string, const char *separator)
{
    // Returns the text before the first separator and keeps what follows: "a=b=c" split at "="
    // returns "a" and leaves "b=c". Without a separator, or without a buffer, the whole text is
    // returned and the string is emptied.
    const char *text = pay_text_of(string);
    const char *found = string->data ? strstr(text, separator) : nullptr;
    if (!found)
        return wholeAndEmpty(string);
    PayString *before = pay_str_new_from(text, size_t(found - text), PAY_ASCII);
    keepTail(string, size_t(found - text) + strlen(separator));
    return before;
}

PayString *pay_str_split_first_of(PayString *string, const char *set)
{
    // strcspn finds the first byte from set, and strspn then skips the whole run: "a,,b" with ","
    // returns "a" and leaves "b". An empty string answers nullptr, and a text with no byte from
    // set returns whole and is emptied.
    if (pay_str_is_empty(string))
        return nullptr;
    const char *text = pay_text_of(string);
    const size_t at = strcspn(text, set);
    if (!text[at])
        return wholeAndEmpty(string);
    PayString *before = pay_str_new_from(text, at, PAY_ASCII);
    keepTail(string, at + strspn(text + at, set));
    return before;
}

PayString *pay_str_split_last(PayString *string, const char *separator)
{
    // Returns what follows the last separator found after index 0 and cuts the string there:
    // "/usr/lib" with "/" returns "lib" and leaves "/usr", while "/usr" has no such separator and
    // is returned whole, leaving the string empty.
    const char *text = pay_text_of(string);
    const char *found = lastOccurrenceAfterStart(text, separator);
    if (!found)
        return wholeAndEmpty(string);
    PayString *after = pay_str_new_utf8(found + strlen(separator));
    cutAt(string, size_t(found - text));
    return after;
}

PayString *pay_str_split_last_of(PayString *string, const char *set)
{
    const char *text = pay_text_of(string);
    size_t at = lengthOf(string);
    // Walks back to just after the last byte from set: for "a//b" with "/", at stops at 3 and "b"
    // is returned.
    while (at > 0 && !strchr(set, text[at - 1]))
        --at;
    if (at == 0)
        return lengthOf(string) == 1 ? nullptr : pay_str_copy(string);
    PayString *after = pay_str_new_utf8(text + at);
    // cut then steps back over the whole run of set bytes before the tail, so "a//b" keeps "a" and
    // "/b" keeps nothing.
    size_t cut = at - 1;
    while (cut > 0 && strchr(set, text[cut - 1]))
        --cut;
    cutAt(string, cut);
    return after;
}

bool pay_str_encoding_valid(int encoding)
{
    return pay_encoding_known(encoding);
}
