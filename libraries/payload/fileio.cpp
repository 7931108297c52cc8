/*
 * Shared helpers for the library's file copies: out-of-memory and copy-failure reports, a write
 * loop that pushes out every byte, a read at the file position or at an offset, and a kernel-side
 * copy loop with a test for falling back to plain reads and writes. Every loop retries calls
 * interrupted by a signal.
 */
#include "fileio_p.h"

#include "payerror.h"

#include <cerrno>
#include <unistd.h>

const char *pay_text_of(const PayString *string)
{
    return string && string->data ? string->data : "";
}

const char kPayOutOfMemory[] = "Out of memory\n";

int pay_out_of_memory()
{
    return pay_error(PAY_ERROR_LEVEL, kPayOutOfMemory);
}

int pay_out_of_memory_unless(bool quiet)
{
    return quiet ? PAY_REPORTED : pay_out_of_memory();
}

int pay_copy_read_failed()
{
    // Prints errno in hex, so 28 appears as 0X0000001C.
    return pay_error(PAY_ERROR_LEVEL, "error copying file: 0X%08X\n", unsigned(errno));
}

int pay_copy_write_failed()
{
    return pay_error(
        PAY_ERROR_LEVEL, "error writing to file during copy: 0X%08X\n", unsigned(errno));
}

bool pay_write_all(int fd, const unsigned char *bytes, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        // An interrupted write is retried; a short write advances the pointer and writes the rest.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= size_t(written);
    }
    return true;
}

ssize_t pay_read_some(int fd, unsigned char *buffer, size_t length, long long offset)
{
    ssize_t got;
    do
        got = offset < 0 ? read(fd, buffer, length) : pread(fd, buffer, length, off_t(offset));
    while (got < 0 && errno == EINTR);
    return got;
}

ssize_t pay_copy_in_kernel(int input, off_t *from, int output, long long length, long long *copied)
{
    ssize_t moved = 0;
    long long left = length;
    while (length < 0 || left > 0) {
        // With no length it asks for 1 GiB at a time until copy_file_range returns 0 at the
        // input's end.
        const size_t ask = length < 0 ? size_t(1) << 30 : size_t(left);
        moved = copy_file_range(input, from, output, nullptr, ask, 0);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return moved;
        *copied += moved;
        left -= moved;
    }
    return moved;
}

bool pay_kernel_copy_unsupported(long long copied)
{
    // Holds only when nothing was copied, so a fallback never repeats bytes already moved.
    return copied == 0
        && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP);
}
