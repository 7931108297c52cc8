#include "archive_p.h"
#include "archiveformat.h"
#include "fileio_p.h"
#include "fileops.h"
#include "knownentries_p.h"
#include "memmanage.h"
#include "offsetpatch_p.h"
#include "paywriter.h"
#include "unpack_p.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Positions and sizes are stored in signed 32-bit fields.
constexpr long long kLargest = INT32_MAX;
constexpr size_t kBufferBytes = 256 * 1024;
constexpr size_t kSmallestRead = 64 * 1024;

struct Writer
{
    PayHandle *handle;
    PayString *output;
    PayString *temporary; // a unique name beside the output
    PayString *stub; // the stub as found
    bool created; // the temporary file exists
    int fd;
    unsigned char *buffer; // output not yet written: the stub, small files, the directory
    size_t buffered;
    PayOffsetScan scan;
    mode_t stubMode;
    long long directorySize;
    long long position; // bytes written so far
    long long dataEnd;
    PayHashTable *lastInGroup; // group name -> the entry chained last
    PayKnownEntries known; // where sources were missing
    PayString *searchPath; // the handle's, or "." for none
    PayFilePlaceVisit visit; // shown each file's place before writing; may be none
    void *visitContext;
    // Kept for each file in turn, so that a file costs no allocation.
    PayString *groupName;
    PayString *groupDirectory;
    PayString *relative;
    PayString *found;
};

int writeFailed(const Writer *writer)
{
    return pay_error(PAY_ERROR_LEVEL, "Could not write temp file: %s (0X%08X)\n",
        pay_text_of(writer->temporary), unsigned(errno));
}

int checkMarker(const PayHandle *handle)
{
    const int length = pay_str_length(handle->marker);
    if (length > 0 && length <= PAY_MARKER_WIDTH)
        return PAY_OK;
    return pay_error(
        PAY_ERROR_LEVEL, "Marker does not fit the trailer: %s\n", pay_text_of(handle->marker));
}

// The entry's group, its name left in the writer's scratch string.
unsigned char *entryGroup(Writer *writer, const unsigned char *entry)
{
    pay_take_text(writer->groupName, entry, PAY_ENTRY_GROUP, PAY_NAME_WIDTH);
    return pay_lookup(writer->handle->groups, writer->groupName);
}

bool fits(const Writer *writer, long long more)
{
    return writer->position + more + writer->directorySize <= kLargest;
}

int tooLarge(const char *what)
{
    return pay_error(PAY_ERROR_LEVEL, "Payload archive too large: %s\n", what);
}

int checkDirectorySize(Writer *writer)
{
    const PayHandle *handle = writer->handle;
    writer->directorySize = (long long)PAY_ENTRY_SIZE * pay_hash_count(handle->files)
        + (long long)PAY_GROUP_SIZE * pay_hash_count(handle->groups) + handle->custom_length;
    return fits(writer, 0) ? PAY_OK : tooLarge("directory");
}

int openTemporary(Writer *writer)
{
    PayString *suffix = pay_str_new_utf8(".XXXXXX");
    writer->temporary = pay_str_copy(writer->output);
    pay_str_append(writer->temporary, suffix);
    pay_str_free(suffix);
    const int fd = writer->temporary && writer->temporary->data
        ? mkostemp(writer->temporary->data, O_CLOEXEC)
        : -1;
    writer->created = fd >= 0;
    writer->fd = fd;
    if (fd >= 0)
        return PAY_OK;
    return pay_error(PAY_ERROR_LEVEL, "Could not open temp file for write: %s\n",
        pay_text_of(writer->temporary));
}

// Only regular files are archived or used as stubs. Opened without
// blocking, so that a FIFO is refused rather than waited on.
int openRegular(const PayString *path, struct stat *status)
{
    int fd = open(pay_text_of(path), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && (fstat(fd, status) != 0 || !S_ISREG(status->st_mode))) {
        close(fd);
        fd = -1;
        errno = EISDIR;
    }
    return fd;
}

// Opening each candidate in turn, rather than testing it first, saves a
// path lookup per file; one known to be missing is not tried at all. A
// candidate that exists but cannot be read ends the search as a failure.
struct Opening
{
    struct stat *status;
    PayKnownEntries *known; // none: every candidate is tried
    int fd;
    bool failed;
};

bool opens(PayString *candidate, void *context)
{
    auto *opening = static_cast<Opening *>(context);
    pay_path_normalize(candidate);
    if (opening->known && pay_known_absent(opening->known, candidate))
        return false;
    opening->fd = openRegular(candidate, opening->status);
    const int error = errno;
    opening->failed = opening->fd < 0 && error != ENOENT && error != ENOTDIR;
    if (opening->fd < 0 && error == ENOENT && opening->known)
        pay_known_entries_learn(opening->known, candidate);
    return opening->fd >= 0 || opening->failed;
}

bool listed(PayString *candidate, void *context)
{
    pay_path_normalize(candidate);
    pay_str_join(static_cast<PayString *>(context), candidate, ", ");
    return false;
}

// Every place the search looks, as it names them, for the complaint that
// a file is in none of them.
void reportMissing(
    const PayString *name, const PayString *directories, const PayString *more, const char *missing)
{
    PayString *places = pay_str_new();
    PayString *candidate = pay_str_new();
    if (places && candidate)
        pay_find_in_path_using(name, directories, more, candidate, listed, places);
    pay_error(PAY_ERROR_LEVEL, missing, pay_text_of(name),
        pay_str_is_empty(places) ? "nowhere" : pay_text_of(places));
    pay_str_free(candidate);
    pay_str_free(places);
}

// Along directories, then along more (none for none). The missing text
// takes the name and the places tried.
int openAlong(const PayString *name, const PayString *directories, const PayString *more,
    PayString *found, struct stat *status, PayKnownEntries *known, const char *missing,
    const char *unreadable)
{
    Opening opening { status, known, -1, false };
    const int code = pay_find_in_path_using(name, directories, more, found, opens, &opening);
    if (code != PAY_OK)
        reportMissing(name, directories, more, missing);
    else if (opening.failed)
        pay_error(PAY_ERROR_LEVEL, unreadable, pay_text_of(found));
    return opening.fd;
}

int flush(Writer *writer)
{
    const size_t length = writer->buffered;
    writer->buffered = 0;
    return pay_write_all(writer->fd, writer->buffer, length) ? PAY_OK : writeFailed(writer);
}

// Copies the rest of the input into the buffer, which is written when it
// fills: small files share writes. The stub's blocks are scanned on the way.
// A regular file that gave less than was asked, and just its expected size,
// is at its end: no read is spent on hearing so.
int copyThrough(Writer *writer, int input, bool scan, long long expected, long long *copied)
{
    for (;;) {
        if (kBufferBytes - writer->buffered < kSmallestRead && flush(writer) != PAY_OK)
            return PAY_REPORTED;
        unsigned char *at = writer->buffer + writer->buffered;
        const size_t asked = kBufferBytes - writer->buffered;
        const ssize_t got = pay_read_some(input, at, asked, -1);
        if (got < 0)
            return pay_copy_read_failed();
        if (got == 0)
            return PAY_OK;
        if (scan)
            pay_offset_scan_block(at, size_t(got), &writer->scan);
        writer->buffered += size_t(got);
        *copied += got;
        if (size_t(got) < asked && *copied == expected)
            return PAY_OK;
    }
}

// Large files go through the kernel where it can copy them; small ones
// and other file systems take the buffer.
int copyData(Writer *writer, int input, long long expected, long long *copied)
{
    if (expected < kPayDirectCopyBytes)
        return copyThrough(writer, input, false, expected, copied);
    if (flush(writer) != PAY_OK)
        return PAY_REPORTED;
    if (pay_copy_in_kernel(input, nullptr, writer->fd, -1, copied) == 0)
        return PAY_OK;
    if (pay_kernel_copy_unsupported(*copied))
        return copyThrough(writer, input, false, expected, copied);
    return errno == EBADF || errno == EIO ? pay_copy_read_failed() : writeFailed(writer);
}

int copyStub(Writer *writer)
{
    PayHandle *handle = writer->handle;
    if (pay_str_is_empty(handle->stub_file))
        return pay_error(PAY_ERROR_LEVEL, "Could not find stub file: %s\n", "");
    struct stat status;
    writer->stub = pay_str_new();
    const int stub = openAlong(handle->stub_file, handle->search_path, nullptr, writer->stub,
        &status, nullptr, "Could not find stub file: %s (tried %s)\n",
        "Could not open stub file for read : %s\n");
    if (stub < 0)
        return PAY_REPORTED;
    writer->stubMode = status.st_mode;
    pay_offset_scan_start(&writer->scan);
    long long copied = 0;
    int code = copyThrough(writer, stub, true, status.st_size, &copied);
    close(stub);
    writer->position = copied;
    if (code == PAY_OK)
        code = pay_offset_scan_result(&writer->scan, pay_text_of(writer->stub));
    if (code == PAY_OK && !fits(writer, 0))
        code = tooLarge(pay_text_of(writer->stub));
    return code;
}

// The totals and chains of an earlier write start again from nothing.
void resetTotals(Writer *writer)
{
    PayHandle *handle = writer->handle;
    pay_for_each_record(handle->groups, [](unsigned char *group, int) -> int {
        for (int field : { PAY_GROUP_FIRST_FILE, PAY_GROUP_FILE_COUNT, PAY_GROUP_TOTAL_SIZE })
            pay_put_i32(group, field, 0);
        return PAY_OK;
    });
    pay_for_each_record(handle->files, [](unsigned char *entry, int) -> int {
        pay_put_i32(entry, PAY_ENTRY_NEXT, 0);
        return PAY_OK;
    });
    memset(handle->trailer, 0, PAY_TRAILER_SIZE);
}

void addTo(unsigned char *record, int field, long long amount)
{
    pay_put_i32(record, field, int32_t(pay_get_i32(record, field) + amount));
}

// Index positions for now; made relative to each record when written.
// The group's name is the writer's, as its entry gave it.
int chain(Writer *writer, unsigned char *entry, unsigned char *group, int index)
{
    const PayString *name = writer->groupName;
    auto *last = static_cast<unsigned char *>(pay_lookup(writer->lastInGroup, name));
    const int position = index * PAY_ENTRY_SIZE;
    pay_put_i32(last ? last : group, last ? PAY_ENTRY_NEXT : PAY_GROUP_FIRST_FILE, position);
    return pay_hash_insert(writer->lastInGroup, name, entry) ? PAY_OK : pay_out_of_memory();
}

// Along the search path, then the group's own directory.
int openSource(
    Writer *writer, const unsigned char *entry, const unsigned char *group, struct stat *status)
{
    pay_take_text(writer->relative, entry, PAY_ENTRY_PATH, PAY_PATH_WIDTH);
    pay_take_text(writer->groupDirectory, group, PAY_GROUP_DIRECTORY, PAY_PATH_WIDTH);
    return openAlong(writer->relative, writer->searchPath, writer->groupDirectory, writer->found,
        status, &writer->known, "Could not find payload file: %s (tried %s)\n",
        "Could not open payload file for read :%s\n");
}

int entryTooLarge(const unsigned char *entry)
{
    PayString *name = pay_get_text(entry, PAY_ENTRY_NAME, PAY_NAME_WIDTH);
    const int code = tooLarge(pay_text_of(name));
    pay_str_free(name);
    return code;
}

// Refused before the copy when the file's size is known to be too large,
// and after it when the file grew meanwhile.
int appendSource(
    Writer *writer, const unsigned char *entry, int source, long long expected, long long *size)
{
    if (!fits(writer, expected)) {
        close(source);
        return entryTooLarge(entry);
    }
    const int code = copyData(writer, source, expected, size);
    close(source);
    return code == PAY_OK && !fits(writer, *size) ? entryTooLarge(entry) : code;
}

int copyFile(Writer *writer, unsigned char *entry, int index)
{
    PayHandle *handle = writer->handle;
    unsigned char *group = entryGroup(writer, entry);
    struct stat status;
    const int source = openSource(writer, entry, group, &status);
    if (source < 0)
        return PAY_REPORTED;
    long long size = 0;
    const int code = appendSource(writer, entry, source, status.st_size, &size);
    if (code != PAY_OK)
        return code;
    pay_put_i32(entry, PAY_ENTRY_DATA_OFFSET, int32_t(writer->position));
    pay_put_i32(entry, PAY_ENTRY_DATA_SIZE, int32_t(size));
    pay_put_i32(entry, PAY_ENTRY_MODE, int32_t(status.st_mode));
    addTo(group, PAY_GROUP_FILE_COUNT, 1);
    addTo(group, PAY_GROUP_TOTAL_SIZE, size);
    addTo(handle->trailer, PAY_TRAILER_TOTAL_SIZE, size);
    writer->position += size;
    return chain(writer, entry, group, index);
}

// Directory records are gathered in the buffer and written in blocks.
int writeBytes(Writer *writer, const unsigned char *bytes, size_t length)
{
    writer->position += (long long)length;
    while (length > 0) {
        if (writer->buffered == kBufferBytes && flush(writer) != PAY_OK)
            return PAY_REPORTED;
        const size_t part = std::min(length, kBufferBytes - writer->buffered);
        memcpy(writer->buffer + writer->buffered, bytes, part);
        writer->buffered += part;
        bytes += part;
        length -= part;
    }
    return PAY_OK;
}

// Written from copies: the handle keeps its index positions, so a second
// write converts the same values again.
int writeEntries(Writer *writer)
{
    return pay_for_each_record(writer->handle->files, [writer](unsigned char *entry, int index) {
        unsigned char copy[PAY_ENTRY_SIZE];
        memcpy(copy, entry, sizeof copy);
        const int32_t next = pay_get_i32(entry, PAY_ENTRY_NEXT);
        if (next)
            pay_put_i32(copy, PAY_ENTRY_NEXT, next - index * PAY_ENTRY_SIZE);
        return writeBytes(writer, copy, sizeof copy);
    });
}

int writeGroups(Writer *writer)
{
    const int count = pay_hash_count(writer->handle->groups);
    return pay_for_each_record(
        writer->handle->groups, [writer, count](unsigned char *group, int index) {
            unsigned char copy[PAY_GROUP_SIZE];
            memcpy(copy, group, sizeof copy);
            const long long first = pay_get_i32(group, PAY_GROUP_FIRST_FILE);
            pay_put_i32(
                copy, PAY_GROUP_FIRST_FILE, int32_t(writer->dataEnd + first - writer->position));
            pay_put_i32(copy, PAY_GROUP_NEXT, index + 1 < count ? PAY_GROUP_SIZE : 0);
            return writeBytes(writer, copy, sizeof copy);
        });
}

void fillTrailer(Writer *writer, long long firstGroup)
{
    PayHandle *handle = writer->handle;
    unsigned char *trailer = handle->trailer;
    const long long position = writer->position;
    const int groups = pay_hash_count(handle->groups);
    memcpy(
        trailer + PAY_TRAILER_MARKER, handle->marker->data, size_t(pay_str_length(handle->marker)));
    pay_put_i32(trailer, PAY_TRAILER_RECORD_SIZE, PAY_TRAILER_SIZE);
    pay_put_u16(trailer, PAY_TRAILER_VERSION, 1);
    pay_put_i32(trailer, PAY_TRAILER_FILE_COUNT, pay_hash_count(handle->files));
    pay_put_i32(trailer, PAY_TRAILER_GROUP_COUNT, groups);
    pay_put_i32(trailer, PAY_TRAILER_DIRECTORY_SIZE, int32_t(position - writer->dataEnd));
    pay_put_i32(trailer, PAY_TRAILER_GROUP_OFFSET, groups ? int32_t(firstGroup - position) : 0);
    pay_put_i32(trailer, PAY_TRAILER_CUSTOM_OFFSET, -handle->custom_length);
    pay_put_i32(trailer, PAY_TRAILER_CUSTOM_LENGTH, handle->custom_length);
}

int writeDirectory(Writer *writer, long long *trailerPosition)
{
    PayHandle *handle = writer->handle;
    writer->dataEnd = writer->position;
    int code = writeEntries(writer);
    const long long firstGroup = writer->position;
    if (code == PAY_OK)
        code = writeGroups(writer);
    if (code == PAY_OK)
        code = writeBytes(writer, handle->custom_data, size_t(handle->custom_length));
    if (code != PAY_OK)
        return code;
    *trailerPosition = writer->position;
    fillTrailer(writer, firstGroup);
    code = writeBytes(writer, handle->trailer, PAY_TRAILER_SIZE);
    return code == PAY_OK ? flush(writer) : code;
}

// The finished copy gets the stub's permission bits, without set-id and
// sticky bits, and replaces the output in one step.
int finish(Writer *writer, long long trailerPosition)
{
    const int fd = writer->fd;
    int code = pay_offset_patch(&writer->scan, fd, trailerPosition, pay_text_of(writer->stub));
    if (code == PAY_OK && fchmod(fd, writer->stubMode & 0777) != 0)
        code = writeFailed(writer);
    const int closed = close(fd);
    writer->fd = -1;
    if (code == PAY_OK && closed != 0)
        code = writeFailed(writer);
    if (code == PAY_OK && rename(writer->temporary->data, pay_text_of(writer->output)) != 0)
        code = pay_error(PAY_ERROR_LEVEL, "Could not open output file for write: %s\n",
            pay_text_of(writer->output));
    if (code == PAY_OK)
        writer->created = false;
    return code;
}

bool makeStrings(Writer *writer)
{
    const PayHandle *handle = writer->handle;
    writer->searchPath = pay_str_is_empty(handle->search_path) ? pay_str_new_utf8(".")
                                                               : pay_str_copy(handle->search_path);
    bool made = writer->searchPath;
    for (PayString **string :
        { &writer->groupName, &writer->groupDirectory, &writer->relative, &writer->found }) {
        *string = pay_str_new();
        made = made && *string;
    }
    return made;
}

int prepare(Writer *writer)
{
    PayHandle *handle = writer->handle;
    int code = makeStrings(writer) ? checkMarker(handle) : pay_out_of_memory();
    // Everything the reader would refuse or misplace is refused before writing.
    if (code == PAY_OK)
        code = pay_visit_file_places(handle, writer->visit, writer->visitContext);
    if (code == PAY_OK)
        code = checkDirectorySize(writer);
    if (code == PAY_OK && !handle->trailer)
        handle->trailer = static_cast<unsigned char *>(pay_checked_alloc(PAY_TRAILER_SIZE));
    writer->lastInGroup = pay_hash_create(pay_hash_bucket_count(handle->groups));
    writer->buffer = static_cast<unsigned char *>(pay_checked_alloc(kBufferBytes));
    const bool known = pay_known_entries_init(&writer->known);
    if (code == PAY_OK && (!handle->trailer || !writer->lastInGroup || !writer->buffer || !known))
        code = pay_out_of_memory();
    return code;
}

int writeAll(Writer *writer)
{
    int code = prepare(writer);
    if (code == PAY_OK)
        code = openTemporary(writer);
    if (code == PAY_OK)
        code = copyStub(writer);
    if (code != PAY_OK)
        return code;
    resetTotals(writer);
    code = pay_for_each_record(writer->handle->files,
        [writer](unsigned char *entry, int index) { return copyFile(writer, entry, index); });
    long long trailerPosition = 0;
    if (code == PAY_OK)
        code = writeDirectory(writer, &trailerPosition);
    if (code == PAY_OK)
        code = finish(writer, trailerPosition);
    return code;
}

void release(Writer *writer)
{
    if (writer->fd >= 0)
        close(writer->fd);
    if (writer->created)
        unlink(writer->temporary->data);
    for (PayString *string : { writer->output, writer->temporary, writer->stub, writer->searchPath,
             writer->groupName, writer->groupDirectory, writer->relative, writer->found })
        pay_str_free(string);
    pay_hash_destroy(writer->lastInGroup);
    pay_known_entries_release(&writer->known);
    memory_free(writer->buffer);
}

} // namespace

int pay_write_package(PayHandle *handle, const PayString *output)
{
    return pay_write_package_visiting(handle, output, nullptr, nullptr);
}

int pay_write_package_visiting(
    PayHandle *handle, const PayString *output, PayFilePlaceVisit visit, void *context)
{
    if (pay_str_is_empty(output))
        return pay_error(PAY_ERROR_LEVEL, "Could not open output file for write: %s\n", "");
    Writer writer {};
    writer.handle = handle;
    writer.fd = -1;
    writer.visit = visit;
    writer.visitContext = context;
    writer.output = pay_str_copy(output);
    pay_path_normalize(writer.output);
    const int code = writeAll(&writer);
    release(&writer);
    return code;
}
