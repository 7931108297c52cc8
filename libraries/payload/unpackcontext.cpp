/*
 * Sets up and tears down the state for one unpack into one destination, and hands out directory
 * descriptors below it. pay_context_open allocates the copy buffer, the directory cache, the group
 * places and the scratch strings, and reads the file mode mask; pay_context_close frees all of
 * them and copes with a context that was only partly opened. Directories are opened one level at a
 * time from their parent's descriptor, made with mkdirat when missing, opened without following
 * links and cached by their path below the destination. Only directories this unpack made are
 * recorded with the handle, so that a removal takes them away again.
 */
#include "archive_p.h"
#include "archiveformat.h"
#include "fileio_p.h"
#include "memmanage.h"
#include "unpack_p.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kBufferBytes = 256 * 1024;
// When the cache reaches this many entries, pay_context_trim closes all of them, not just the
// oldest.
constexpr int kMostOpenDirectories = 256;
constexpr int kBuckets = 17;

int cachedDirectory(PayUnpackContext *context, const PayString *relative)
{
    // Descriptors are stored plus one, so that descriptor 0 is not a null value; a path not in the
    // table gives null, 0, then -1. For example, descriptor 3 is stored as 4.
    return int(reinterpret_cast<intptr_t>(pay_lookup(context->directories, relative))) - 1;
}

// A descriptor that cannot be kept is closed: -1.
int cacheDirectory(PayUnpackContext *context, const PayString *relative, int fd)
{
    if (pay_hash_insert(context->directories, relative, reinterpret_cast<void *>(intptr_t(fd) + 1)))
        return fd;
    close(fd);
    pay_out_of_memory();
    return -1;
}

// Every descriptor handed out from the cache becomes invalid here. Trim runs only at the start of
// an entry, so a descriptor is used only within one entry.
void closeDirectories(PayUnpackContext *context)
{
    PayHashIterator *at = pay_hash_begin(context->directories);
    for (; at && !pay_hash_at_end(at); pay_hash_next(at))
        close(int(reinterpret_cast<intptr_t>(pay_hash_value(at))) - 1);
    pay_hash_iterator_free(at);
    pay_hash_clear(context->directories);
}

bool record(
    PayUnpackContext *context, const PayString *relative, const PayCreatedOwner &owner, int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return false;
    const PayCreatedNames names { context->destination, owner.groupName, owner.fileName, relative };
    if (!pay_record_created(context->handle, names, status, true))
        return false;
    // Only a group's own directory (a group and no file name) marks the group as having made it.
    if (owner.group && !owner.fileName)
        pay_set_flag(owner.group, PAY_GROUP_FLAGS, PAY_FLAG_CREATED);
    return true;
}

mode_t directoryMode(mode_t mode)
{
    // Keeps only the permission bits, so setuid, setgid and sticky bits from the archive are
    // dropped.
    return mode & 0777;
}

// Splits "a/b/c" into "a/b" and "c"; the parent of "c" is "".
const char *splitLast(const PayString *relative, PayString *parent)
{
    const char *text = relative->data;
    const char *slash = strrchr(text, '/');
    pay_set_raw(parent, text, slash ? size_t(slash - text) : 0);
    return slash ? slash + 1 : text;
}

int openChild(PayUnpackContext *context, int parentFd, const char *name, const PayString *relative,
    const PayCreatedOwner &owner, mode_t mode)
{
    // An existing directory is reused but left unrecorded, because made stays false; a removal
    // then leaves alone what this unpack did not make.
    const bool made = mkdirat(parentFd, name, directoryMode(mode)) == 0;
    if (!made && errno != EEXIST) {
        pay_error(PAY_ERROR_LEVEL, "Could not create directory: %s\n",
            pay_context_path(context, relative));
        return -1;
    }
    // A link or a file in the way makes this open fail, which is reported as not a directory. A
    // record failure is reported, but the descriptor is still returned.
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        pay_error(PAY_ERROR_LEVEL, "Payload path is not a directory: %s\n",
            pay_context_path(context, relative));
    else if (made && !record(context, relative, owner, fd))
        pay_error(PAY_ERROR_LEVEL, "Could not record directory: %s\n",
            pay_context_path(context, relative));
    return fd;
}

// Read where it can be read without changing it even for a moment.
int currentFileMask()
{
    // Read from the process status file because umask() can only tell the mask by setting it. The
    // result is -1 when the file or its Umask line is missing. A line "Umask:\t0022" gives 022.
    FILE *status = fopen("/proc/self/status", "re");
    if (!status)
        return -1;
    char line[256];
    int mask = -1;
    while (mask < 0 && fgets(line, sizeof line, status)) {
        unsigned value = 0;
        if (sscanf(line, "Umask: %o", &value) == 1)
            mask = int(value & 0777);
    }
    fclose(status);
    return mask;
}

} // namespace

bool pay_context_open(PayUnpackContext *context, PayHandle *handle, const PayString *destination)
{
    *context = {};
    context->handle = handle;
    context->destinationFd = -1;
    context->archiveFd = -1;
    context->destination = pay_destination_or_default(destination);
    context->bufferBytes = kBufferBytes;
    context->buffer = static_cast<unsigned char *>(pay_checked_alloc(context->bufferBytes));
    context->directories = pay_hash_create(kBuckets);
    context->places = pay_places_new(false);
    context->fileMask = currentFileMask();
    // The new string is made before scratch is tested, so every string is made even after one
    // fails, and close frees them all.
    bool scratch = true;
    for (PayString **string : { &context->relative, &context->parent, &context->groupName,
             &context->fileName, &context->path })
        scratch = (*string = pay_str_new()) && scratch;
    if (context->destination && context->buffer && context->directories && context->places
        && scratch)
        return true;
    pay_context_close(context);
    return false;
}

int pay_context_open_archive(PayUnpackContext *context, FILE *archive)
{
    if (archive) {
        context->archiveFd = fileno(archive);
        return PAY_OK;
    }
    // Only a descriptor opened here is owned; the caller's stream and the handle's kept descriptor
    // stay open after close.
    if (context->handle->archive_fd >= 0) {
        context->archiveFd = context->handle->archive_fd;
        return PAY_OK;
    }
    const char *name = context->handle->archive_file->data;
    context->archiveFd = name ? open(name, O_RDONLY | O_CLOEXEC) : -1;
    context->ownsArchive = context->archiveFd >= 0;
    if (context->archiveFd < 0)
        return pay_error(
            PAY_ERROR_LEVEL, "Could not open package file for read:%s", name ? name : "");
    return PAY_OK;
}

int pay_context_use_directory(PayUnpackContext *context, int directoryFd)
{
    // A close-on-exec copy, so that closing the context leaves the caller's descriptor open.
    context->destinationFd = fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
    if (context->destinationFd >= 0)
        return PAY_OK;
    return pay_error(
        PAY_ERROR_LEVEL, "Could not open destination directory: %s\n", context->destination->data);
}

void pay_context_close(PayUnpackContext *context)
{
    if (context->directories) {
        closeDirectories(context);
        pay_hash_destroy(context->directories);
    }
    if (context->destinationFd >= 0)
        close(context->destinationFd);
    if (context->ownsArchive)
        close(context->archiveFd);
    memory_free(context->buffer);
    memory_free(context->block);
    for (PayString *string : { context->destination, context->relative, context->parent,
             context->groupName, context->fileName, context->path })
        pay_str_free(string);
    pay_places_free(context->places);
    *context = {};
}

void pay_context_trim(PayUnpackContext *context)
{
    if (pay_hash_count(context->directories) >= kMostOpenDirectories)
        closeDirectories(context);
}

int pay_context_destination(PayUnpackContext *context, const PayCreatedOwner *creator, mode_t mode)
{
    if (context->destinationFd >= 0)
        return context->destinationFd;
    const char *path = context->destination->data;
    // Opened once and kept. This first open follows links; only a destination made here is
    // reopened without following them.
    context->destinationFd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (context->destinationFd >= 0)
        return context->destinationFd;
    // Only a missing destination with a creator is made; pay_context_directory passes none, so
    // only a group's placement can make the destination.
    if (errno != ENOENT || !creator) {
        pay_error(PAY_ERROR_LEVEL, "Could not open destination directory: %s\n", path);
        return -1;
    }
    if (mkdir(path, directoryMode(mode)) != 0) {
        pay_error(PAY_ERROR_LEVEL, "Could not create directory: %s\n", path);
        return -1;
    }
    context->destinationFd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (context->destinationFd < 0)
        pay_error(PAY_ERROR_LEVEL, "Payload path is not a directory: %s\n", path);
    else if (!record(context, nullptr, *creator, context->destinationFd))
        pay_error(PAY_ERROR_LEVEL, "Could not record directory: %s\n", path);
    return context->destinationFd;
}

int pay_context_directory(
    PayUnpackContext *context, const PayString *relative, const PayCreatedOwner &owner, mode_t mode)
{
    if (pay_str_is_empty(relative))
        return pay_context_destination(context, nullptr, 0);
    const int cached = cachedDirectory(context, relative);
    if (cached >= 0)
        return cached;
    // A fresh string for each level, because the caller may pass context->parent as relative. For
    // "a/b/c" the calls go down to "a/b", then "a", then "" (the destination), and each level is
    // cached on the way back.
    PayString *parent = pay_str_new();
    const char *name = splitLast(relative, parent);
    const int parentFd = pay_context_directory(context, parent, owner, mode);
    pay_str_free(parent);
    const int fd = parentFd < 0 ? -1 : openChild(context, parentFd, name, relative, owner, mode);
    return fd < 0 ? -1 : cacheDirectory(context, relative, fd);
}

const char *pay_context_path(PayUnpackContext *context, const PayString *relative)
{
    // Builds the message in context->path, which the next call overwrites.
    pay_str_assign(context->destination, context->path);
    pay_str_join(context->path, relative, "/");
    return context->path->data ? context->path->data : "";
}
