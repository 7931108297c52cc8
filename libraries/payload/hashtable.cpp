/*
 * Maps string keys to value pointers owned by the caller, using two structures over the same
 * nodes. Buckets chosen by hashString keep their nodes in insertion order, with tails making each
 * append constant time, and they set the iteration order. A separate open-addressed index, probed
 * linearly by a hash of the whole text, serves every lookup and insert, and it is rebuilt larger
 * whenever it would pass half full. ByteMeter records in the table how much the allocator's usage
 * changed across each insert and clear. Iterators are heap blocks that the caller releases with
 * pay_hash_iterator_free.
 */
#include "hashtable.h"

#include "memmanage.h"

#include <cstdint>
#include <cstring>

namespace {

int compareStrings(const void *key, const void *other)
{
    // findNode only tests the result for 0, meaning equal keys.
    return pay_str_compare(
        static_cast<const PayString *>(key), static_cast<const PayString *>(other));
}

// Texts longer than four bytes hash by their first four, read little-endian;
// shorter ones by their bytes taken as signed values.
unsigned hashString(const void *key)
{
    const auto *string = static_cast<const PayString *>(key);
    const auto *text = reinterpret_cast<const unsigned char *>(string->data ? string->data : "");
    const size_t length = strlen(reinterpret_cast<const char *>(text));
    // Example: "abc" hashes to 0x616263, while "hello" and "hellish" both hash to 0x6C6C6568 and
    // share a bucket; in a short text a byte above 0x7F sets every higher bit.
    if (length > 4)
        return uint32_t(text[0]) | uint32_t(text[1]) << 8 | uint32_t(text[2]) << 16
            | uint32_t(text[3]) << 24;
    uint32_t hash = 0;
    for (size_t i = 0; i < length; ++i)
        hash = hash << 8 | uint32_t(int32_t(static_cast<signed char>(text[i])));
    return hash;
}

// What the operations record names for a key's copy and release. A node
// holds its key's copy in its own block (newNode), freed with the node, so
// the table never calls these.
void *copyString(const void *key)
{
    return pay_str_copy(static_cast<const PayString *>(key));
}

void freeString(void *key)
{
    pay_str_free(static_cast<PayString *>(key));
}

// Counts what the allocator hands the table between construction and destruction.
class ByteMeter
{
public:
    explicit ByteMeter(PayHashTable *table)
        : m_table(table)
        , m_before(memory_bytes_in_use())
    { }
    ~ByteMeter()
    {
        // Adds the change in allocator usage, which is negative when the operation freed memory,
        // as in pay_hash_clear.
        if (m_table)
            m_table->bytes += memory_bytes_in_use() - m_before;
    }
    ByteMeter(const ByteMeter &) = delete;
    ByteMeter &operator=(const ByteMeter &) = delete;

private:
    PayHashTable *m_table;
    int m_before;
};

unsigned bucketOf(const PayHashTable *table, const PayString *key)
{
    // The bucket only sets iteration order, since lookups go through the index.
    return table->operations->hash(key) % unsigned(table->bucket_count);
}

PayHashIterator *newIterator(PayHashTable *table, int bucket, PayHashNode *node)
{
    // Each iterator is its own allocation and must be passed to pay_hash_iterator_free.
    auto *iterator = static_cast<PayHashIterator *>(pay_checked_alloc(sizeof(PayHashIterator)));
    if (iterator)
        *iterator = { bucket, node, table };
    return iterator;
}

unsigned wholeTextHash(const PayString *key)
{
    // Folds in every byte, an xor and then a multiply; unlike hashString it reads the whole text,
    // so keys that share a prefix spread across the index.
    uint32_t hash = 2166136261u;
    for (const char *at = key->data ? key->data : ""; *at; ++at)
        hash = (hash ^ static_cast<unsigned char>(*at)) * 16777619u;
    return hash;
}

PayHashNode *findNode(const PayHashTable *table, const PayString *key, unsigned textHash)
{
    // Before the first insert there is no index, so nothing is found.
    if (!table->index)
        return nullptr;
    const unsigned mask = unsigned(table->index_size) - 1;
    // index_size is 64 times a power of two, so the mask wraps the probe; with 64 slots, a hash
    // ending in 0x7F starts at slot 63 and wraps to 0. Probing stops at the first empty slot, and
    // one always exists because the index stays at most half full.
    for (unsigned slot = textHash & mask; PayHashNode *node = table->index[slot];
         slot = (slot + 1) & mask) {
        // The stored whole-text hash is compared first, so most slots are passed over without a
        // string comparison.
        if (node->text_hash == textHash && table->operations->compare(node->key, key) == 0)
            return node;
    }
    return nullptr;
}

void placeInIndex(PayHashNode **index, int size, PayHashNode *node)
{
    const unsigned mask = unsigned(size) - 1;
    unsigned slot = node->text_hash & mask;
    // Same start and step as findNode, so a placed node is found again.
    while (index[slot])
        slot = (slot + 1) & mask;
    index[slot] = node;
}

// Keeps the index at most half full.
bool reserveIndex(PayHashTable *table)
{
    // Grows when count + 1 would fill more than half. Example: with 64 slots and 32 nodes, (32 +
    // 1) * 2 = 66 exceeds 64, so the next insert doubles the index to 128 slots and re-places the
    // 32 nodes.
    if (table->index && (table->count + 1) * 2 <= table->index_size)
        return true;
    const int size = table->index_size ? table->index_size * 2 : 64;
    auto *index
        = static_cast<PayHashNode **>(pay_checked_alloc(sizeof(PayHashNode *) * size_t(size)));
    if (!index)
        return false;
    // Rebuilt from the buckets, which hold every node; the old index is freed only after the new
    // one is complete, so a failed allocation leaves the table as it was.
    for (int bucket = 0; bucket < table->bucket_count; ++bucket) {
        for (PayHashNode *node = table->buckets[bucket]; node; node = node->next)
            placeInIndex(index, size, node);
    }
    memory_free(table->index);
    table->index = index;
    table->index_size = size;
    return true;
}

// The node and its copy of the key in one block: one allocation a key.
PayHashNode *newNode(const PayString *key)
{
    const char *text = key->data ? key->data : "";
    const size_t length = strlen(text);
    auto *node = static_cast<PayHashNode *>(
        pay_checked_alloc(sizeof(PayHashNode) + sizeof(PayString) + length + 1));
    if (!node)
        return nullptr;
    // Layout: the node, then the PayString, then the text with its zero, all released by one
    // memory_free of the node.
    auto *copy = reinterpret_cast<PayString *>(node + 1);
    copy->data = reinterpret_cast<char *>(copy + 1);
    copy->size = length + 1;
    memcpy(copy->data, text, length + 1);
    node->key = copy;
    return node;
}

void skipEmptyBuckets(PayHashIterator *iterator)
{
    const PayHashTable *table = iterator->table;
    // Moves to the next bucket that has a node, or stops at bucket_count with no node, the same
    // position pay_hash_end builds.
    while (!iterator->node && ++iterator->bucket < table->bucket_count)
        iterator->node = table->buckets[iterator->bucket];
}

} // namespace

PayHashTable *pay_hash_create(int bucket_count)
{
    // A count of zero or less gives no table.
    if (bucket_count < 1)
        return nullptr;
    const int before = memory_bytes_in_use();
    auto *table = static_cast<PayHashTable *>(pay_checked_alloc(sizeof(PayHashTable)));
    if (!table)
        return nullptr;
    table->buckets = static_cast<PayHashNode **>(
        pay_checked_alloc(sizeof(PayHashNode *) * size_t(bucket_count)));
    table->tails = static_cast<PayHashNode **>(
        pay_checked_alloc(sizeof(PayHashNode *) * size_t(bucket_count)));
    table->operations
        = static_cast<PayHashOperations *>(pay_checked_alloc(sizeof(PayHashOperations)));
    // If any of the three allocations failed, all four blocks are released and no table is
    // returned.
    if (!table->buckets || !table->tails || !table->operations) {
        memory_free(table->buckets);
        memory_free(table->tails);
        memory_free(table->operations);
        memory_free(table);
        return nullptr;
    }
    *table->operations = { sizeof(PayString), sizeof(void *), compareStrings, hashString,
        copyString, freeString, true, false };
    table->bucket_count = bucket_count;
    // Counts the table, both bucket arrays and the operations record.
    table->bytes = memory_bytes_in_use() - before;
    return table;
}

void pay_hash_destroy(PayHashTable *table)
{
    if (!table)
        return;
    // Clears first, so the nodes and the index are released while the bucket arrays that reach
    // them still exist.
    pay_hash_clear(table);
    memory_free(table->buckets);
    memory_free(table->tails);
    memory_free(table->operations);
    memory_free(table);
}

void pay_hash_clear(PayHashTable *table)
{
    ByteMeter meter(table);
    // Freeing a node also frees its key, which lives in the node's block.
    for (int bucket = 0; bucket < table->bucket_count; ++bucket) {
        PayHashNode *node = table->buckets[bucket];
        while (node) {
            PayHashNode *next = node->next;
            memory_free(node);
            node = next;
        }
        table->buckets[bucket] = nullptr;
        table->tails[bucket] = nullptr;
    }
    memory_free(table->index);
    table->index = nullptr;
    table->index_size = 0;
    table->count = 0;
}

PayHashNode *pay_hash_insert(PayHashTable *table, const PayString *key, void *value)
{
    const unsigned textHash = wholeTextHash(key);
    // A key already present keeps its node and its position; only the value is replaced, and
    // nothing is allocated.
    if (PayHashNode *existing = findNode(table, key, textHash)) {
        existing->value = value;
        return existing;
    }
    // Metered from here, so the byte count includes both index growth and the new node.
    ByteMeter meter(table);
    // The index grows before the node exists, so a failed growth adds nothing to the table.
    if (!reserveIndex(table))
        return nullptr;
    auto *node = newNode(key);
    if (!node)
        return nullptr;
    node->value = value;
    node->text_hash = textHash;
    const unsigned bucket = bucketOf(table, key);
    // Appending at the tail keeps each bucket in insertion order for iteration.
    if (table->tails[bucket])
        table->tails[bucket]->next = node;
    else
        table->buckets[bucket] = node;
    table->tails[bucket] = node;
    placeInIndex(table->index, table->index_size, node);
    ++table->count;
    return node;
}

PayHashIterator *pay_hash_find(PayHashTable *table, const PayString *key)
{
    PayHashNode *node = findNode(table, key, wholeTextHash(key));
    // A missing key yields a newly allocated end iterator, which must also be freed.
    return node ? newIterator(table, int(bucketOf(table, key)), node) : pay_hash_end(table);
}

bool pay_hash_contains(PayHashTable *table, const PayString *key)
{
    return findNode(table, key, wholeTextHash(key)) != nullptr;
}

void *pay_hash_lookup(PayHashTable *table, const PayString *key)
{
    const PayHashNode *node = findNode(table, key, wholeTextHash(key));
    return node ? node->value : nullptr;
}

int pay_hash_count(const PayHashTable *table)
{
    return table->count;
}

int pay_hash_bucket_count(const PayHashTable *table)
{
    return table->bucket_count;
}

const PayHashOperations *pay_hash_operations(const PayHashTable *table)
{
    return table->operations;
}

int pay_hash_byte_total(const PayHashTable *table)
{
    // Without a table, the allocator's whole usage.
    return table ? table->bytes : memory_bytes_in_use();
}

PayHashIterator *pay_hash_begin(PayHashTable *table)
{
    // Starts at bucket 0 and moves past empty buckets; an empty table gives an iterator already at
    // the end.
    PayHashIterator *iterator = newIterator(table, 0, table->buckets[0]);
    if (iterator)
        skipEmptyBuckets(iterator);
    return iterator;
}

PayHashIterator *pay_hash_end(PayHashTable *table)
{
    return newIterator(table, table->bucket_count, nullptr);
}

PayHashIterator *pay_hash_iterator_copy(const PayHashIterator *iterator)
{
    return newIterator(iterator->table, iterator->bucket, iterator->node);
}

void pay_hash_next(PayHashIterator *iterator)
{
    // An iterator at the end stays there.
    if (!iterator->node)
        return;
    iterator->node = iterator->node->next;
    skipEmptyBuckets(iterator);
}

bool pay_hash_at_end(const PayHashIterator *iterator)
{
    return !iterator->node;
}

void *pay_hash_value(const PayHashIterator *iterator)
{
    return iterator->node ? iterator->node->value : nullptr;
}

bool pay_hash_same(const PayHashIterator *iterator, const PayHashIterator *other)
{
    // Buckets are not compared, so any two end iterators of one table are equal.
    return iterator->table == other->table && iterator->node == other->node;
}

void pay_hash_iterator_free(PayHashIterator *iterator)
{
    memory_free(iterator);
}
