#include "archive_p.h"
#include "archiveformat.h"
#include "memmanage.h"

#include <cstring>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void freeItem(PayCreatedItem *item)
{
    for (PayString *string : { item->path, item->destination, item->group, item->file })
        pay_str_free(string);
}

bool grow(PayHandle *handle)
{
    if (handle->created_count < handle->created_capacity)
        return true;
    const int capacity = handle->created_capacity ? handle->created_capacity * 2 : 16;
    auto *items = static_cast<PayCreatedItem *>(
        pay_checked_alloc(sizeof(PayCreatedItem) * size_t(capacity)));
    if (!items)
        return false;
    if (handle->created)
        memcpy(items, handle->created, sizeof(PayCreatedItem) * size_t(handle->created_count));
    memory_free(handle->created);
    handle->created = items;
    handle->created_capacity = capacity;
    return true;
}

bool matches(const PayCreatedItem &item, const PayString *destination, const PayString *group,
    const PayString *file)
{
    if (pay_str_compare(item.destination, destination) != 0)
        return false;
    if (file)
        return item.file && pay_str_compare(item.file, file) == 0;
    return !group || pay_str_compare(item.group, group) == 0;
}

enum class Outcome { Gone, Kept };

bool sameObject(const PayCreatedItem &item, const struct stat &status)
{
    if (status.st_dev != item.device || status.st_ino != item.inode || status.st_uid != item.owner)
        return false;
    if (item.directory)
        return S_ISDIR(status.st_mode);
    return S_ISREG(status.st_mode) && status.st_ctim.tv_sec == item.changed.tv_sec
        && status.st_ctim.tv_nsec == item.changed.tv_nsec;
}

// Only the very file or directory that was created is removed; anything
// else at its path now is left alone and forgotten.
Outcome removeItem(const PayCreatedItem &item)
{
    struct stat status;
    if (lstat(item.path->data, &status) != 0 || !sameObject(item, status))
        return Outcome::Gone;
    const int result = item.directory ? rmdir(item.path->data) : unlink(item.path->data);
    return result == 0 ? Outcome::Gone : Outcome::Kept;
}

void forgetGone(PayHandle *handle, const bool *gone)
{
    int kept = 0;
    for (int i = 0; i < handle->created_count; ++i) {
        if (gone[i])
            freeItem(&handle->created[i]);
        else
            handle->created[kept++] = handle->created[i];
    }
    handle->created_count = kept;
}

void removeMatching(PayHandle *handle, const PayString *destination, const PayString *group,
    const PayString *file, bool *gone)
{
    for (int i = 0; i < handle->created_count; ++i) {
        const PayCreatedItem &item = handle->created[i];
        if (!item.directory && matches(item, destination, group, file))
            gone[i] = removeItem(item) == Outcome::Gone;
    }
    // Newest first: a directory goes after everything made inside it.
    for (int i = handle->created_count - 1; i >= 0; --i) {
        const PayCreatedItem &item = handle->created[i];
        if (item.directory && matches(item, destination, group, file))
            gone[i] = removeItem(item) == Outcome::Gone;
    }
}

} // namespace

bool pay_record_created(PayHandle *handle, const PayCreatedItem &item)
{
    if (!grow(handle))
        return false;
    PayCreatedItem copy { pay_str_copy(item.path), pay_str_copy(item.destination),
        pay_str_copy(item.group), pay_str_copy(item.file), item.device, item.inode, item.owner,
        item.changed, item.directory };
    if (!copy.path || !copy.destination || !copy.group || (item.file && !copy.file)) {
        freeItem(&copy);
        return false;
    }
    handle->created[handle->created_count++] = copy;
    return true;
}

void pay_refresh_created(PayHandle *handle, const PayString *path, const struct stat &status)
{
    for (int i = handle->created_count - 1; i >= 0; --i) {
        PayCreatedItem &item = handle->created[i];
        if (!item.directory && item.device == status.st_dev && item.inode == status.st_ino
            && pay_str_compare(item.path, path) == 0) {
            item.changed = status.st_ctim;
            return;
        }
    }
}

void pay_forget_created(PayHandle *handle)
{
    for (int i = 0; i < handle->created_count; ++i)
        freeItem(&handle->created[i]);
    memory_free(handle->created);
    handle->created = nullptr;
    handle->created_count = 0;
    handle->created_capacity = 0;
}

void pay_remove_created(
    PayHandle *handle, const PayString *destination, const PayString *group, const PayString *file)
{
    if (handle->created_count == 0)
        return;
    PayString *chosen = pay_destination_or_default(destination);
    auto *gone
        = static_cast<bool *>(pay_checked_alloc(sizeof(bool) * size_t(handle->created_count)));
    if (chosen && gone) {
        removeMatching(handle, chosen, group, file, gone);
        forgetGone(handle, gone);
    }
    memory_free(gone);
    pay_str_free(chosen);
}

int pay_remove(PayHandle *handle, const PayString *name, const PayString *destination)
{
    if (!handle->loaded)
        return PAY_OK;
    unsigned char *entry = pay_str_is_empty(name) ? nullptr : pay_lookup(handle->files, name);
    if (entry)
        return pay_remove_file(handle, entry, destination);
    return pay_remove_groups(handle, name, destination);
}

int pay_remove_groups(PayHandle *handle, const PayString *name, const PayString *destination)
{
    if (pay_str_is_empty(name)) {
        pay_remove_created(handle, destination, nullptr, nullptr);
        return PAY_OK;
    }
    if (unsigned char *group = pay_lookup(handle->groups, name))
        pay_remove_group(handle, group, destination);
    return PAY_OK;
}

int pay_remove_group(PayHandle *handle, unsigned char *group, const PayString *destination)
{
    PayString *name = pay_get_text(group, PAY_GROUP_NAME, PAY_NAME_WIDTH);
    pay_remove_created(handle, destination, name, nullptr);
    pay_str_free(name);
    return PAY_OK;
}

int pay_remove_file(PayHandle *handle, unsigned char *entry, const PayString *destination)
{
    PayString *name = pay_get_text(entry, PAY_ENTRY_NAME, PAY_NAME_WIDTH);
    pay_remove_created(handle, destination, nullptr, name);
    pay_str_free(name);
    return PAY_OK;
}
