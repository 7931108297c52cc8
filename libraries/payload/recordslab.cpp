#include "archive_p.h"
#include "memmanage.h"

#include <cstring>

// Records follow the header.
struct PaySlab
{
    PaySlab *next;
    size_t capacity;
    size_t used;
};

namespace {

// Enough for the records of a small archive, in small pages.
constexpr size_t kFirstSlab = 64 * 1024;
// A little under two huge pages, so that the allocator maps a later slab
// as whole huge pages and touches them at once, not 4 KiB at a time.
constexpr size_t kLaterSlab = 4 * 1024 * 1024 - 4096;

unsigned char *recordsOf(PaySlab *slab)
{
    return reinterpret_cast<unsigned char *>(slab + 1);
}

PaySlab *slabWithRoom(PayHandle *handle, size_t size)
{
    PaySlab *slab = handle->slabs;
    if (slab && slab->capacity - slab->used >= size)
        return slab;
    const size_t bytes = slab ? kLaterSlab : kFirstSlab;
    auto *fresh = static_cast<PaySlab *>(pay_checked_alloc(bytes));
    if (!fresh)
        return nullptr;
    fresh->next = slab;
    fresh->capacity = bytes - sizeof(PaySlab);
    fresh->used = 0;
    handle->slabs = fresh;
    return fresh;
}

} // namespace

unsigned char *pay_slab_copy(PayHandle *handle, const unsigned char *record, int size)
{
    PaySlab *slab = slabWithRoom(handle, size_t(size));
    if (!slab)
        return nullptr;
    unsigned char *place = recordsOf(slab) + slab->used;
    memcpy(place, record, size_t(size));
    slab->used += size_t(size);
    return place;
}

void pay_free_slabs(PayHandle *handle)
{
    while (PaySlab *slab = handle->slabs) {
        handle->slabs = slab->next;
        memory_free(slab);
    }
}
