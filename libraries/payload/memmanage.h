#ifndef MEMMANAGE_H
#define MEMMANAGE_H

#include <stddef.h>

// The payload library's only allocator. Every block is framed by guard words,
// zero-filled and counted, so damage and leaks show up.

// Returns a zero-filled block of at least size bytes, or none when the system
// has no memory or the size cannot be framed.
void *pay_checked_alloc(size_t size);

// Checks both guards (a damaged block stops the process), releases the block
// and returns its data size; none gives 0.
size_t memory_free(void *data);

int memory_bytes_in_use();
int memory_blocks_in_use();

#endif
