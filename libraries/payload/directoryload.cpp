#include "archive_p.h"
#include "archiveformat.h"
#include "fileops.h"
#include "memmanage.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the trailer was found and how far the file data reach.
struct TrailerPlace
{
    long long position;
    bool atEnd;
};

int damaged(const char *what)
{
    pay_error(0, "Payload directory is damaged: %s\n", what);
    return PAY_NO_ARCHIVE;
}

bool readExactly(int fd, unsigned char *buffer, long long length, long long position)
{
    long long done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, buffer + done, size_t(length - done), off_t(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

long long fileSize(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 ? (long long)status.st_size : -1;
}

bool trailerAt(PayHandle *handle, int fd, long long position)
{
    return readExactly(fd, handle->trailer, PAY_TRAILER_SIZE, position)
        && pay_marker_matches(handle->trailer, handle->marker);
}

int locateTrailer(PayHandle *handle, int fd, TrailerPlace *place)
{
    const long long size = fileSize(fd);
    if (size >= PAY_TRAILER_SIZE && trailerAt(handle, fd, size - PAY_TRAILER_SIZE)) {
        *place = { size - PAY_TRAILER_SIZE, true };
        return PAY_OK;
    }
    const long long recorded = pay_offset_string_value();
    if (recorded > 0 && recorded <= size - PAY_TRAILER_SIZE && trailerAt(handle, fd, recorded)) {
        *place = { recorded, false };
        return PAY_OK;
    }
    return pay_no_archive("no trailer found");
}

int ensureTrailerBuffer(PayHandle *handle)
{
    if (!handle->trailer)
        handle->trailer = static_cast<unsigned char *>(pay_checked_alloc(PAY_TRAILER_SIZE));
    return handle->trailer ? PAY_OK : pay_error(PAY_ERROR_LEVEL, "Out of memory\n");
}

// The directory's bytes, and where the file data end.
struct Directory
{
    unsigned char *bytes;
    long long size;
    long long dataEnd;
};

int readDirectoryBytes(PayHandle *handle, int fd, Directory *directory)
{
    TrailerPlace place {};
    const int found = locateTrailer(handle, fd, &place);
    if (found != PAY_OK)
        return found;
    const long long size = pay_get_i32(handle->trailer, PAY_TRAILER_DIRECTORY_SIZE);
    if (size < 0 || size > place.position)
        return damaged("directory size");
    auto *bytes = static_cast<unsigned char *>(pay_checked_alloc(size_t(size)));
    if (!bytes)
        return pay_error(PAY_ERROR_LEVEL, "Out of memory\n");
    if (!readExactly(fd, bytes, size, place.position - size)) {
        memory_free(bytes);
        return pay_error(PAY_ERROR_LEVEL, "Could not read directory");
    }
    *directory = { bytes, size, place.position - size };
    return PAY_OK;
}

bool recordFits(const Directory &directory, long long offset, int recordSize)
{
    return offset >= 0 && offset + recordSize <= directory.size;
}

unsigned char *copyRecord(const Directory &directory, long long offset, int recordSize)
{
    auto *copy = static_cast<unsigned char *>(pay_checked_alloc(size_t(recordSize)));
    if (copy)
        memcpy(copy, directory.bytes + offset, size_t(recordSize));
    return copy;
}

// A later record of the same name takes the earlier one's place.
bool enter(PayHashTable *table, unsigned char *record)
{
    PayString *name = pay_get_text(record, PAY_GROUP_NAME, PAY_NAME_WIDTH);
    unsigned char *replaced = pay_lookup(table, name);
    const bool entered = pay_hash_insert(table, name, record) != nullptr;
    pay_str_free(name);
    memory_free(entered ? replaced : record);
    return entered;
}

bool entryDataFits(const unsigned char *entry, const Directory &directory)
{
    const long long offset = pay_get_i32(entry, PAY_ENTRY_DATA_OFFSET);
    const long long size = pay_get_i32(entry, PAY_ENTRY_DATA_SIZE);
    return offset >= 0 && size >= 0 && offset + size <= directory.dataEnd;
}

// Counts the entries read so far over all groups: a walk that revisits
// records cannot run longer than the directory holds entries.
int walkFiles(PayHandle *handle, const Directory &directory, long long groupOffset,
    const unsigned char *group, long long *entriesWalked)
{
    const int count = pay_get_i32(group, PAY_GROUP_FILE_COUNT);
    if (count < 0)
        return damaged("group file count");
    long long offset = groupOffset + pay_get_i32(group, PAY_GROUP_FIRST_FILE);
    for (int i = 0; i < count; ++i) {
        if (++*entriesWalked > directory.size / PAY_ENTRY_SIZE)
            return damaged("file count");
        if (!recordFits(directory, offset, PAY_ENTRY_SIZE))
            return damaged("file entry offset");
        unsigned char *entry = copyRecord(directory, offset, PAY_ENTRY_SIZE);
        if (!entry)
            return pay_error(PAY_ERROR_LEVEL, "Out of memory\n");
        if (!entryDataFits(entry, directory)) {
            memory_free(entry);
            return damaged("file data range");
        }
        pay_clear_flag(entry, PAY_ENTRY_FLAGS, PAY_FLAG_CREATED);
        const int next = pay_get_i32(entry, PAY_ENTRY_NEXT);
        if (!enter(handle->files, entry))
            return pay_error(PAY_ERROR_LEVEL, "Out of memory\n");
        offset = next ? offset + next : 0;
    }
    return PAY_OK;
}

int walkGroups(PayHandle *handle, const Directory &directory)
{
    const int count = pay_get_i32(handle->trailer, PAY_TRAILER_GROUP_COUNT);
    if (count < 0 || count > directory.size / PAY_GROUP_SIZE)
        return damaged("group count");
    const int first = pay_get_i32(handle->trailer, PAY_TRAILER_GROUP_OFFSET);
    long long offset = first ? directory.size + first : 0;
    long long entriesWalked = 0;
    for (int i = 0; i < count; ++i) {
        if (!recordFits(directory, offset, PAY_GROUP_SIZE))
            return damaged("group record offset");
        unsigned char *group = copyRecord(directory, offset, PAY_GROUP_SIZE);
        if (!group)
            return pay_error(PAY_ERROR_LEVEL, "Out of memory\n");
        pay_clear_flag(group, PAY_GROUP_FLAGS, PAY_FLAG_CREATED);
        const int next = pay_get_i32(group, PAY_GROUP_NEXT);
        const int walked = walkFiles(handle, directory, offset, group, &entriesWalked);
        if (!enter(handle->groups, group))
            return pay_error(PAY_ERROR_LEVEL, "Out of memory\n");
        if (walked != PAY_OK)
            return walked;
        offset = next ? offset + next : 0;
    }
    return PAY_OK;
}

int takeCustomData(PayHandle *handle, const Directory &directory)
{
    const long long length = pay_get_i32(handle->trailer, PAY_TRAILER_CUSTOM_LENGTH);
    if (length < 0 || length > directory.size)
        return damaged("custom data length");
    if (length == 0)
        return PAY_OK;
    auto *data = static_cast<unsigned char *>(pay_checked_alloc(size_t(length)));
    if (!data)
        return pay_error(PAY_ERROR_LEVEL, "Out of memory\n");
    memcpy(data, directory.bytes + directory.size - length, size_t(length));
    pay_set_custom_data(handle, data, int(length));
    return PAY_OK;
}

int loadInto(PayHandle *handle, int fd)
{
    Directory directory {};
    int code = readDirectoryBytes(handle, fd, &directory);
    if (code == PAY_OK)
        code = takeCustomData(handle, directory);
    if (code == PAY_OK)
        code = walkGroups(handle, directory);
    memory_free(directory.bytes);
    return code;
}

} // namespace

int pay_open_file(PayHandle *handle, const PayString *file_name)
{
    PayString *name = pay_str_copy(file_name);
    FILE *file = pay_open_stream(name, "re");
    if (!file) {
        pay_str_free(name);
        return pay_error(PAY_ERROR_LEVEL, "Could not open payload file");
    }
    const int code = pay_read_directory(handle, file);
    pay_str_assign(name, handle->archive_file);
    pay_str_free(name);
    fclose(file);
    return code;
}

int pay_read_directory(PayHandle *handle, FILE *file)
{
    pay_reset(handle);
    if (!file)
        return pay_no_archive("no file");
    int code = ensureTrailerBuffer(handle);
    if (code == PAY_OK)
        code = loadInto(handle, fileno(file));
    if (code != PAY_OK) {
        // The buffer stays, but nothing of a rejected trailer is answered.
        unsigned char *trailer = handle->trailer;
        handle->trailer = nullptr;
        pay_reset(handle);
        handle->trailer = trailer;
        if (trailer)
            memset(trailer, 0, PAY_TRAILER_SIZE);
        return code;
    }
    pay_str_empty(handle->stub_file);
    handle->loaded = true;
    return PAY_OK;
}

int pay_find_trailer(PayHandle *handle, FILE *file, long long *position)
{
    if (!file)
        return pay_no_archive("no file");
    const int code = ensureTrailerBuffer(handle);
    if (code != PAY_OK)
        return code;
    TrailerPlace place {};
    const int found = locateTrailer(handle, fileno(file), &place);
    if (found == PAY_OK)
        *position = place.atEnd ? -1 : place.position;
    return found;
}

int pay_load_directory(PayHandle *handle, FILE *file, unsigned char **buffer)
{
    if (!file)
        return pay_no_archive("no file");
    int code = ensureTrailerBuffer(handle);
    Directory directory {};
    if (code == PAY_OK)
        code = readDirectoryBytes(handle, fileno(file), &directory);
    *buffer = directory.bytes;
    return code;
}
