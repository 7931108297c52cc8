#include "archive_p.h"
#include "archiveformat.h"
#include "fileio_p.h"
#include "memmanage.h"
#include "unpack_p.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// False, with the reason reported, when the bytes were not all written.
bool writeOut(int fd, const unsigned char *bytes, size_t length)
{
    if (pay_write_all(fd, bytes, length))
        return true;
    pay_copy_write_failed();
    return false;
}

// False, with the reason reported, when a read or copy of the archive's
// data gave nothing.
bool gotData(ssize_t got)
{
    if (got < 0)
        pay_copy_read_failed();
    else if (got == 0)
        pay_error(PAY_ERROR_LEVEL, "Payload file data ends early\n");
    return got > 0;
}

ssize_t readArchive(
    PayUnpackContext *context, unsigned char *buffer, size_t length, long long offset)
{
    return pay_read_some(context->archiveFd, buffer, length, offset);
}

bool refillWindow(PayUnpackContext *context, long long offset)
{
    const ssize_t got = readArchive(context, context->buffer, context->bufferBytes, offset);
    context->windowStart = offset;
    context->windowLength = got > 0 ? got : 0;
    return gotData(got);
}

// Small files share one read: the buffer keeps a window of the archive
// and entries come in data order.
bool copyThroughBuffer(PayUnpackContext *context, int fd, long long offset, long long size)
{
    while (size > 0) {
        const bool inWindow = offset >= context->windowStart
            && offset < context->windowStart + context->windowLength;
        if (!inWindow && !refillWindow(context, offset))
            return false;
        const long long available = context->windowStart + context->windowLength - offset;
        const long long chunk = std::min(size, available);
        if (!writeOut(fd, context->buffer + (offset - context->windowStart), size_t(chunk)))
            return false;
        offset += chunk;
        size -= chunk;
    }
    return true;
}

enum class DirectCopy { Done, Failed, Unsupported };

DirectCopy copyInKernel(PayUnpackContext *context, int fd, long long offset, long long size)
{
    off_t from = off_t(offset);
    long long copied = 0;
    const ssize_t last = pay_copy_in_kernel(context->archiveFd, &from, fd, size, &copied);
    if (last < 0 && pay_kernel_copy_unsupported(copied))
        return DirectCopy::Unsupported;
    return gotData(last) ? DirectCopy::Done : DirectCopy::Failed;
}

// Where the kernel cannot copy between the two file systems. The block
// is made when first needed, so that small files never pay for it.
bool copyInBlocks(PayUnpackContext *context, int fd, long long offset, long long size)
{
    if (!context->block)
        context->block = static_cast<unsigned char *>(pay_checked_alloc(kPayDirectCopyBytes));
    if (!context->block)
        return copyThroughBuffer(context, fd, offset, size);
    while (size > 0) {
        const ssize_t got = readArchive(
            context, context->block, size_t(std::min(size, kPayDirectCopyBytes)), offset);
        if (!gotData(got) || !writeOut(fd, context->block, size_t(got)))
            return false;
        offset += got;
        size -= got;
    }
    return true;
}

bool copyData(PayUnpackContext *context, int fd, const unsigned char *entry)
{
    const long long offset = pay_get_i32(entry, PAY_ENTRY_DATA_OFFSET);
    const long long size = pay_get_i32(entry, PAY_ENTRY_DATA_SIZE);
    if (size < kPayDirectCopyBytes)
        return copyThroughBuffer(context, fd, offset, size);
    const DirectCopy direct = copyInKernel(context, fd, offset, size);
    if (direct != DirectCopy::Unsupported)
        return direct == DirectCopy::Done;
    return copyInBlocks(context, fd, offset, size);
}

// Recorded once written, with the change time the writing left; a file an
// earlier unpack made keeps its record with its new change time.
bool recordFile(PayUnpackContext *context, int fd, bool created)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return false;
    const PayCreatedNames names { context->destination, context->groupName, context->fileName,
        context->relative };
    if (!created) {
        pay_refresh_created(context->handle, names, status);
        return true;
    }
    return pay_record_created(context->handle, names, status, false);
}

// As root, an existing file is written over only when nobody else can
// have put it there: root's own, and with no second name that might lie
// outside the destination.
bool mayWriteOver(const struct stat &status)
{
    if (!S_ISREG(status.st_mode))
        return false;
    return geteuid() != 0 || (status.st_nlink == 1 && status.st_uid == 0);
}

// Checked on the descriptor before it is emptied; never through a link.
int openExisting(int directoryFd, const char *name)
{
    struct stat status;
    if (fstatat(directoryFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
        return -1;
    const int fd = openat(directoryFd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && (fstat(fd, &status) != 0 || !mayWriteOver(status) || ftruncate(fd, 0) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

// A new file is made exclusively, with its mode; *created tells whether
// this call made it.
int openTarget(int directoryFd, const char *name, mode_t mode, bool *created)
{
    const int fd
        = openat(directoryFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    *created = fd >= 0;
    if (fd >= 0 || errno != EEXIST)
        return fd;
    return openExisting(directoryFd, name);
}

// The entry's names and its path below the destination, in the context.
PayPlacement placeTarget(PayUnpackContext *context, unsigned char *entry)
{
    pay_take_text(context->groupName, entry, PAY_ENTRY_GROUP, PAY_NAME_WIDTH);
    pay_take_text(context->fileName, entry, PAY_ENTRY_NAME, PAY_NAME_WIDTH);
    return pay_place_entry(context->handle, context->places, context, entry, context->relative);
}

int failed(PayUnpackContext *context, const char *format)
{
    return pay_error(PAY_ERROR_LEVEL, format, pay_context_path(context, context->relative));
}

// A file this call made is recorded however its writing went, so that a
// removal takes it away again.
int writeTarget(PayUnpackContext *context, unsigned char *entry)
{
    const char *relative = context->relative->data;
    const char *slash = strrchr(relative, '/');
    const char *name = slash ? slash + 1 : relative;
    pay_set_raw(context->parent, relative, slash ? size_t(slash - relative) : 0);
    const PayCreatedOwner owner { nullptr, context->groupName, context->fileName };
    const int directoryFd = pay_context_directory(context, context->parent, owner, 0755);
    bool created = false;
    const mode_t mode = mode_t(pay_get_i32(entry, PAY_ENTRY_MODE)) & 0777;
    const int fd = directoryFd < 0 ? -1 : openTarget(directoryFd, name, mode, &created);
    if (fd < 0)
        return failed(context, "Could not open output file for write: %s");
    int code = copyData(context, fd, entry) ? PAY_OK : PAY_REPORTED;
    // A new file has its mode unless the file mode mask took bits away.
    const bool masked = context->fileMask < 0 || (mode & mode_t(context->fileMask)) != 0;
    if (code == PAY_OK && (!created || masked) && fchmod(fd, mode) != 0)
        code = failed(context, "Could not set the mode of %s\n");
    if (recordFile(context, fd, created)) {
        if (created)
            pay_set_flag(entry, PAY_ENTRY_FLAGS, PAY_FLAG_CREATED);
    } else if (created) {
        unlinkat(directoryFd, name, 0);
        code = failed(context, "Could not record file: %s\n");
    }
    if (close(fd) != 0 && code == PAY_OK)
        code = failed(context, "Could not close output file: %s\n");
    return code;
}

int extractInto(PayUnpackContext *context, unsigned char *entry)
{
    pay_context_trim(context);
    const PayPlacement placement = placeTarget(context, entry);
    if (placement == PayPlacement::Failed)
        return PAY_REPORTED;
    const int code = writeTarget(context, entry);
    return placement == PayPlacement::Exact ? code : PAY_REPORTED;
}

// Entries in data order, so that the archive is read in one forward pass.
// The offset is read once, so that sorting does not visit the records.
struct Selected
{
    unsigned char *entry;
    int32_t offset;
    int order;
};

bool byDataOffset(const Selected &first, const Selected &second)
{
    return first.offset != second.offset ? first.offset < second.offset
                                         : first.order < second.order;
}

int selectEntries(PayHandle *handle, const unsigned char *group, Selected *selected)
{
    int count = 0;
    PayHashIterator *at = pay_hash_begin(handle->files);
    for (; at && !pay_hash_at_end(at); pay_hash_next(at)) {
        auto *entry = static_cast<unsigned char *>(pay_hash_value(at));
        if (!group
            || pay_same_text(entry, PAY_ENTRY_GROUP, group, PAY_GROUP_NAME, PAY_NAME_WIDTH)) {
            selected[count] = { entry, pay_get_i32(entry, PAY_ENTRY_DATA_OFFSET), count };
            ++count;
        }
    }
    pay_hash_iterator_free(at);
    std::sort(selected, selected + count, byDataOffset);
    return count;
}

// With a directory descriptor the destination is that directory.
int withContext(PayHandle *handle, const PayString *destination, int directoryFd, FILE *archive,
    int (*work)(PayUnpackContext *, void *), void *argument)
{
    PayUnpackContext context {};
    if (!pay_context_open(&context, handle, destination))
        return pay_out_of_memory();
    int code = directoryFd < 0 ? PAY_OK : pay_context_use_directory(&context, directoryFd);
    if (code == PAY_OK)
        code = pay_context_open_archive(&context, archive);
    if (code == PAY_OK)
        code = work(&context, argument);
    pay_context_close(&context);
    return code;
}

int extractSelection(PayUnpackContext *context, void *group)
{
    PayHandle *handle = context->handle;
    const int most = pay_hash_count(handle->files);
    auto *selected = static_cast<Selected *>(pay_checked_alloc(sizeof(Selected) * size_t(most)));
    if (!selected && most > 0)
        return pay_out_of_memory();
    const int count = selectEntries(handle, static_cast<unsigned char *>(group), selected);
    // Usually a file each and a directory for each group.
    pay_reserve_created(handle, count + pay_hash_count(handle->groups));
    int code = PAY_OK;
    for (int i = 0; i < count; ++i) {
        if (extractInto(context, selected[i].entry) != PAY_OK)
            code = PAY_REPORTED;
    }
    memory_free(selected);
    return code;
}

int extractSingle(PayUnpackContext *context, void *entry)
{
    return extractInto(context, static_cast<unsigned char *>(entry));
}

int notFound(const PayString *name)
{
    pay_error(
        0, "Payload file or group does not exist: %s\n", name && name->data ? name->data : "");
    return PAY_NOT_FOUND;
}

int extractEntry(PayHandle *handle, unsigned char *entry, const PayString *destination,
    int directoryFd, FILE *archive)
{
    return withContext(handle, destination, directoryFd, archive, extractSingle, entry);
}

int extractGroup(PayHandle *handle, const PayString *group, const PayString *destination,
    int directoryFd, FILE *archive)
{
    unsigned char *record = pay_str_is_empty(group) ? nullptr : pay_lookup(handle->groups, group);
    if (!record && !pay_str_is_empty(group))
        return notFound(group);
    return withContext(handle, destination, directoryFd, archive, extractSelection, record);
}

// A file of that name first; when it fails, a group of that name.
int extractNamed(PayHandle *handle, const PayString *name, const PayString *destination,
    int directoryFd, FILE *archive)
{
    if (!handle->loaded) {
        pay_error(0, "Payload directory is not loaded\n");
        return PAY_NOT_LOADED;
    }
    unsigned char *entry = pay_str_is_empty(name) ? nullptr : pay_lookup(handle->files, name);
    const int fileCode
        = entry ? extractEntry(handle, entry, destination, directoryFd, archive) : PAY_NOT_FOUND;
    if (fileCode == PAY_OK)
        return PAY_OK;
    if (entry && !pay_lookup(handle->groups, name))
        return fileCode;
    return extractGroup(handle, name, destination, directoryFd, archive);
}

} // namespace

int pay_unpack(PayHandle *handle, const PayString *name, const PayString *destination)
{
    return pay_extract(handle, name, destination, nullptr);
}

int pay_unpack_at(
    PayHandle *handle, const PayString *name, const PayString *destination, int directory_fd)
{
    return extractNamed(handle, name, destination, directory_fd, nullptr);
}

int pay_extract(
    PayHandle *handle, const PayString *name, const PayString *destination, FILE *archive)
{
    return extractNamed(handle, name, destination, -1, archive);
}

int pay_unpack_group(PayHandle *handle, const PayString *group, const PayString *destination)
{
    return pay_extract_group(handle, group, destination, nullptr);
}

int pay_extract_group(
    PayHandle *handle, const PayString *group, const PayString *destination, FILE *archive)
{
    return extractGroup(handle, group, destination, -1, archive);
}

int pay_unpack_file(PayHandle *handle, const PayString *file, const PayString *destination)
{
    return pay_extract_named_file(handle, file, destination, nullptr);
}

int pay_extract_named_file(
    PayHandle *handle, const PayString *file, const PayString *destination, FILE *archive)
{
    unsigned char *entry = pay_str_is_empty(file) ? nullptr : pay_lookup(handle->files, file);
    return entry ? pay_extract_file(handle, entry, destination, archive) : notFound(file);
}

int pay_extract_files(
    PayHandle *handle, unsigned char *group, const PayString *destination, FILE *archive)
{
    return withContext(handle, destination, -1, archive, extractSelection, group);
}

int pay_extract_file(
    PayHandle *handle, unsigned char *entry, const PayString *destination, FILE *archive)
{
    return extractEntry(handle, entry, destination, -1, archive);
}
