#ifndef OFFSETPATCH_P_H
#define OFFSETPATCH_P_H

#include "archiveformat.h"

#include <stddef.h>

// Finds the offset string in a stub while it is copied, block by block,
// and later writes the trailer's position into the copy.
struct PayOffsetScan
{
    unsigned char pattern[PAY_OFFSET_STRING_SIZE];
    size_t patternLength;
    unsigned char carry[PAY_OFFSET_STRING_SIZE]; // the last bytes of the blocks seen so far
    size_t carryLength;
    long long scanned; // bytes seen so far
    long long first; // where the first match starts
    int matches;
};

void pay_offset_scan_start(PayOffsetScan *scan);
// A block callback for pay_copy_blocks; context is the scan.
void pay_offset_scan_block(unsigned char *block, size_t length, void *context);

// A stub that holds the string more than once cannot be patched safely.
int pay_offset_scan_result(const PayOffsetScan *scan, const char *stubName);

// Writes the decimal value over the matched string's "0" in the copy at fd;
// a stub without a match stays as it is. The digits must land on zero
// bytes of the stub, and one zero byte must remain after them.
int pay_offset_patch(const PayOffsetScan *scan, int fd, long long value, const char *stubName);

#endif
