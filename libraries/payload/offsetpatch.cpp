/*
 * Finds the stub's offset marker as its bytes stream past, then patches a decimal value into the
 * written copy. pay_offset_scan_start must come first. pay_offset_scan_block is then fed
 * consecutive blocks, and it carries a short tail between them so that a match split across two
 * blocks is still found. Each match is counted, but only the first one's position is kept. After
 * the copy, pay_offset_scan_result refuses a stub with several matches, and pay_offset_patch
 * writes the value in place with pread/pwrite.
 */
#include "offsetpatch_p.h"

#include "payerror.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Taken from the program's own offset string, up to its colon, and a "0":
// the writer holds no copy of its own that a stub could contain twice.
size_t buildPattern(unsigned char *pattern)
{
    size_t length = 0;
    // Stops two bytes short of the array so that the ':' and '0' appended below always fit.
    while (length + 2 < PAY_OFFSET_STRING_SIZE && pay_offset_string[length] != ':') {
        pattern[length] = static_cast<unsigned char>(pay_offset_string[length]);
        ++length;
    }
    pattern[length++] = ':';
    pattern[length++] = '0';
    return length;
}

void count(PayOffsetScan *scan, long long position)
{
    if (scan->matches++ == 0)
        scan->first = position;
}

// Matches that start in the carried bytes and end in this block.
void scanBoundary(PayOffsetScan *scan, const unsigned char *block, size_t length)
{
    unsigned char window[2 * PAY_OFFSET_STRING_SIZE];
    // Taking patternLength - 1 bytes from the block is enough to complete any match that starts in
    // the carry.
    const size_t fromBlock = length < scan->patternLength ? length : scan->patternLength - 1;
    memcpy(window, scan->carry, scan->carryLength);
    memcpy(window + scan->carryLength, block, fromBlock);
    const size_t windowLength = scan->carryLength + fromBlock;
    // Only matches starting inside the carry are counted here; those starting in the block are
    // left to scanInside, so no match is counted twice.
    for (size_t at = 0; at < scan->carryLength && at + scan->patternLength <= windowLength; ++at) {
        if (memcmp(window + at, scan->pattern, scan->patternLength) == 0)
            count(scan, scan->scanned - (long long)scan->carryLength + (long long)at);
    }
}

void scanInside(PayOffsetScan *scan, const unsigned char *block, size_t length)
{
    const unsigned char *at = block;
    const unsigned char *end = block + length;
    while (size_t(end - at) >= scan->patternLength) {
        const void *found = memmem(at, size_t(end - at), scan->pattern, scan->patternLength);
        if (!found)
            return;
        at = static_cast<const unsigned char *>(found);
        count(scan, scan->scanned + (at - block));
        // Steps one byte past the match rather than past its whole length, so overlapping matches
        // are each counted.
        ++at;
    }
}

// Keeps the last pattern length - 1 bytes seen, for the next boundary.
void carryTail(PayOffsetScan *scan, const unsigned char *block, size_t length)
{
    const size_t keep = scan->patternLength - 1;
    if (length >= keep) {
        memcpy(scan->carry, block + length - keep, keep);
        scan->carryLength = keep;
        return;
    }
    // Example: with keep 5, a 5-byte carry and a 2-byte block give a total of 7 and drop 2,
    // leaving carry bytes 2..4 followed by the two new bytes.
    const size_t total = scan->carryLength + length;
    const size_t drop = total > keep ? total - keep : 0;
    memmove(scan->carry, scan->carry + drop, scan->carryLength - drop);
    memcpy(scan->carry + scan->carryLength - drop, block, length);
    scan->carryLength = total - drop;
}

bool readAt(int fd, unsigned char *buffer, size_t length, long long position)
{
    ssize_t got;
    do
        got = pread(fd, buffer, length, off_t(position));
    while (got < 0 && errno == EINTR);
    // A short transfer counts as failure, the same as an error.
    return got == ssize_t(length);
}

bool writeAt(int fd, const char *bytes, size_t length, long long position)
{
    ssize_t written;
    do
        written = pwrite(fd, bytes, length, off_t(position));
    while (written < 0 && errno == EINTR);
    return written == ssize_t(length);
}

// The "0" and, after it, zero bytes for the other digits and the terminator.
bool hasRoom(const unsigned char *area, size_t digits)
{
    if (area[0] != '0')
        return false;
    // Example: for the value 12345 (5 digits) the six bytes must read '0' followed by five zeros;
    // the digits fill five of them and the last stays as the terminator.
    for (size_t i = 1; i <= digits; ++i) {
        if (area[i] != 0)
            return false;
    }
    return true;
}

} // namespace

void pay_offset_scan_start(PayOffsetScan *scan)
{
    memset(scan, 0, sizeof *scan);
    scan->patternLength = buildPattern(scan->pattern);
    scan->first = -1;
}

void pay_offset_scan_block(unsigned char *block, size_t length, void *context)
{
    auto *scan = static_cast<PayOffsetScan *>(context);
    // The boundary check reads the previous carry, so it must run before carryTail replaces it,
    // and scanned must still hold this block's start offset.
    scanBoundary(scan, block, length);
    scanInside(scan, block, length);
    carryTail(scan, block, length);
    scan->scanned += (long long)length;
}

int pay_offset_scan_result(const PayOffsetScan *scan, const char *stubName)
{
    if (scan->matches <= 1)
        return PAY_OK;
    return pay_error(PAY_ERROR_LEVEL, "Offset string found %d times in stub file: %s\n",
        scan->matches, stubName);
}

int pay_offset_patch(const PayOffsetScan *scan, int fd, long long value, const char *stubName)
{
    if (scan->matches == 0)
        return PAY_OK;
    char digits[24];
    const size_t length = size_t(snprintf(digits, sizeof digits, "%lld", value));
    // The match starts at first, so this is the position of the pattern's trailing '0'.
    const long long at = scan->first + (long long)scan->patternLength - 1;
    unsigned char area[sizeof digits + 1];
    // The digits and their terminator must lie within the bytes that were scanned.
    if (at + (long long)length + 1 > scan->scanned || !readAt(fd, area, length + 1, at)
        || !hasRoom(area, length))
        return pay_error(PAY_ERROR_LEVEL, "Offset string has no room in stub file: %s\n", stubName);
    if (!writeAt(fd, digits, length, at))
        return pay_error(
            PAY_ERROR_LEVEL, "Could not patch offset string: 0X%08X\n", unsigned(errno));
    return PAY_OK;
}
