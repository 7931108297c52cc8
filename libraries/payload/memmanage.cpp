#include "memmanage.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kFrontGuard = 0x55AA55AA;
constexpr uint32_t kBackGuard = 0xAA55AA55;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kFrameBytes = 12;
constexpr size_t kLargestData = UINT32_MAX & ~size_t(3);

unsigned long long bytesInUse = 0;
unsigned long long blocksInUse = 0;

uint32_t readWord(const unsigned char *at)
{
    uint32_t value;
    memcpy(&value, at, sizeof value);
    return value;
}

void writeWord(unsigned char *at, uint32_t value)
{
    memcpy(at, &value, sizeof value);
}

int saturated(unsigned long long value)
{
    return value > INT_MAX ? INT_MAX : int(value);
}

// Explicit rather than assert(): a damaged block must stop the program in
// every build type, with the message this allocator has always printed.
void checkGuard(bool intact, int line, const char *expression)
{
    if (intact)
        return;
    fprintf(stderr, "libraries/payload/memmanage.cpp:%d: memory_free: Assertion `%s' failed.\n",
        line, expression);
    abort();
}

} // namespace

void *pay_checked_alloc(size_t size)
{
    if (size > kLargestData)
        return nullptr;
    const size_t bytes = (size + 3) & ~size_t(3);
    auto *block = static_cast<unsigned char *>(malloc(bytes + kFrameBytes));
    if (!block)
        return nullptr;
    writeWord(block, kFrontGuard);
    writeWord(block + 4, uint32_t(bytes));
    memset(block + kHeaderBytes, 0, bytes);
    writeWord(block + kHeaderBytes + bytes, kBackGuard);
    bytesInUse += bytes + kFrameBytes;
    ++blocksInUse;
    return block + kHeaderBytes;
}

size_t memory_free(void *data)
{
    if (!data)
        return 0;
    auto *block = static_cast<unsigned char *>(data) - kHeaderBytes;
    checkGuard(readWord(block) == kFrontGuard, 46, "*(long*)mem == 0x55AA55AA");
    const size_t bytes = readWord(block + 4);
    checkGuard(readWord(block + kHeaderBytes + bytes) == kBackGuard, 47,
        "*(long*)(mem + sizeof(long) + 4 + bytes) == 0xAA55AA55");
    free(block);
    bytesInUse -= bytes + kFrameBytes;
    --blocksInUse;
    return bytes;
}

int memory_bytes_in_use()
{
    return saturated(bytesInUse);
}

int memory_blocks_in_use()
{
    return saturated(blocksInUse);
}
