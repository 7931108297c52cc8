/*
 * Copies a byte range from one stream to another through one 64 KiB heap buffer, and hands each
 * block to an optional callback before it is written. A length of 0 copies up to the end of the
 * input.
 */
#include "fileio_p.h"
#include "memmanage.h"
#include "payarchive.h"

namespace {

constexpr long long kBlockBytes = 65536;

long long firstAsk(long long length)
{
    // A length below one block asks for just that much. Zero, meaning no limit, asks for whole
    // blocks.
    return length > 0 && length < kBlockBytes ? length : kBlockBytes;
}

} // namespace

long long pay_copy_blocks(
    FILE *input, FILE *output, long long length, PayBlockCallback callback, void *context)
{
    // A negative length copies nothing.
    if (length < 0)
        return 0;
    auto *buffer = static_cast<unsigned char *>(pay_checked_alloc(kBlockBytes));
    if (!buffer)
        return 0;
    long long total = 0;
    long long ask = firstAsk(length);
    for (;;) {
        const size_t got = fread(buffer, 1, size_t(ask), input);
        // A read error answers 0 even though earlier blocks were already written.
        if (got == 0 && ferror(input)) {
            pay_copy_read_failed();
            total = 0;
        }
        if (got == 0)
            break;
        if (callback)
            callback(buffer, got, context);
        if (fwrite(buffer, 1, got, output) < got && ferror(output)) {
            pay_copy_write_failed();
            total = 0;
            break;
        }
        total += (long long)got;
        // With a limit, each read asks only for what remains: 70000 bytes are read as 65536 and
        // then 4464.
        if (length > 0) {
            length -= (long long)got;
            if (length == 0)
                break;
            ask = length < kBlockBytes ? length : kBlockBytes;
        }
    }
    memory_free(buffer);
    return total;
}

long long pay_copy(FILE *input, FILE *output, long long length)
{
    return pay_copy_blocks(input, output, length, nullptr, nullptr);
}
