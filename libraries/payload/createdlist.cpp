/*
 * Keeps the handle's list of the files and directories that unpacks created. Each item stores
 * offsets into one growing text buffer for its destination, group, entry and relative path,
 * together with the device, inode, owner and change time it had when created. Removal deletes an
 * object only while its current status still matches what was recorded: files go first, then
 * directories from newest to oldest. The removed items are then dropped, and the text is rebuilt
 * when at least half of the items went. The public pay_remove calls differ only in how they choose
 * the group or entry name to match.
 */
#include "archive_p.h"
#include "archiveformat.h"
#include "fileio_p.h"
#include "memmanage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *textAt(const PayHandle *handle, int offset)
{
    // Offsets are byte positions in created_text. They stay valid until compactText or
    // pay_forget_created replaces that buffer.
    return handle->created_text + offset;
}

bool growItems(PayHandle *handle, int more = 1)
{
    if (more <= handle->created_capacity - handle->created_count)
        return true;
    // Capacity starts at 64 and doubles, or grows to exactly what is asked when that is more. For
    // example, 64 full slots plus one more gives 128, while 10 items in 64 slots plus 500 more
    // gives 510.
    const int capacity = std::max(
        handle->created_count + more, handle->created_capacity ? handle->created_capacity * 2 : 64);
    auto *items = static_cast<PayCreatedItem *>(
        pay_checked_alloc(sizeof(PayCreatedItem) * size_t(capacity)));
    // On allocation failure the old array and its items stay as they were.
    if (!items)
        return false;
    if (handle->created)
        memcpy(items, handle->created, sizeof(PayCreatedItem) * size_t(handle->created_count));
    memory_free(handle->created);
    handle->created = items;
    handle->created_capacity = capacity;
    return true;
}

bool growText(PayHandle *handle, size_t more)
{
    const size_t needed = size_t(handle->created_text_length) + more;
    if (needed <= size_t(handle->created_text_capacity))
        return true;
    // The buffer starts at 4096 bytes and doubles until the text fits. Anything past INT_MAX is
    // refused because offsets and lengths are stored as int.
    size_t capacity = handle->created_text_capacity ? size_t(handle->created_text_capacity) : 4096;
    while (capacity < needed)
        capacity *= 2;
    if (capacity > INT_MAX)
        return false;
    auto *text = static_cast<char *>(pay_checked_alloc(capacity));
    if (!text)
        return false;
    if (handle->created_text)
        memcpy(text, handle->created_text, size_t(handle->created_text_length));
    memory_free(handle->created_text);
    handle->created_text = text;
    handle->created_text_capacity = int(capacity);
    return true;
}

// The offset of a text in the created text; the one an earlier item holds
// when it is the same.
int storeText(PayHandle *handle, const char *text, int earlier)
{
    if (earlier >= 0 && strcmp(textAt(handle, earlier), text) == 0)
        return earlier;
    // The length includes the NUL, so every stored text ends inside the buffer and textAt can read
    // it as a C string.
    const size_t length = strlen(text) + 1;
    // On failure the text length is left unchanged and -1 marks the field as not stored.
    if (!growText(handle, length))
        return -1;
    const int offset = handle->created_text_length;
    memcpy(handle->created_text + offset, text, length);
    handle->created_text_length += int(length);
    return offset;
}

bool matches(const PayHandle *handle, const PayCreatedItem &item, const PayString *destination,
    const PayString *group, const PayString *file)
{
    // The destination must always match. Given an entry name, only items that have an entry (file
    // items, never directories) can match. Given neither an entry nor a group, every item of the
    // destination matches.
    if (strcmp(textAt(handle, item.destination), pay_text_of(destination)) != 0)
        return false;
    if (file)
        return item.file >= 0 && strcmp(textAt(handle, item.file), pay_text_of(file)) == 0;
    return !group || strcmp(textAt(handle, item.group), pay_text_of(group)) == 0;
}

// The item's whole path, in the handle's room for it.
const char *pathOf(PayHandle *handle, const PayCreatedItem &item)
{
    const char *destination = textAt(handle, item.destination);
    const char *relative = textAt(handle, item.relative);
    const size_t length = strlen(destination);
    // Room is reserved for the destination, a slash, the relative path and a NUL. An empty
    // relative path yields the destination itself. The buffer is reused, so each call overwrites
    // the path from the previous one.
    char *path = pay_str_reserve(handle->created_path, length + strlen(relative) + 2);
    if (!path)
        return nullptr;
    memcpy(path, destination, length);
    path[length] = 0;
    if (*relative) {
        path[length] = '/';
        strcpy(path + length + 1, relative);
    }
    return path;
}

enum class Outcome { Gone, Kept };

bool sameObject(const PayCreatedItem &item, const struct stat &status)
{
    // A directory was recorded with a zero change time, so it only has to still be a directory
    // with the same device, inode and owner. A file must also still be a regular file with the
    // same change time down to the nanosecond, so a file that was replaced or changed by something
    // else since it was recorded fails the test.
    if (status.st_dev != item.device || status.st_ino != item.inode || status.st_uid != item.owner)
        return false;
    if (item.directory)
        return S_ISDIR(status.st_mode);
    return S_ISREG(status.st_mode) && status.st_ctim.tv_sec == item.changed.tv_sec
        && status.st_ctim.tv_nsec == item.changed.tv_nsec;
}

// The directory at the path from relative to end below the one open at
// directoryFd, opened a component at a time without following a link: a
// descriptor of its own, or -1 when it cannot be reached.
int openPath(int directoryFd, const char *relative, const char *end)
{
    int current = -1;
    const char *at = relative;
    do {
        // Each component is opened relative to the one before it, and the earlier descriptor is
        // closed once the next exists. An empty component, as in "a//b", or one longer than
        // NAME_MAX ends the walk with -1.
        const char *slash = static_cast<const char *>(memchr(at, '/', size_t(end - at)));
        const char *stop = slash ? slash : end;
        char name[NAME_MAX + 1];
        const size_t length = size_t(stop - at);
        const bool fits = length > 0 && length <= NAME_MAX;
        if (fits) {
            memcpy(name, at, length);
            name[length] = 0;
        }
        const int from = current < 0 ? directoryFd : current;
        const int next
            = fits ? openat(from, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        if (current >= 0)
            close(current);
        current = next;
        at = stop + 1;
    } while (current >= 0 && at < end);
    return current;
}

// Only the very file or directory that was created is removed; anything
// else there now is left alone and forgotten.
Outcome removeNamed(const PayCreatedItem &item, int parentFd, const char *name)
{
    struct stat status;
    // A missing or different object counts as gone, so its item is dropped and the object is never
    // touched.
    if (fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !sameObject(item, status))
        return Outcome::Gone;
    const int removed = unlinkat(parentFd, name, item.directory ? AT_REMOVEDIR : 0);
    // A failed unlink, for instance on a directory that is not empty, keeps the item so that a
    // later call can try again.
    return removed == 0 ? Outcome::Gone : Outcome::Kept;
}

// By its whole path, or from the destination's descriptor, which keeps the
// destination itself.
Outcome removeItem(PayHandle *handle, const PayCreatedItem &item, int directoryFd)
{
    if (directoryFd < 0) {
        const char *path = pathOf(handle, item);
        // If the path buffer cannot grow, the item is kept.
        return path ? removeNamed(item, AT_FDCWD, path) : Outcome::Kept;
    }
    const char *relative = textAt(handle, item.relative);
    const char *slash = strrchr(relative, '/');
    // An empty relative path is the destination directory itself, which is never removed through
    // its own descriptor.
    if (!*relative)
        return Outcome::Kept;
    if (!slash)
        return removeNamed(item, directoryFd, relative);
    const int parentFd = openPath(directoryFd, relative, slash);
    // A parent that cannot be reached without following a link counts as gone.
    if (parentFd < 0)
        return Outcome::Gone;
    const Outcome outcome = removeNamed(item, parentFd, slash + 1);
    close(parentFd);
    return outcome;
}

// Writes the kept items' texts anew, when many items went; on failure the
// old texts stay.
void compactText(PayHandle *handle)
{
    const int count = handle->created_count;
    auto *items = static_cast<PayCreatedItem *>(
        pay_checked_alloc(sizeof(PayCreatedItem) * size_t(handle->created_capacity)));
    // This temporary handle is used only for its text fields, so storeText can rebuild the texts
    // into a new buffer.
    PayHandle fresh {};
    bool stored = items != nullptr;
    for (int i = 0; stored && i < count; ++i) {
        const PayCreatedItem &item = handle->created[i];
        const PayCreatedItem *last = i ? &items[i - 1] : nullptr;
        items[i] = item;
        items[i].destination
            = storeText(&fresh, textAt(handle, item.destination), last ? last->destination : -1);
        items[i].group = storeText(&fresh, textAt(handle, item.group), last ? last->group : -1);
        items[i].file = item.file < 0 ? -1 : storeText(&fresh, textAt(handle, item.file), -1);
        items[i].relative = storeText(&fresh, textAt(handle, item.relative), -1);
        // Every field must be stored before the new arrays can replace the old ones.
        stored = items[i].destination >= 0 && items[i].group >= 0 && items[i].relative >= 0
            && (item.file < 0 || items[i].file >= 0);
    }
    if (!stored) {
        memory_free(items);
        memory_free(fresh.created_text);
        return;
    }
    // The items and the text are replaced together, so that no offset ever points into a buffer it
    // was not made for.
    memory_free(handle->created);
    memory_free(handle->created_text);
    handle->created = items;
    handle->created_text = fresh.created_text;
    handle->created_text_length = fresh.created_text_length;
    handle->created_text_capacity = fresh.created_text_capacity;
}

void forgetGone(PayHandle *handle, const bool *gone)
{
    const int before = handle->created_count;
    int kept = 0;
    // The kept items keep their order, which the newest-first directory pass depends on.
    for (int i = 0; i < before; ++i) {
        if (!gone[i])
            handle->created[kept++] = handle->created[i];
    }
    handle->created_count = kept;
    // With no items left the whole text buffer can be reused. Otherwise the text is compacted only
    // when at least half went: 5 of 10 gone compacts, 4 of 10 does not.
    if (kept == 0)
        handle->created_text_length = 0;
    else if ((before - kept) * 2 >= before)
        compactText(handle);
}

void removeMatching(PayHandle *handle, const PayString *destination, const PayString *group,
    const PayString *file, int directoryFd, bool *gone)
{
    // Files go in a first pass, so a directory is usually empty by the time its turn comes.
    for (int i = 0; i < handle->created_count; ++i) {
        const PayCreatedItem &item = handle->created[i];
        if (!item.directory && matches(handle, item, destination, group, file))
            gone[i] = removeItem(handle, item, directoryFd) == Outcome::Gone;
    }
    // Newest first: a directory goes after everything made inside it.
    for (int i = handle->created_count - 1; i >= 0; --i) {
        const PayCreatedItem &item = handle->created[i];
        if (item.directory && matches(handle, item, destination, group, file))
            gone[i] = removeItem(handle, item, directoryFd) == Outcome::Gone;
    }
}

} // namespace

bool pay_record_created(
    PayHandle *handle, const PayCreatedNames &names, const struct stat &status, bool directory)
{
    // Room for the item and for the path buffer is secured before any text is stored.
    if (!growItems(handle) || (!handle->created_path && !(handle->created_path = pay_str_new())))
        return false;
    const int length = handle->created_text_length;
    const PayCreatedItem *last
        = handle->created_count ? &handle->created[handle->created_count - 1] : nullptr;
    PayCreatedItem item { storeText(handle, pay_text_of(names.destination),
                              last ? last->destination : -1),
        storeText(handle, pay_text_of(names.group), last ? last->group : -1),
        names.file ? storeText(handle, pay_text_of(names.file), -1) : -1,
        storeText(handle, pay_text_of(names.relative), -1), status.st_dev, status.st_ino,
        status.st_uid, directory ? timespec {} : status.st_ctim, directory };
    if (item.destination < 0 || item.group < 0 || (names.file && item.file < 0)
        || item.relative < 0) {
        // On a failed store the text length is rolled back, so texts stored partway through are
        // dropped with the item.
        handle->created_text_length = length;
        return false;
    }
    handle->created[handle->created_count++] = item;
    return true;
}

bool pay_reserve_created(PayHandle *handle, int more)
{
    return growItems(handle, more);
}

void pay_refresh_created(PayHandle *handle, const PayCreatedNames &names, const struct stat &status)
{
    // The search runs from the newest item and updates only the first file item that matches by
    // device, inode, relative path and destination. If nothing matches, nothing changes.
    for (int i = handle->created_count - 1; i >= 0; --i) {
        PayCreatedItem &item = handle->created[i];
        if (!item.directory && item.device == status.st_dev && item.inode == status.st_ino
            && strcmp(textAt(handle, item.relative), pay_text_of(names.relative)) == 0
            && strcmp(textAt(handle, item.destination), pay_text_of(names.destination)) == 0) {
            item.changed = status.st_ctim;
            return;
        }
    }
}

void pay_forget_created(PayHandle *handle)
{
    // Everything is freed and zeroed, so the next recorded item starts a new list.
    memory_free(handle->created);
    memory_free(handle->created_text);
    pay_str_free(handle->created_path);
    handle->created = nullptr;
    handle->created_count = 0;
    handle->created_capacity = 0;
    handle->created_text = nullptr;
    handle->created_text_length = 0;
    handle->created_text_capacity = 0;
    handle->created_path = nullptr;
}

void pay_remove_created(PayHandle *handle, const PayString *destination, const PayString *group,
    const PayString *file, int directoryFd)
{
    // With nothing recorded, the destination is not even resolved.
    if (handle->created_count == 0)
        return;
    PayString *chosen = pay_destination_or_default(destination);
    auto *gone
        = static_cast<bool *>(pay_checked_alloc(sizeof(bool) * size_t(handle->created_count)));
    // If the default destination or the flags cannot be allocated, nothing is removed or
    // forgotten.
    if (chosen && gone) {
        removeMatching(handle, chosen, group, file, directoryFd, gone);
        forgetGone(handle, gone);
    }
    memory_free(gone);
    pay_str_free(chosen);
}

int pay_remove(PayHandle *handle, const PayString *name, const PayString *destination)
{
    // A descriptor of -1 makes removal use whole paths.
    return pay_remove_at(handle, name, destination, -1);
}

// A file of that name, else a group of that name, else (empty) everything.
int pay_remove_at(
    PayHandle *handle, const PayString *name, const PayString *destination, int directory_fd)
{
    // A handle with no archive loaded removes nothing. Entry names are checked before group names,
    // so a name used for both picks the entry. A name that is neither removes nothing, and the
    // answer is always PAY_OK.
    if (!handle->loaded)
        return PAY_OK;
    if (pay_str_is_empty(name))
        pay_remove_created(handle, destination, nullptr, nullptr, directory_fd);
    else if (pay_lookup(handle->files, name))
        pay_remove_created(handle, destination, nullptr, name, directory_fd);
    else if (pay_lookup(handle->groups, name))
        pay_remove_created(handle, destination, name, nullptr, directory_fd);
    return PAY_OK;
}

int pay_remove_groups(PayHandle *handle, const PayString *name, const PayString *destination)
{
    // Unlike pay_remove_at, this does not check whether an archive is loaded, and a non-empty name
    // is looked up only among the groups.
    if (pay_str_is_empty(name)) {
        pay_remove_created(handle, destination, nullptr, nullptr, -1);
        return PAY_OK;
    }
    if (unsigned char *group = pay_lookup(handle->groups, name))
        pay_remove_group(handle, group, destination);
    return PAY_OK;
}

int pay_remove_group(PayHandle *handle, unsigned char *group, const PayString *destination)
{
    // The group's name is read from its record, so any record that holds that name selects the
    // same items.
    PayString *name = pay_get_text(group, PAY_GROUP_NAME, PAY_NAME_WIDTH);
    pay_remove_created(handle, destination, name, nullptr, -1);
    pay_str_free(name);
    return PAY_OK;
}

int pay_remove_file(PayHandle *handle, unsigned char *entry, const PayString *destination)
{
    PayString *name = pay_get_text(entry, PAY_ENTRY_NAME, PAY_NAME_WIDTH);
    pay_remove_created(handle, destination, nullptr, name, -1);
    pay_str_free(name);
    return PAY_OK;
}
