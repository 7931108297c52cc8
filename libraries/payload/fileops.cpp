/*
 * Wraps POSIX file-system calls and path splitting around library strings. Every entry point first
 * rewrites each backslash in the caller's path to a slash, so the path is changed in place even by
 * queries. A null path, or one without data, reaches the system as "". Extension and base-name
 * queries work on a copy, while pay_split_base_name and the join, prepend and first-component
 * calls edit the caller's string.
 */
#include "fileops.h"

#include "memmanage.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

const char *pathText(PayString *path)
{
    pay_path_normalize(path);
    return path && path->data ? path->data : "";
}

PayString *splitCopyAfterLast(PayString *path, const char *separator)
{
    pay_path_normalize(path);
    PayString *copy = pay_str_copy(path);
    PayString *after = pay_str_split_last(copy, separator);
    // The copy is freed after the split, so the caller's string keeps its text apart from
    // normalization; the answer is whatever pay_str_split_last took off the copy.
    pay_str_free(copy);
    return after;
}

} // namespace

void pay_path_normalize(PayString *path)
{
    if (!path || !path->data)
        return;
    for (char *at = path->data; *at; ++at) {
        if (*at == '\\')
            *at = '/';
    }
}

int pay_unlink(PayString *path)
{
    return unlink(pathText(path));
}

int pay_rmdir(PayString *path)
{
    return rmdir(pathText(path));
}

int pay_mkdir(PayString *path, mode_t mode)
{
    return mkdir(pathText(path), mode);
}

int pay_chmod(PayString *path, mode_t mode)
{
    return chmod(pathText(path), mode);
}

int pay_stat(PayString *path, struct stat *status)
{
    return stat(pathText(path), status);
}

bool pay_exists(PayString *path)
{
    struct stat status;
    return pay_stat(path, &status) == 0;
}

FILE *pay_open_stream(PayString *path, const char *mode)
{
    const char *text = pathText(path);
    return *text ? fopen(text, mode) : nullptr;
}

mode_t pay_file_mode(PayString *path)
{
    struct stat status;
    return pay_stat(path, &status) == 0 ? status.st_mode : 0;
}

PayString *pay_file_extension(PayString *path)
{
    return splitCopyAfterLast(path, ".");
}

PayString *pay_base_name(PayString *path)
{
    return splitCopyAfterLast(path, "/");
}

PayString *pay_dir_name(PayString *path)
{
    pay_path_normalize(path);
    PayString *copy = pay_str_copy(path);
    // The split-off tail is freed at once, and what stays in the copy is the answer.
    pay_str_free(pay_str_split_last(copy, "/"));
    return copy;
}

PayString *pay_split_base_name(PayString *path)
{
    pay_path_normalize(path);
    return pay_str_split_last(path, "/");
}

void pay_path_prepend(PayString *path, const PayString *prefix)
{
    pay_path_normalize(path);
    pay_str_prepend(path, prefix, "/");
}

PayString *pay_split_first_component(PayString *path)
{
    pay_path_normalize(path);
    return pay_str_split_first(path, "/");
}

void pay_path_join(PayString *path, const PayString *part)
{
    pay_path_normalize(path);
    pay_str_join(path, part, "/");
}

bool pay_change_directory(PayString *path)
{
    // Checked before normalizing, so an empty path never reaches chdir.
    if (pay_str_is_empty(path))
        return false;
    return chdir(pathText(path)) == 0;
}

PayString *pay_current_directory()
{
    PayString *directory = pay_str_new();
    // Doubles the buffer from 256 bytes while getcwd reports ERANGE, up to 16 * PATH_MAX; with a
    // PATH_MAX of 4096 that makes nine tries, the last of 65536 bytes.
    for (size_t size = 256; directory && size <= 16 * PATH_MAX; size *= 2) {
        char *buffer = pay_str_reserve(directory, size);
        if (buffer && getcwd(buffer, directory->size))
            return directory;
        if (!buffer || errno != ERANGE)
            break;
    }
    // Any other failure, or running out of sizes, leaves the string emptied.
    pay_str_empty(directory);
    return directory;
}
