#include "archive_p.h"
#include "archiveformat.h"
#include "fileops.h"
#include "memmanage.h"
#include "unpack_p.h"

#include <cstring>

namespace {

// Appends path to relative, component by component: "" and "." vanish and
// ".." takes one back. False when a ".." would leave the destination.
bool appendNormalized(PayString *relative, const char *path)
{
    PayString *result = pay_str_copy(relative);
    PayString *rest = pay_str_new_utf8("");
    pay_set_raw(rest, path, strlen(path));
    pay_path_normalize(rest);
    bool inside = true;
    const char *at = rest->data;
    while (inside && at && *at) {
        const char *end = strchrnul(at, '/');
        const size_t length = size_t(end - at);
        if (length == 2 && memcmp(at, "..", 2) == 0) {
            const char *slash = strrchr(result->data ? result->data : "", '/');
            inside = !pay_str_is_empty(result);
            if (inside)
                pay_set_raw(result, result->data, slash ? size_t(slash - result->data) : 0);
        } else if (length > 0 && !(length == 1 && *at == '.')) {
            PayString *component = pay_str_new();
            pay_set_raw(component, at, length);
            pay_str_join(result, component, "/");
            pay_str_free(component);
        }
        at = *end ? end + 1 : end;
    }
    if (inside)
        pay_str_assign(result, relative);
    pay_str_free(rest);
    pay_str_free(result);
    return inside;
}

// The last component of a file's path must name the file itself.
bool namesAFile(const char *path)
{
    const char *slash = strrchr(path, '/');
    const char *backslash = strrchr(path, '\\');
    const char *last = slash > backslash ? slash + 1 : backslash ? backslash + 1 : path;
    return *last && strcmp(last, ".") != 0 && strcmp(last, "..") != 0;
}

PayPlacement reportBelowDestination(const char *format, const PayString *name)
{
    pay_error(PAY_ERROR_LEVEL, format, name && name->data ? name->data : "");
    return PayPlacement::BelowDestination;
}

PayPlacement reportEscape(const PayString *name)
{
    pay_error(PAY_ERROR_LEVEL, "Payload path leaves the destination: %s\n",
        name && name->data ? name->data : "");
    return PayPlacement::Failed;
}

// The group and its ancestors, outermost first. A missing parent or a
// cycle (a chain longer than there are groups) leaves the chain unknown.
struct Chain
{
    unsigned char **groups;
    int length;
};

PayPlacement collectChain(PayHandle *handle, unsigned char *group, Chain *chain)
{
    const int most = pay_hash_count(handle->groups) + 1;
    chain->groups
        = static_cast<unsigned char **>(pay_checked_alloc(sizeof(unsigned char *) * size_t(most)));
    chain->length = 0;
    if (!chain->groups)
        return PayPlacement::Failed;
    PayPlacement placement = PayPlacement::Exact;
    for (unsigned char *at = group; at && placement == PayPlacement::Exact;) {
        if (chain->length == most) {
            PayString *name = pay_get_text(group, PAY_GROUP_NAME, PAY_NAME_WIDTH);
            placement = reportBelowDestination("Payload group parents form a cycle :%s\n", name);
            pay_str_free(name);
            break;
        }
        chain->groups[chain->length++] = at;
        PayString *parent = pay_get_text(at, PAY_GROUP_PARENT, PAY_NAME_WIDTH);
        at = pay_str_is_empty(parent) ? nullptr : pay_lookup(handle->groups, parent);
        if (!pay_str_is_empty(parent) && !at)
            placement = reportBelowDestination("Payload group does not exist :%s\n", parent);
        pay_str_free(parent);
    }
    return placement;
}

bool makeLevel(PayUnpackContext *context, unsigned char *group, const PayString *relative)
{
    PayString *name = pay_get_text(group, PAY_GROUP_NAME, PAY_NAME_WIDTH);
    const PayCreatedOwner owner { group, name, nullptr };
    const mode_t mode = mode_t(pay_get_i32(group, PAY_GROUP_DIRECTORY_MODE));
    const int fd = pay_str_is_empty(relative)
        ? pay_context_destination(context, &owner, mode)
        : pay_context_directory(context, relative, owner, mode);
    pay_str_free(name);
    return fd >= 0;
}

PayPlacement placeChain(PayUnpackContext *context, const Chain &chain, PayString *relative)
{
    for (int level = chain.length - 1; level >= 0; --level) {
        unsigned char *group = chain.groups[level];
        PayString *directory = pay_get_text(group, PAY_GROUP_DIRECTORY, PAY_PATH_WIDTH);
        const bool inside = appendNormalized(relative, directory->data ? directory->data : "");
        pay_str_free(directory);
        if (!inside) {
            PayString *name = pay_get_text(group, PAY_GROUP_NAME, PAY_NAME_WIDTH);
            reportEscape(name);
            pay_str_free(name);
            return PayPlacement::Failed;
        }
        if (context && !makeLevel(context, group, relative))
            return PayPlacement::Failed;
    }
    return PayPlacement::Exact;
}

} // namespace

PayPlacement pay_place_group(
    PayHandle *handle, PayUnpackContext *context, unsigned char *group, PayString *relative)
{
    pay_str_empty(relative);
    Chain chain {};
    PayPlacement placement = collectChain(handle, group, &chain);
    if (placement == PayPlacement::Exact)
        placement = placeChain(context, chain, relative);
    if (placement != PayPlacement::Exact)
        pay_str_empty(relative);
    memory_free(chain.groups);
    return placement;
}

PayPlacement pay_place_entry(
    PayHandle *handle, PayUnpackContext *context, unsigned char *entry, PayString *relative)
{
    PayString *groupName = pay_get_text(entry, PAY_ENTRY_GROUP, PAY_NAME_WIDTH);
    unsigned char *group = pay_lookup(handle->groups, groupName);
    PayPlacement placement = group
        ? pay_place_group(handle, context, group, relative)
        : reportBelowDestination("Payload group does not exist :%s\n", groupName);
    pay_str_free(groupName);
    if (placement == PayPlacement::Failed)
        return placement;
    if (!group)
        pay_str_empty(relative);
    PayString *path = pay_get_text(entry, PAY_ENTRY_PATH, PAY_PATH_WIDTH);
    const char *text = path->data ? path->data : "";
    if (!namesAFile(text)) {
        pay_error(PAY_ERROR_LEVEL, "Payload path names no file: %s\n", text);
        placement = PayPlacement::Failed;
    } else if (!appendNormalized(relative, text)) {
        placement = reportEscape(path);
    }
    pay_str_free(path);
    return placement;
}

int pay_group_directory(PayHandle *handle, unsigned char *group, PayString *path, bool create)
{
    PayUnpackContext context {};
    if (create && !pay_context_open(&context, handle, path))
        return pay_error(PAY_ERROR_LEVEL, "Out of memory\n");
    PayString *relative = pay_str_new();
    const PayPlacement placement
        = pay_place_group(handle, create ? &context : nullptr, group, relative);
    pay_path_join(path, relative);
    pay_str_free(relative);
    if (create)
        pay_context_close(&context);
    return placement == PayPlacement::Exact ? PAY_OK : PAY_REPORTED;
}

int pay_group_path(PayHandle *handle, const PayString *destination, unsigned char *group,
    PayString *path, bool create)
{
    pay_str_assign(destination, path);
    return pay_group_directory(handle, group, path, create);
}

int pay_file_path(PayHandle *handle, const PayString *destination, unsigned char *entry,
    PayString *path, bool create)
{
    PayUnpackContext context {};
    if (create && !pay_context_open(&context, handle, destination))
        return pay_error(PAY_ERROR_LEVEL, "Out of memory\n");
    PayString *relative = pay_str_new();
    const PayPlacement placement
        = pay_place_entry(handle, create ? &context : nullptr, entry, relative);
    pay_str_assign(destination, path);
    if (placement != PayPlacement::Failed)
        pay_path_join(path, relative);
    pay_str_free(relative);
    if (create)
        pay_context_close(&context);
    return placement == PayPlacement::Exact ? PAY_OK : PAY_REPORTED;
}
