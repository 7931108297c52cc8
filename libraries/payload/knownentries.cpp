#include "knownentries_p.h"

#include "archive_p.h"
#include "hashtable.h"

#include <cstring>
#include <dirent.h>

namespace {

constexpr int kBuckets = 101;
// Beyond this a listing costs more memory than the lookups it saves.
constexpr int kMostNames = 4096;
char kListed;
char kNotListed;

// The directory part of a path, before its last "/"; false where the last
// component cannot be ruled out by a listing (".", "..", nothing) and for
// names in the root.
bool directoryOf(const PayString *path, size_t *length)
{
    if (!path || !path->data)
        return false;
    const char *slash = strrchr(path->data, '/');
    if (!slash || slash == path->data)
        return false;
    const char *name = slash + 1;
    if (!*name || !strcmp(name, ".") || !strcmp(name, ".."))
        return false;
    *length = size_t(slash - path->data);
    return true;
}

// The key becomes the directory, or the directory joined to the name.
bool setKey(PayKnownEntries *known, const char *directory, size_t length, const char *name)
{
    const size_t nameLength = name ? strlen(name) : 0;
    const size_t total = name ? length + 1 + nameLength : length;
    char *text = pay_str_reserve(known->key, total + 1);
    if (!text)
        return false;
    memcpy(text, directory, length);
    if (name) {
        text[length] = '/';
        memcpy(text + length + 1, name, nameLength);
    }
    text[total] = 0;
    return true;
}

// Counted before any name is kept, so that a listing given up for its
// size leaves no names behind.
bool fewEnoughNames(DIR *listing)
{
    int names = 0;
    while (readdir(listing)) {
        if (++names > kMostNames)
            return false;
    }
    rewinddir(listing);
    return true;
}

bool keepNames(PayKnownEntries *known, const char *directory, size_t length)
{
    DIR *listing = opendir(known->key->data);
    if (!listing)
        return false;
    int names = 0;
    bool kept = fewEnoughNames(listing);
    // One that grew meanwhile is given up all the same.
    for (const dirent *entry; kept && (entry = readdir(listing));) {
        kept = ++names <= kMostNames && setKey(known, directory, length, entry->d_name)
            && pay_hash_insert(known->paths, known->key, &kListed);
    }
    closedir(listing);
    return kept;
}

} // namespace

bool pay_known_entries_init(PayKnownEntries *known)
{
    known->directories = pay_hash_create(kBuckets);
    known->paths = pay_hash_create(kBuckets);
    known->key = pay_str_new();
    return known->directories && known->paths && known->key;
}

void pay_known_entries_release(PayKnownEntries *known)
{
    pay_hash_destroy(known->directories);
    pay_hash_destroy(known->paths);
    pay_str_free(known->key);
    *known = {};
}

bool pay_known_absent(PayKnownEntries *known, const PayString *path)
{
    size_t length = 0;
    return known->directories && directoryOf(path, &length)
        && setKey(known, path->data, length, nullptr)
        && pay_hash_lookup(known->directories, known->key) == &kListed
        && !pay_hash_contains(known->paths, path);
}

void pay_known_entries_learn(PayKnownEntries *known, const PayString *path)
{
    size_t length = 0;
    if (!known->directories || !directoryOf(path, &length)
        || !setKey(known, path->data, length, nullptr)
        || pay_hash_contains(known->directories, known->key))
        return;
    // The listing reuses the key: the directory's own name is copied first.
    PayString *directory = pay_str_copy(known->key);
    if (!directory)
        return;
    const bool kept = keepNames(known, path->data, length);
    pay_hash_insert(known->directories, directory, kept ? &kListed : &kNotListed);
    pay_str_free(directory);
}
