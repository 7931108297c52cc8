#ifndef PAYARCHIVE_H
#define PAYARCHIVE_H

#include "hashtable.h"
#include "payerror.h"
#include "str.h"

#include <stdio.h>
#include <sys/types.h>
#include <time.h>

// Reading a payload archive: its directory in two name tables, size and
// count queries, the custom data, unpacking into a directory and removing
// again exactly what an unpack created. Archives are untrusted input: a
// record that does not fit the file rejects the whole directory.

// One file or directory an unpack created, as it found it right after.
// Its texts lie in the handle's created text, which items share: those of
// one unpack share the destination and, in turn, the group.
struct PayCreatedItem
{
    int destination; // offsets into the created text
    int group;
    int file; // the entry it was made for; -1 for a group's own directories
    int relative; // its path below the destination
    dev_t device;
    ino_t inode;
    uid_t owner;
    // A file's change time once written: a file made later at the same
    // path, even with the same inode number, has another one. Directories
    // change with every entry made in them and have none.
    struct timespec changed;
    bool directory;
};

struct PayHandle
{
    PayString *stub_file;
    PayString *marker;
    PayString *default_destination;
    PayString *spare[3];
    PayString *archive_file;
    int archive_fd; // kept by pay_open_descriptor; -1 when none
    PayString *search_path;
    unsigned char *trailer; // 76 bytes once used
    PayHashTable *groups; // name -> the group record
    PayHashTable *files; // name -> the file entry
    // The loaded directory, where loaded records lie unless they overlap.
    unsigned char *directory;
    struct PaySlab *slabs; // where the writer's records and overlapping loaded ones lie
    bool loaded;
    unsigned char *custom_data;
    int custom_length;
    // What unpacks created, in creation order; kept across directory loads.
    PayCreatedItem *created;
    int created_count;
    int created_capacity;
    char *created_text;
    int created_text_length;
    int created_text_capacity;
    PayString *created_path; // room for an item's whole path
};

PayHandle *pay_new(const PayString *marker);
void pay_delete(PayHandle *handle);
void pay_reset(PayHandle *handle);

int pay_open_file(PayHandle *handle, const PayString *file_name);
// Reads the directory through the descriptor; once it is loaded the handle
// keeps a copy of the descriptor and later unpacks read the data through
// it, whatever the file's name leads to by then.
int pay_open_descriptor(PayHandle *handle, int fd);
int pay_read_directory(PayHandle *handle, FILE *file);
// *position is -1 when the trailer ends the file, else its absolute position.
int pay_find_trailer(PayHandle *handle, FILE *file, long long *position);
// Reads the directory bytes into a new buffer (free it with memory_free).
int pay_load_directory(PayHandle *handle, FILE *file, unsigned char **buffer);

bool pay_is_loaded(const PayHandle *handle);
int pay_file_count(const PayHandle *handle);
int pay_group_file_count(PayHandle *handle, const PayString *group);
int pay_group_size(PayHandle *handle, const PayString *name, int unit);

void pay_custom_data(const PayHandle *handle, const unsigned char **data, int *length);
int pay_clear_custom_data(PayHandle *handle);
// Takes ownership of data, which must come from pay_checked_alloc.
int pay_set_custom_data(PayHandle *handle, unsigned char *data, int length);
int pay_write_custom_data(PayHandle *handle, FILE *file);
int pay_write_custom_data_file(PayHandle *handle, const PayString *file_name);

// An empty destination means "/tmp"; an empty name means every file.
int pay_unpack(PayHandle *handle, const PayString *name, const PayString *destination);
int pay_extract(
    PayHandle *handle, const PayString *name, const PayString *destination, FILE *archive);
// The same into the directory open at directory_fd, which destination
// names in messages and in what is recorded for removal. Whatever the
// destination's path leads to by then, files go below the directory, and
// nothing below it is reached through a symbolic link.
int pay_unpack_at(
    PayHandle *handle, const PayString *name, const PayString *destination, int directory_fd);
int pay_unpack_group(PayHandle *handle, const PayString *group, const PayString *destination);
int pay_extract_group(
    PayHandle *handle, const PayString *group, const PayString *destination, FILE *archive);
int pay_unpack_file(PayHandle *handle, const PayString *file, const PayString *destination);
int pay_extract_named_file(
    PayHandle *handle, const PayString *file, const PayString *destination, FILE *archive);
int pay_extract_files(
    PayHandle *handle, unsigned char *group, const PayString *destination, FILE *archive);
int pay_extract_file(
    PayHandle *handle, unsigned char *entry, const PayString *destination, FILE *archive);

// Paths below a destination; with create set the directories are made.
int pay_group_directory(PayHandle *handle, unsigned char *group, PayString *path, bool create);
int pay_group_path(PayHandle *handle, const PayString *destination, unsigned char *group,
    PayString *path, bool create);
int pay_file_path(PayHandle *handle, const PayString *destination, unsigned char *entry,
    PayString *path, bool create);
// Where each file will unpack: visit gets every file's name, its group and
// its path below the destination as an unpack normalises it, in the order
// of the file table, and may be none. The walk stops at the first answer
// other than PAY_OK and returns it. A group or file that an unpack would
// not place exactly is reported and ends the walk: PAY_REPORTED.
typedef int (*PayFilePlaceVisit)(
    const PayString *name, const PayString *group, const PayString *path, void *context);
int pay_visit_file_places(PayHandle *handle, PayFilePlaceVisit visit, void *context);
// Whether a file of the payload unpacks to the path given relative to the
// destination. It only answers: nothing is reported, and a place that
// cannot be told leaves the other files' answers as they are.
bool pay_holds_file(PayHandle *handle, const PayString *relative);

// Removal touches only what an unpack into that destination created and
// what is still the same file or directory.
int pay_remove(PayHandle *handle, const PayString *name, const PayString *destination);
// The same through the directory open at directory_fd that an unpack went
// into; no symbolic link is followed.
int pay_remove_at(
    PayHandle *handle, const PayString *name, const PayString *destination, int directory_fd);
int pay_remove_groups(PayHandle *handle, const PayString *name, const PayString *destination);
int pay_remove_group(PayHandle *handle, unsigned char *group, const PayString *destination);
int pay_remove_file(PayHandle *handle, unsigned char *entry, const PayString *destination);

typedef void (*PayBlockCallback)(unsigned char *block, size_t length, void *context);
// Copies length bytes (0: up to the end of the input); returns the bytes
// copied, 0 after a reported error.
long long pay_copy_blocks(
    FILE *input, FILE *output, long long length, PayBlockCallback callback, void *context);
long long pay_copy(FILE *input, FILE *output, long long length);

#endif
