#include "archive_p.h"
#include "archiveformat.h"
#include "fileio_p.h"
#include "fileops.h"
#include "memmanage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the trailer was found, and whether it ends the file rather than
// lying where the program records it.
struct TrailerPlace
{
    long long position;
    bool atEnd;
};

int damaged(const char *what)
{
    pay_error(0, "Payload directory is damaged: %s\n", what);
    return PAY_DAMAGED;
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
    // A program that an archive was packed onto records where its trailer
    // lies: missing there, it was cut off or overwritten.
    if (recorded > 0) {
        pay_error(0, "Payload trailer is missing where the program records it: %lld\n", recorded);
        return PAY_DAMAGED;
    }
    return pay_no_archive("no trailer found");
}

int ensureTrailerBuffer(PayHandle *handle)
{
    if (!handle->trailer)
        handle->trailer = static_cast<unsigned char *>(pay_checked_alloc(PAY_TRAILER_SIZE));
    return handle->trailer ? PAY_OK : pay_out_of_memory();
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
        return pay_out_of_memory();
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

enum RecordKind { EntryRecord, GroupRecord };

// Records are used where they stand in the directory, which the handle
// keeps. The bit maps count in units of 8 bytes, where the writer lays
// records; one that does not start on a unit or overlaps a record used so
// before (a damaged or hostile directory) is copied into the handle's
// slabs, so that no two records share bytes. One met again at the same
// place is the same record.
constexpr int kUnit = 8;

struct Walk
{
    PayHandle *handle;
    Directory directory;
    uint64_t *used; // a bit per unit
    uint64_t *starts[2]; // per kind: where a record used in place starts
    PayString *name;
    long long entriesWalked;
};

// Visits the bits of units [from, to) a word at a time; false when visit does.
template <typename Visit> bool eachWord(uint64_t *bits, long long from, long long to, Visit visit)
{
    for (long long at = from; at < to;) {
        const int first = int(at & 63);
        const int span = int(std::min<long long>(64 - first, to - at));
        const uint64_t mask = (span == 64 ? ~uint64_t(0) : (uint64_t(1) << span) - 1) << first;
        if (!visit(bits[at >> 6], mask))
            return false;
        at += span;
    }
    return true;
}

bool placeInPlace(Walk *walk, long long offset, int size, RecordKind kind)
{
    if (offset % kUnit != 0)
        return false;
    const long long unit = offset / kUnit;
    uint64_t &start = walk->starts[kind][unit >> 6];
    const uint64_t startBit = uint64_t(1) << (unit & 63);
    if (start & startBit)
        return true;
    const long long end = (offset + size + kUnit - 1) / kUnit;
    const auto isFree = [](uint64_t &word, uint64_t mask) { return (word & mask) == 0; };
    if (!eachWord(walk->used, unit, end, isFree))
        return false;
    eachWord(walk->used, unit, end, [](uint64_t &word, uint64_t mask) {
        word |= mask;
        return true;
    });
    start |= startBit;
    return true;
}

// A copy that is replaced or refused later stays in its slab until reset;
// the walk's bounds keep all copies within twice the directory's size.
unsigned char *recordAt(Walk *walk, long long offset, int size, RecordKind kind)
{
    unsigned char *inPlace = walk->directory.bytes + offset;
    return placeInPlace(walk, offset, size, kind) ? inPlace
                                                  : pay_slab_copy(walk->handle, inPlace, size);
}

// A later record of the same name takes the earlier one's place.
bool enter(Walk *walk, PayHashTable *table, unsigned char *record)
{
    pay_take_text(walk->name, record, PAY_GROUP_NAME, PAY_NAME_WIDTH);
    return pay_hash_insert(table, walk->name, record) != nullptr;
}

bool entryDataFits(const unsigned char *entry, const Directory &directory)
{
    const long long offset = pay_get_i32(entry, PAY_ENTRY_DATA_OFFSET);
    const long long size = pay_get_i32(entry, PAY_ENTRY_DATA_SIZE);
    return offset >= 0 && size >= 0 && offset + size <= directory.dataEnd;
}

// Counts the entries read so far over all groups: a walk that revisits
// records cannot run longer than the directory holds entries.
int walkFiles(Walk *walk, long long groupOffset, const unsigned char *group)
{
    const Directory &directory = walk->directory;
    const int count = pay_get_i32(group, PAY_GROUP_FILE_COUNT);
    if (count < 0)
        return damaged("group file count");
    long long offset = groupOffset + pay_get_i32(group, PAY_GROUP_FIRST_FILE);
    for (int i = 0; i < count; ++i) {
        if (++walk->entriesWalked > directory.size / PAY_ENTRY_SIZE)
            return damaged("file count");
        if (!recordFits(directory, offset, PAY_ENTRY_SIZE))
            return damaged("file entry offset");
        if (!entryDataFits(directory.bytes + offset, directory))
            return damaged("file data range");
        unsigned char *entry = recordAt(walk, offset, PAY_ENTRY_SIZE, EntryRecord);
        if (!entry)
            return pay_out_of_memory();
        pay_clear_flag(entry, PAY_ENTRY_FLAGS, PAY_FLAG_CREATED);
        const int next = pay_get_i32(entry, PAY_ENTRY_NEXT);
        if (!enter(walk, walk->handle->files, entry))
            return pay_out_of_memory();
        offset = next ? offset + next : 0;
    }
    return PAY_OK;
}

int walkGroups(Walk *walk)
{
    const Directory &directory = walk->directory;
    const int count = pay_get_i32(walk->handle->trailer, PAY_TRAILER_GROUP_COUNT);
    if (count < 0 || count > directory.size / PAY_GROUP_SIZE)
        return damaged("group count");
    const int first = pay_get_i32(walk->handle->trailer, PAY_TRAILER_GROUP_OFFSET);
    long long offset = first ? directory.size + first : 0;
    for (int i = 0; i < count; ++i) {
        if (!recordFits(directory, offset, PAY_GROUP_SIZE))
            return damaged("group record offset");
        unsigned char *group = recordAt(walk, offset, PAY_GROUP_SIZE, GroupRecord);
        if (!group)
            return pay_out_of_memory();
        pay_clear_flag(group, PAY_GROUP_FLAGS, PAY_FLAG_CREATED);
        const int next = pay_get_i32(group, PAY_GROUP_NEXT);
        const int walked = walkFiles(walk, offset, group);
        if (!enter(walk, walk->handle->groups, group))
            return pay_out_of_memory();
        if (walked != PAY_OK)
            return walked;
        offset = next ? offset + next : 0;
    }
    return PAY_OK;
}

// The directory becomes the handle's before the walk, so that a failed
// walk's reset frees it with the copied records.
int walkRecords(PayHandle *handle, const Directory &directory)
{
    handle->directory = directory.bytes;
    const size_t words = size_t(directory.size / kUnit + 64) / 64;
    Walk walk { handle, directory, nullptr, {}, pay_str_new(), 0 };
    walk.used = static_cast<uint64_t *>(pay_checked_alloc(words * sizeof(uint64_t)));
    for (uint64_t *&starts : walk.starts)
        starts = static_cast<uint64_t *>(pay_checked_alloc(words * sizeof(uint64_t)));
    const bool ready = walk.name && walk.used && walk.starts[0] && walk.starts[1];
    const int code = ready ? walkGroups(&walk) : pay_out_of_memory();
    for (uint64_t *bits : { walk.used, walk.starts[0], walk.starts[1] })
        memory_free(bits);
    pay_str_free(walk.name);
    return code;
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
        return pay_out_of_memory();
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
        return walkRecords(handle, directory);
    memory_free(directory.bytes);
    return code;
}

int readThrough(PayHandle *handle, int fd)
{
    pay_reset(handle);
    int code = ensureTrailerBuffer(handle);
    if (code == PAY_OK)
        code = loadInto(handle, fd);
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
    if (file)
        return readThrough(handle, fileno(file));
    pay_reset(handle);
    return pay_no_archive("no file");
}

int pay_open_descriptor(PayHandle *handle, int fd)
{
    const int kept = fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) {
        pay_reset(handle);
        return pay_error(PAY_ERROR_LEVEL, "Could not open payload file");
    }
    const int code = readThrough(handle, kept);
    if (code == PAY_OK)
        handle->archive_fd = kept;
    else
        close(kept);
    return code;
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
