/*
 * Creates, resets and destroys the payload handle, answers count, size and custom-data queries
 * from its loaded records, and holds small helpers shared by reader and writer: field comparison,
 * flag bits in 32-bit fields and the default destination. pay_new makes every string and both name
 * tables. pay_reset drops records, directory, trailer, descriptor and custom data but keeps the
 * marker and the created items, so the handle can load again. pay_delete resets, forgets the
 * created items and frees the rest. Counts and sizes read the trailer and records with pay_get_i32
 * and give 0 when nothing matches.
 */
#include "archive_p.h"
#include "archiveformat.h"
#include "fileops.h"
#include "memmanage.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace {

// Bucket count for both the group and the file table.
constexpr int kBuckets = 17;

// Integer division rounds down, so 1,500 bytes in unit 1,024 gives 1; a unit below 1 counts as 1
// and returns the byte count as it is.
int sizeIn(int32_t bytes, int unit)
{
    return bytes / (unit < 1 ? 1 : unit);
}

} // namespace

unsigned char *pay_lookup(PayHashTable *table, const PayString *name)
{
    return static_cast<unsigned char *>(pay_hash_lookup(table, name));
}

// Copies exactly length bytes, zero bytes included, then terminates; memmove also copes with bytes
// that overlap the string's buffer, and a failed reservation leaves without copying.
void pay_set_raw(PayString *string, const char *bytes, size_t length)
{
    char *buffer = pay_str_reserve(string, length + 1);
    if (!buffer)
        return;
    memmove(buffer, bytes, length);
    buffer[length] = 0;
}

// Returns a new string for the caller to free; after normalising it strips trailing slashes but
// keeps a lone "/", so "/" stays "/" and "/tmp/x//" becomes "/tmp/x".
PayString *pay_destination_or_default(const PayString *destination)
{
    PayString *chosen
        = pay_str_is_empty(destination) ? pay_str_new_utf8("/tmp") : pay_str_copy(destination);
    pay_path_normalize(chosen);
    // "/tmp/x/" and "/tmp/x" name one destination.
    size_t length = size_t(pay_str_length(chosen));
    while (length > 1 && chosen->data[length - 1] == '/')
        chosen->data[--length] = 0;
    return chosen;
}

// Both fields may fill their width with no terminator, so each is measured up to width bytes; "ab"
// followed by zeros equals "ab" followed by zeros of any count.
bool pay_same_text(
    const unsigned char *record, int offset, const unsigned char *other, int otherOffset, int width)
{
    const size_t length = strnlen(reinterpret_cast<const char *>(record + offset), size_t(width));
    const size_t otherLength
        = strnlen(reinterpret_cast<const char *>(other + otherOffset), size_t(width));
    return length == otherLength && memcmp(record + offset, other + otherOffset, length) == 0;
}

int pay_no_archive(const char *reason)
{
    // Level 0 is below the error level, so the message is printed and kept, but the caller gets
    // PAY_NO_ARCHIVE rather than PAY_REPORTED.
    pay_error(0, "No payload archive: %s\n", reason);
    return PAY_NO_ARCHIVE;
}

bool pay_has_flag(const unsigned char *record, int offset, int flag)
{
    return (pay_get_i32(record, offset) & flag) != 0;
}

void pay_set_flag(unsigned char *record, int offset, int flag)
{
    // Read, OR and write back the 32-bit field, so the other flag bits keep their values.
    pay_put_i32(record, offset, pay_get_i32(record, offset) | flag);
}

void pay_clear_flag(unsigned char *record, int offset, int flag)
{
    pay_put_i32(record, offset, pay_get_i32(record, offset) & ~flag);
}

PayHandle *pay_new(const PayString *marker)
{
    auto *handle = static_cast<PayHandle *>(pay_checked_alloc(sizeof(PayHandle)));
    if (!handle)
        return nullptr;
    handle->stub_file = pay_str_new();
    handle->marker = pay_str_copy(marker);
    // A failed marker copy becomes an empty string, so later code can read the marker without a
    // null check.
    if (!handle->marker)
        handle->marker = pay_str_new();
    handle->default_destination = pay_str_new();
    for (PayString *&spare : handle->spare)
        spare = pay_str_new();
    handle->archive_file = pay_str_new();
    handle->archive_fd = -1;
    // Names are searched in the current directory until a search path is set.
    handle->search_path = pay_str_new_utf8(".");
    handle->groups = pay_hash_create(kBuckets);
    handle->files = pay_hash_create(kBuckets);
    return handle;
}

void pay_delete(PayHandle *handle)
{
    if (!handle)
        return;
    // Reset leaves the created items in place, so they are forgotten separately before the tables
    // and strings go.
    pay_reset(handle);
    pay_forget_created(handle);
    pay_hash_destroy(handle->groups);
    pay_hash_destroy(handle->files);
    for (PayString *string :
        { handle->stub_file, handle->marker, handle->default_destination, handle->spare[0],
            handle->spare[1], handle->spare[2], handle->archive_file, handle->search_path })
        pay_str_free(string);
    memory_free(handle);
}

void pay_reset(PayHandle *handle)
{
    // Every record lies in the directory or in a slab.
    pay_hash_clear(handle->groups);
    pay_hash_clear(handle->files);
    // The tables are cleared before slabs and directory are freed because their values point into
    // them.
    pay_free_slabs(handle);
    memory_free(handle->directory);
    handle->directory = nullptr;
    for (PayString *string : { handle->stub_file, handle->default_destination, handle->spare[0],
             handle->spare[1], handle->spare[2], handle->archive_file, handle->search_path })
        pay_str_empty(string);
    handle->loaded = false;
    // Closes the descriptor pay_open_descriptor kept, so a later load starts without one.
    if (handle->archive_fd >= 0)
        close(handle->archive_fd);
    handle->archive_fd = -1;
    memory_free(handle->trailer);
    handle->trailer = nullptr;
    pay_clear_custom_data(handle);
}

bool pay_is_loaded(const PayHandle *handle)
{
    return handle->loaded;
}

int pay_file_count(const PayHandle *handle)
{
    // The count comes from the trailer; before any trailer exists it is 0.
    return handle->trailer ? pay_get_i32(handle->trailer, PAY_TRAILER_FILE_COUNT) : 0;
}

int pay_group_file_count(PayHandle *handle, const PayString *group)
{
    // Without a trailer no table is consulted and the answer is 0.
    const unsigned char *record = handle->trailer ? pay_lookup(handle->groups, group) : nullptr;
    return record ? pay_get_i32(record, PAY_GROUP_FILE_COUNT) : 0;
}

int pay_group_size(PayHandle *handle, const PayString *name, int unit)
{
    if (!handle->loaded)
        return 0;
    // An empty name gives the archive total; otherwise a file name is tried before a group name,
    // so a file and a group with one name report the file.
    if (pay_str_is_empty(name))
        return sizeIn(pay_get_i32(handle->trailer, PAY_TRAILER_TOTAL_SIZE), unit);
    if (const unsigned char *entry = pay_lookup(handle->files, name))
        return sizeIn(pay_get_i32(entry, PAY_ENTRY_DATA_SIZE), unit);
    if (const unsigned char *group = pay_lookup(handle->groups, name))
        return sizeIn(pay_get_i32(group, PAY_GROUP_TOTAL_SIZE), unit);
    return 0;
}

void pay_custom_data(const PayHandle *handle, const unsigned char **data, int *length)
{
    *data = handle->custom_data;
    *length = handle->custom_length;
}

int pay_clear_custom_data(PayHandle *handle)
{
    memory_free(handle->custom_data);
    handle->custom_data = nullptr;
    handle->custom_length = 0;
    return 0;
}

int pay_set_custom_data(PayHandle *handle, unsigned char *data, int length)
{
    pay_clear_custom_data(handle);
    handle->custom_data = data;
    // A null pointer or a length of 0 or less stores length 0, though the pointer is still kept
    // and freed later; the stored length is returned.
    handle->custom_length = data && length > 0 ? length : 0;
    return handle->custom_length;
}
