#include "memmanage.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace {

constexpr uint32_t kFrontGuard = 0x55AA55AA;
constexpr uint32_t kBackGuard = 0xAA55AA55;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kFrameBytes = 12;
constexpr size_t kLargestData = UINT32_MAX & ~size_t(3);

// Blocks this large are mapped on their own in huge pages: first touching
// every small page of a large directory costs more than reading it.
constexpr size_t kHugePage = 2 * 1024 * 1024;

size_t mappedLength(size_t framed)
{
    return (framed + kHugePage - 1) & ~(kHugePage - 1);
}

// Mapped with a huge page to spare and trimmed to a huge-page boundary.
// The advice is only a hint; the block is sound without it.
unsigned char *mapLarge(size_t framed)
{
    const size_t length = mappedLength(framed);
    const size_t spare = length + kHugePage;
    void *mapped = mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (start + spare > aligned + length)
        munmap(reinterpret_cast<void *>(aligned + length), start + spare - (aligned + length));
    auto *block = reinterpret_cast<unsigned char *>(aligned);
    madvise(block, length, MADV_HUGEPAGE);
    madvise(block, length, MADV_POPULATE_WRITE);
    return block;
}

unsigned char *obtain(size_t framed)
{
    if (framed >= kHugePage)
        return mapLarge(framed);
    // calloc leaves memory fresh from the system as it comes, already zero,
    // rather than filling it a second time.
    return static_cast<unsigned char *>(calloc(1, framed));
}

void release(unsigned char *block, size_t framed)
{
    if (framed >= kHugePage)
        munmap(block, mappedLength(framed));
    else
        free(block);
}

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
    auto *block = obtain(bytes + kFrameBytes);
    if (!block)
        return nullptr;
    writeWord(block, kFrontGuard);
    writeWord(block + 4, uint32_t(bytes));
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
    release(block, bytes + kFrameBytes);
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
