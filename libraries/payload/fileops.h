#ifndef FILEOPS_H
#define FILEOPS_H

#include "str.h"

#include <stdio.h>
#include <sys/stat.h>

// File-system calls on library strings. Each first turns every "\" of the
// path into "/", in the caller's string.

void pay_path_normalize(PayString *path);
int pay_unlink(PayString *path);
int pay_rmdir(PayString *path);
int pay_mkdir(PayString *path, mode_t mode);
int pay_chmod(PayString *path, mode_t mode);
int pay_stat(PayString *path, struct stat *status);
bool pay_exists(PayString *path);
// An empty path gives none without asking the system.
FILE *pay_open_stream(PayString *path, const char *mode);
// 0 for a path that does not exist.
mode_t pay_file_mode(PayString *path);
PayString *pay_file_extension(PayString *path);
PayString *pay_base_name(PayString *path);
PayString *pay_dir_name(PayString *path);
PayString *pay_split_base_name(PayString *path);
void pay_path_prepend(PayString *path, const PayString *prefix);
PayString *pay_split_first_component(PayString *path);
void pay_path_join(PayString *path, const PayString *part);
bool pay_change_directory(PayString *path);
// An empty string when the directory cannot be told.
PayString *pay_current_directory();

#endif
