#ifndef FILEIO_P_H
#define FILEIO_P_H

#include "str.h"

#include <cstddef>
#include <sys/types.h>

// The file copies and common reports shared inside the payload library.

// Files of at least this size are copied in the kernel where it can,
// or else in blocks of this size.
constexpr long long kPayDirectCopyBytes = 1024 * 1024;

// The string's text, "" for none.
const char *pay_text_of(const PayString *string);
extern const char kPayOutOfMemory[];
// Reports kPayOutOfMemory; answers PAY_REPORTED.
int pay_out_of_memory();
// The same unless quiet, which reports nothing.
int pay_out_of_memory_unless(bool quiet);
// Report the errno of a failed read or write of copied data; answer
// PAY_REPORTED.
int pay_copy_read_failed();
int pay_copy_write_failed();

// False, with errno set, when a write failed or wrote nothing.
bool pay_write_all(int fd, const unsigned char *bytes, size_t length);
// From the offset, or from the file's position for a negative one.
ssize_t pay_read_some(int fd, unsigned char *buffer, size_t length, long long offset);
// Copies length bytes (a negative length: to the input's end) from the
// input, at *from or else its position, to the output's position, adding
// each part to *copied. Answers the last call's result: 0 at the input's
// end, negative with errno set for a failure.
ssize_t pay_copy_in_kernel(int input, off_t *from, int output, long long length, long long *copied);
// Whether a kernel copy failed only because these files cannot take it,
// before it moved anything, so that it can be made another way.
bool pay_kernel_copy_unsupported(long long copied);

#endif
