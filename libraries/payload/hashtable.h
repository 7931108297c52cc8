#ifndef HASHTABLE_H
#define HASHTABLE_H

#include "str.h"

// Chained name tables keyed by library strings. The order of a table is
// fixed by the hash and the insertion order: buckets ascending, each chain
// from its head, new keys at the end of their chain.

struct PayHashNode
{
    PayString *key; // the table's own copy, in the node's block
    void *value; // the caller's; never freed by the table
    PayHashNode *next;
    unsigned text_hash; // of the whole key, for the lookup index
};

struct PayHashOperations
{
    size_t key_size;
    size_t value_size;
    int (*compare)(const void *key, const void *other);
    unsigned (*hash)(const void *key);
    // Describe the string keys only: the table copies a key into its node's
    // block itself and does not call them.
    void *(*copy_key)(const void *key);
    void (*free_key)(void *key);
    bool copies_keys;
    bool copies_values;
};

struct PayHashTable
{
    PayHashNode **buckets;
    int bucket_count;
    int count;
    PayHashOperations *operations;
    int bytes; // the table's own memory, as the allocator counted it
    // The bucket hash looks at four bytes only: a side index over whole keys
    // keeps lookups and inserts constant-time without changing the order.
    PayHashNode **tails;
    PayHashNode **index;
    int index_size;
};

struct PayHashIterator
{
    int bucket;
    PayHashNode *node;
    PayHashTable *table;
};

PayHashTable *pay_hash_create(int bucket_count);
void pay_hash_destroy(PayHashTable *table);
void pay_hash_clear(PayHashTable *table);
// An equal key keeps its node and gets the new value.
PayHashNode *pay_hash_insert(PayHashTable *table, const PayString *key, void *value);
PayHashIterator *pay_hash_find(PayHashTable *table, const PayString *key);
bool pay_hash_contains(PayHashTable *table, const PayString *key);
// The value of an equal key, none without one; allocates nothing.
void *pay_hash_lookup(PayHashTable *table, const PayString *key);
int pay_hash_count(const PayHashTable *table);
int pay_hash_bucket_count(const PayHashTable *table);
const PayHashOperations *pay_hash_operations(const PayHashTable *table);
// Without a table: the allocator's byte counter.
int pay_hash_byte_total(const PayHashTable *table);

// Iterators are allocated: free each with pay_hash_iterator_free.
PayHashIterator *pay_hash_begin(PayHashTable *table);
PayHashIterator *pay_hash_end(PayHashTable *table);
PayHashIterator *pay_hash_iterator_copy(const PayHashIterator *iterator);
void pay_hash_next(PayHashIterator *iterator);
bool pay_hash_at_end(const PayHashIterator *iterator);
void *pay_hash_value(const PayHashIterator *iterator);
bool pay_hash_same(const PayHashIterator *iterator, const PayHashIterator *other);
void pay_hash_iterator_free(PayHashIterator *iterator);

#endif
