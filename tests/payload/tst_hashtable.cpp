/*
 * Tests the library's hash table through thin helpers that wrap each key in a library string, free
 * it straight after use, and free iterators through unique_ptr. order walks from begin to end and
 * reads each value as a C string; this works because the ordering test stores the keys as their
 * own values. The tests cover iteration order, prefix keys, replacement, a seeded comparison
 * against std::map and the table's byte count, while the allocation check confirms all memory is
 * returned.
 */
#include "allocationcheck.h"
#include "hashtable.h"

#include <QRandomGenerator>
#include <QTest>

#include <map>
#include <memory>
#include <string>

namespace {

struct TableFree
{
    void operator()(PayHashTable *table) const
    {
        pay_hash_destroy(table);
    }
};
using TablePtr = std::unique_ptr<PayHashTable, TableFree>;

struct IteratorFree
{
    void operator()(PayHashIterator *iterator) const
    {
        pay_hash_iterator_free(iterator);
    }
};
using IteratorPtr = std::unique_ptr<PayHashIterator, IteratorFree>;

// The key string is freed right after insertion, so the table is expected to keep its own copy of
// the key.
void insert(PayHashTable *table, const char *key, void *value)
{
    PayString *string = pay_str_new_utf8(key);
    pay_hash_insert(table, string, value);
    pay_str_free(string);
}

void *find(PayHashTable *table, const char *key)
{
    PayString *string = pay_str_new_utf8(key);
    const IteratorPtr found(pay_hash_find(table, string));
    pay_str_free(string);
    // The tests expect a key that is not in the table to give a null value here.
    return pay_hash_value(found.get());
}

QList<QByteArray> order(PayHashTable *table)
{
    QList<QByteArray> keys;
    const IteratorPtr end(pay_hash_end(table));
    // The end iterator is made once and compared with pay_hash_same at each step; both iterators
    // are freed at scope exit.
    for (IteratorPtr at(pay_hash_begin(table)); !pay_hash_same(at.get(), end.get());
         pay_hash_next(at.get()))
        keys.append(static_cast<const char *>(pay_hash_value(at.get())));
    return keys;
}

} // namespace

class tst_HashTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void orderIsBucketThenInsertion();
    void sharedPrefixKeysStayDistinct();
    void replacingKeepsNodeAndCount();
    void behavesLikeAMap();
    void countsItsOwnBytes();

private:
    AllocationCheck m_allocations;
};

void tst_HashTable::init()
{
    m_allocations.start();
}

void tst_HashTable::cleanup()
{
    m_allocations.verify();
}

void tst_HashTable::orderIsBucketThenInsertion()
{
    const TablePtr table(pay_hash_create(17));
    // Buckets: b 13, a 12, defaults and default 9, q 11, zz 6, files 8, and 16 for
    // the two bytes C3 A9 taken as signed values (7 if they were unsigned).
    for (const char *key : { "b", "a", "defaults", "default", "q", "zz", "\xC3\xA9", "files" })
        insert(table.get(), key, const_cast<char *>(key));

    // Order goes by bucket first and by insertion within a bucket, so defaults comes before
    // default in their shared bucket.
    QCOMPARE(order(table.get()),
        QList<QByteArray>({ "zz", "files", "defaults", "default", "q", "a", "b", "\xC3\xA9" }));
    QCOMPARE(pay_hash_count(table.get()), 8);
}

void tst_HashTable::sharedPrefixKeysStayDistinct()
{
    const TablePtr table(pay_hash_create(17));
    int first = 1;
    int second = 2;
    insert(table.get(), "default", &first);
    insert(table.get(), "defaults", &second);
    QCOMPARE(find(table.get(), "default"), &first);
    QCOMPARE(find(table.get(), "defaults"), &second);
    // A prefix of a stored key is not found, whether looked up or tested with pay_hash_contains.
    QCOMPARE(find(table.get(), "defaul"), nullptr);
    PayString *missing = pay_str_new_utf8("defa");
    QVERIFY(!pay_hash_contains(table.get(), missing));
    pay_str_free(missing);
}

void tst_HashTable::replacingKeepsNodeAndCount()
{
    const TablePtr table(pay_hash_create(17));
    int first = 1;
    int second = 2;
    PayString *key = pay_str_new_utf8("group");
    PayHashNode *node = pay_hash_insert(table.get(), key, &first);
    // Inserting an existing key returns the same node and replaces the value in place, so the
    // count stays 1.
    QCOMPARE(pay_hash_insert(table.get(), key, &second), node);
    pay_str_free(key);
    QCOMPARE(pay_hash_count(table.get()), 1);
    QCOMPARE(find(table.get(), "group"), &second);
}

void tst_HashTable::behavesLikeAMap()
{
    const TablePtr table(pay_hash_create(17));
    std::map<std::string, intptr_t> model;
    QRandomGenerator random(7);
    // Runs 5000 seeded steps over 300 keys: about half insert, just under half look up, and one in
    // a hundred clears. The count must match the model after every step.
    for (int step = 0; step < 5000; ++step) {
        const std::string key = "k" + std::to_string(random.bounded(300));
        const int action = random.bounded(100);
        if (action < 50) {
            // Values start at 1, so a stored value never equals the 0 that a missing key reads as.
            model[key] = step + 1;
            insert(table.get(), key.c_str(), reinterpret_cast<void *>(intptr_t(step + 1)));
        } else if (action < 99) {
            const auto found = model.find(key);
            const intptr_t expected = found == model.end() ? 0 : found->second;
            QCOMPARE(reinterpret_cast<intptr_t>(find(table.get(), key.c_str())), expected);
        } else {
            model.clear();
            pay_hash_clear(table.get());
        }
        QCOMPARE(pay_hash_count(table.get()), int(model.size()));
    }
}

void tst_HashTable::countsItsOwnBytes()
{
    const TablePtr table(pay_hash_create(17));
    const int empty = pay_hash_byte_total(table.get());
    QVERIFY(empty > 0);
    insert(table.get(), "a", nullptr);
    QVERIFY(pay_hash_byte_total(table.get()) > empty);
    pay_hash_clear(table.get());
    QCOMPARE(pay_hash_byte_total(table.get()), empty);
    // Given null, the total matches the whole allocator's bytes in use.
    QCOMPARE(pay_hash_byte_total(nullptr), memory_bytes_in_use());
}

QTEST_GUILESS_MAIN(tst_HashTable)
#include "tst_hashtable.moc"
