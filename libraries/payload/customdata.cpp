/*
 * Rewrites an archive's custom data inside an existing file, without changing the file's size or
 * any other byte. It first checks that the last bytes of the file form a trailer bearing the
 * handle's marker, and that the custom data area recorded there is large enough for the handle's
 * data.
 */
#include "archive_p.h"
#include "archiveformat.h"
#include "fileops.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole trailer must be read back from the last PAY_TRAILER_SIZE bytes; a short read fails the
// check.
bool readTrailer(int fd, long long size, unsigned char *trailer)
{
    return size >= PAY_TRAILER_SIZE
        && pread(fd, trailer, PAY_TRAILER_SIZE, off_t(size - PAY_TRAILER_SIZE)) == PAY_TRAILER_SIZE;
}

bool writeAt(int fd, const unsigned char *data, size_t length, long long position)
{
    while (length > 0) {
        // The write is retried when a signal interrupts it, and resumes after short writes. A
        // write of zero bytes fails instead of looping.
        const ssize_t written = pwrite(fd, data, length, off_t(position));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= size_t(written);
        position += written;
    }
    return true;
}

} // namespace

// Only an archive whose trailer ends the file is rewritten, and only inside
// its custom data area.
int pay_write_custom_data(PayHandle *handle, FILE *file)
{
    // Flushing first sends the stream's buffered bytes to the file before the descriptor is used
    // directly for reading and writing.
    if (!file || fflush(file) != 0)
        return pay_no_archive("no file");
    const int fd = fileno(file);
    struct stat status;
    unsigned char trailer[PAY_TRAILER_SIZE];
    if (fstat(fd, &status) != 0 || !readTrailer(fd, status.st_size, trailer)
        || !pay_marker_matches(trailer, handle->marker))
        return pay_no_archive("no trailer at the end of the file");
    const long long stored = pay_get_i32(trailer, PAY_TRAILER_CUSTOM_LENGTH);
    // The stored length must fit in front of the trailer.
    if (stored < 0 || stored + PAY_TRAILER_SIZE > status.st_size)
        return pay_no_archive("custom data length does not fit the file");
    if (stored < handle->custom_length)
        return pay_error(PAY_ERROR_LEVEL, "File custom data area is too small");
    // The data start where the stored area begins: in a file of 10000 bytes with an area of 100,
    // at 10000 - 76 - 100 = 9824. Shorter data leave the rest of the area as it was.
    const long long start = status.st_size - PAY_TRAILER_SIZE - stored;
    if (!writeAt(fd, handle->custom_data, size_t(handle->custom_length), start))
        return pay_error(PAY_ERROR_LEVEL, "Could not write custom data: 0X%08X\n", unsigned(errno));
    return PAY_OK;
}

int pay_write_custom_data_file(PayHandle *handle, const PayString *file_name)
{
    PayString *name = pay_str_copy(file_name);
    // The stream is opened for reading and writing without truncating the file, and closed on
    // exec.
    FILE *file = pay_open_stream(name, "r+e");
    pay_str_free(name);
    if (!file)
        return pay_error(PAY_ERROR_LEVEL, "Could not open file");
    const int code = pay_write_custom_data(handle, file);
    // A failed close is reported only when the write itself succeeded, so the first error is the
    // one answered.
    if (fclose(file) != 0 && code == PAY_OK)
        return pay_error(PAY_ERROR_LEVEL, "Could not write custom data: 0X%08X\n", unsigned(errno));
    return code;
}
