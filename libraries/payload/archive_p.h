#ifndef ARCHIVE_P_H
#define ARCHIVE_P_H

#include "fileio_p.h"
#include "payarchive.h"

#include <sys/stat.h>

// Shared inside the reader.

unsigned char *pay_lookup(PayHashTable *table, const PayString *name);
// Visits the records of a table in its order with their index while the
// answers are PAY_OK, and answers the last.
template <typename Visit>
int pay_for_each_record(PayHashTable *table, Visit visit, bool quiet = false)
{
    PayHashIterator *at = pay_hash_begin(table);
    int code = at ? PAY_OK : pay_out_of_memory_unless(quiet);
    for (int index = 0; code == PAY_OK && !pay_hash_at_end(at); pay_hash_next(at), ++index)
        code = visit(static_cast<unsigned char *>(pay_hash_value(at)), index);
    pay_hash_iterator_free(at);
    return code;
}
// The writer's records, and the loaded ones that cannot stay in the
// directory, lie many to a block, freed together at reset: one large block
// touches its memory at once, a block per record a page at a time. The
// copy is none when memory ran out.
unsigned char *pay_slab_copy(PayHandle *handle, const unsigned char *record, int size);
void pay_free_slabs(PayHandle *handle);
// Makes the string hold exactly these bytes, unconverted.
void pay_set_raw(PayString *string, const char *bytes, size_t length);
// The destination an empty one stands for.
PayString *pay_destination_or_default(const PayString *destination);
// Reports why a file holds no usable archive; answers 1004.
int pay_no_archive(const char *reason);
bool pay_has_flag(const unsigned char *record, int offset, int flag);
void pay_set_flag(unsigned char *record, int offset, int flag);
void pay_clear_flag(unsigned char *record, int offset, int flag);
// Compares two text fields of the given width by their raw bytes.
bool pay_same_text(const unsigned char *record, int offset, const unsigned char *other,
    int otherOffset, int width);

// pay_find_in_path with another test of the candidates than existence,
// and a second list (or none) searched after the first, as though joined
// to it by ":".
int pay_find_in_path_using(const PayString *name, const PayString *directories,
    const PayString *more, PayString *found, bool (*accept)(PayString *candidate, void *context),
    void *context);

// The record list of what unpacks created. An item is named by its
// unpack's destination, its group, its entry (none for directories) and
// its path below the destination.
struct PayCreatedNames
{
    const PayString *destination;
    const PayString *group;
    const PayString *file;
    const PayString *relative;
};
bool pay_record_created(
    PayHandle *handle, const PayCreatedNames &names, const struct stat &status, bool directory);
// Room for as many more items, so that a large unpack grows the list once.
bool pay_reserve_created(PayHandle *handle, int more);
// A recorded file written again keeps its record with its new change time.
void pay_refresh_created(
    PayHandle *handle, const PayCreatedNames &names, const struct stat &status);
void pay_forget_created(PayHandle *handle);
// Removes the recorded items of that destination whose group or entry name
// matches (none: all), files first, then directories newest first. With a
// directory descriptor (else -1) the destination is that directory, and
// items are reached from it without following a link.
void pay_remove_created(PayHandle *handle, const PayString *destination, const PayString *group,
    const PayString *file, int directoryFd);

#endif
