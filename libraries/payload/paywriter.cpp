/*
 * Builds a payload directory in memory for writing: each group and file entry is filled as a
 * fixed-size record on the stack, then copied into a slab and entered in the handle's name table.
 * A file with no group goes to "default", which is created on first use. It also sets destinations
 * and the search path, finds a name along ":"-separated directory lists, and prepares the trailer
 * with the handle's marker. A text too long for its field is reported and its record is not added.
 */
#include "paywriter.h"

#include "archive_p.h"
#include "archiveformat.h"
#include "fileio_p.h"
#include "fileops.h"
#include "memmanage.h"

#include <cstring>
#include <initializer_list>

namespace {

// A text field takes its text only with room for the converted size and
// one byte more; a text that does not fit is refused rather than stored
// as an empty field.
bool storeText(unsigned char *record, int offset, int width, const PayString *text)
{
    size_t room = size_t(width);
    // Room starts at the field width and the copy counts as stored only when pay_str_copy_to
    // returns a positive count; an empty text leaves the zeroed field.
    return pay_str_is_empty(text) || pay_str_copy_to(text, record + offset, &room, PAY_UTF8) > 0;
}

int refuseText(const PayString *text)
{
    // Reporting at the error level makes this return PAY_REPORTED.
    return pay_error(PAY_ERROR_LEVEL, "Name or path too long for the archive: %s\n", text->data);
}

void startRecord(unsigned char *record, int size)
{
    // Zeroing first gives every field not set later, text or number, the value zero.
    memset(record, 0, size_t(size));
    pay_put_i32(record, PAY_RECORD_SIZE, size);
    pay_put_u16(record, PAY_RECORD_VERSION, 1);
}

struct Field
{
    // Where one text field lies in the record, its width and the text to store there.
    int offset;
    int width;
    const PayString *text;
};

// Fills the text fields of a new record; reports the first that does not fit.
int fillTexts(unsigned char *record, std::initializer_list<Field> fields)
{
    // Stops at the first refused field; fields written before it stay only in the stack record,
    // which the caller then drops.
    for (const Field &field : fields) {
        if (!storeText(record, field.offset, field.width, field.text))
            return refuseText(field.text);
    }
    return PAY_OK;
}

int enter(PayHandle *handle, PayHashTable *table, const PayString *name,
    const unsigned char *record, int size)
{
    // A copy that the table then refuses stays in its slab until reset.
    unsigned char *copy = pay_slab_copy(handle, record, size);
    // A failed copy and a refused insert both return pay_out_of_memory's result.
    return copy && pay_hash_insert(table, name, copy) ? PAY_OK : pay_out_of_memory();
}

// The next directory of a ":"-separated list, bytes unchanged; runs of
// separators count as one. False at the end of the list.
bool nextDirectory(const char **list, PayString *directory)
{
    // With "::/a::b" the first call skips "::", yields "/a" and leaves the list at "::b"; the
    // second yields "b"; the third finds the end and returns false.
    const char *at = *list + strspn(*list, ":");
    if (!*at)
        return false;
    const size_t length = strcspn(at, ":");
    pay_set_raw(directory, at, length);
    *list = at + length;
    return true;
}

} // namespace

void pay_set_stub_file(PayHandle *handle, const PayString *name)
{
    pay_str_assign(name, handle->stub_file);
}

void pay_set_search_path(PayHandle *handle, const PayString *directories)
{
    pay_str_assign(directories, handle->search_path);
}

void pay_set_destination(PayHandle *handle, const PayString *group, const PayString *destination)
{
    // An empty group name sets the destination for the whole handle.
    if (pay_str_is_empty(group)) {
        pay_str_assign(destination, handle->default_destination);
        return;
    }
    unsigned char *record = pay_lookup(handle->groups, group);
    // A group that is not in the table is ignored without a report.
    if (!record)
        return;
    // One byte stays zero so that the field is always terminated.
    unsigned char *field = record + PAY_GROUP_DESTINATION;
    memset(field, 0, PAY_PATH_WIDTH);
    const size_t length = size_t(pay_str_length(destination));
    if (length > 0)
        memcpy(field, destination->data, length < PAY_PATH_WIDTH ? length : PAY_PATH_WIDTH - 1);
}

int pay_add_group(PayHandle *handle, const PayString *name, const PayString *directory,
    const PayString *parent, int mode, int flags)
{
    if (pay_str_is_empty(name))
        return pay_error(PAY_ERROR_LEVEL, "Payload group has no name\n");
    // A duplicate name returns PAY_EXISTS without a report and leaves the existing record as it
    // is.
    if (pay_hash_contains(handle->groups, name))
        return PAY_EXISTS;
    unsigned char record[PAY_GROUP_SIZE];
    startRecord(record, PAY_GROUP_SIZE);
    const int code = fillTexts(record,
        { { PAY_GROUP_NAME, PAY_NAME_WIDTH, name },
            { PAY_GROUP_DIRECTORY, PAY_PATH_WIDTH, directory },
            { PAY_GROUP_PARENT, PAY_NAME_WIDTH, parent } });
    if (code != PAY_OK)
        return code;
    // A mode of 0 takes the default directory mode.
    pay_put_i32(record, PAY_GROUP_DIRECTORY_MODE, mode ? mode : PAY_DEFAULT_DIRECTORY_MODE);
    pay_put_i32(record, PAY_GROUP_FLAGS, flags);
    return enter(handle, handle->groups, name, record, PAY_GROUP_SIZE);
}

int pay_add_file(PayHandle *handle, const PayString *name, const PayString *path,
    const PayString *group, int flags)
{
    if (pay_str_is_empty(name))
        return pay_error(PAY_ERROR_LEVEL, "Payload file has no name\n");
    // The "default" name is a new string, freed once the group is checked or added.
    PayString *defaultGroup = pay_str_is_empty(group) ? pay_str_new_utf8("default") : nullptr;
    const PayString *groupName = defaultGroup ? defaultGroup : group;
    const PayString *relative = pay_str_is_empty(path) ? name : path;
    unsigned char entry[PAY_ENTRY_SIZE];
    startRecord(entry, PAY_ENTRY_SIZE);
    int code = fillTexts(entry,
        { { PAY_ENTRY_NAME, PAY_NAME_WIDTH, name }, { PAY_ENTRY_GROUP, PAY_NAME_WIDTH, groupName },
            { PAY_ENTRY_PATH, PAY_PATH_WIDTH, relative } });
    // The group is added before the file name is checked, so on PAY_EXISTS a group made here
    // stays; it gets no directory, no parent and the default mode.
    if (code == PAY_OK && !pay_hash_contains(handle->groups, groupName))
        code = pay_add_group(handle, groupName, nullptr, nullptr, 0, 0);
    pay_str_free(defaultGroup);
    if (code == PAY_OK && pay_hash_contains(handle->files, name))
        code = PAY_EXISTS;
    if (code != PAY_OK)
        return code;
    pay_put_i32(entry, PAY_ENTRY_FLAGS, flags);
    return enter(handle, handle->files, name, entry, PAY_ENTRY_SIZE);
}

int pay_find_in_path_using(const PayString *name, const PayString *directories,
    const PayString *more, PayString *found, bool (*accept)(PayString *candidate, void *context),
    void *context)
{
    // Joined to a directory, an absolute name would name another file.
    if ((pay_str_is_empty(directories) && pay_str_is_empty(more)) || pay_str_at(name, 0) == '/') {
        // With no directories at all, or an absolute name, the name itself is the only candidate.
        pay_str_assign(name, found);
        return accept(found, context) ? PAY_OK : PAY_NOT_FOUND;
    }
    // All of directories is tried before more; found holds each candidate, which is why it is
    // emptied when none is accepted.
    for (const PayString *directoryList : { directories, more }) {
        const char *list = directoryList && directoryList->data ? directoryList->data : "";
        while (nextDirectory(&list, found)) {
            // For the list "bin:/usr/bin" the name is joined to "bin" first, then to "/usr/bin".
            pay_path_join(found, name);
            if (accept(found, context))
                return PAY_OK;
        }
    }
    pay_str_empty(found);
    return PAY_NOT_FOUND;
}

int pay_find_in_path(const PayString *name, const PayString *directories, PayString *found)
{
    // A candidate is accepted when its path exists.
    return pay_find_in_path_using(
        name, directories, nullptr, found,
        [](PayString *candidate, void *) { return pay_exists(candidate); }, nullptr);
}

unsigned char *pay_trailer_marker(PayHandle *handle)
{
    // An empty marker gives null without allocating a trailer.
    if (pay_str_is_empty(handle->marker))
        return nullptr;
    if (!handle->trailer)
        handle->trailer = static_cast<unsigned char *>(pay_checked_alloc(PAY_TRAILER_SIZE));
    if (!handle->trailer)
        return nullptr;
    size_t room = PAY_MARKER_WIDTH;
    // The marker is written as ASCII within the marker width into the trailer, which is allocated
    // on first use and reused after.
    pay_str_copy_to(handle->marker, handle->trailer + PAY_TRAILER_MARKER, &room, PAY_ASCII);
    return handle->trailer;
}

void pay_assign_utf8(PayString **string, const char *text)
{
    // The string is created on demand; if that fails the pointer stays null and nothing is set.
    if (!*string)
        *string = pay_str_new();
    if (*string)
        pay_str_set_utf8(*string, text);
}

void pay_assign_ascii(PayString **string, const char *text)
{
    // As pay_assign_utf8, but the text is stored as ASCII.
    if (!*string)
        *string = pay_str_new();
    if (*string)
        pay_str_set_ascii(*string, text);
}
