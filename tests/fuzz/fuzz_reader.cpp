// Feeds arbitrary bytes to the payload reader as an archive file: loads it,
// asks every query for every name, unpacks everything and each group into
// a fresh directory and removes it again. Nothing may appear outside the
// destination, removal must leave it empty, and the allocator must end
// where it started. The work directory goes when the run ends.

#include "archiveformat.h"
#include "memmanage.h"
#include "payarchive.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The box with the archive and the destination lies this many levels
// below the work directory, each holding only the next: a path that
// climbs out of the destination shows wherever it lands among them.
constexpr int kLevels = 24;

struct Work
{
    std::string root;
    std::vector<std::string> levels; // the root first, the box's parent last
    std::string box;
};

Work *theWork = nullptr;

int removeOne(const char *path, const struct stat *, int, FTW *)
{
    return remove(path);
}

void removeWork()
{
    nftw(theWork->root.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

const Work &workDirectory()
{
    if (theWork)
        return *theWork;
    const char *temporary = getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp");
    pattern += "/fuzz_reader-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        std::abort();
    theWork = new Work { pattern, { pattern }, {} };
    std::string path = pattern;
    for (int level = 1; level < kLevels; ++level) {
        path += "/l";
        if (mkdir(path.c_str(), 0700) != 0)
            std::abort();
        theWork->levels.push_back(path);
    }
    theWork->box = path + "/box";
    if (mkdir(theWork->box.c_str(), 0700) != 0)
        std::abort();
    atexit(removeWork);
    return *theWork;
}

int entriesIn(const std::string &path)
{
    DIR *directory = opendir(path.c_str());
    if (!directory)
        std::abort();
    int count = 0;
    while (const dirent *entry = readdir(directory)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            ++count;
    }
    closedir(directory);
    return count;
}

void writeArchive(const std::string &path, const uint8_t *data, size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, data, size) != ssize_t(size) || close(fd) != 0)
        std::abort();
}

void query(PayHandle *handle, PayHashTable *table)
{
    PayHashIterator *at = pay_hash_begin(table);
    for (; !pay_hash_at_end(at); pay_hash_next(at)) {
        PayString *name = pay_get_text(
            static_cast<unsigned char *>(pay_hash_value(at)), PAY_GROUP_NAME, PAY_NAME_WIDTH);
        pay_group_size(handle, name, 1024);
        pay_group_file_count(handle, name);
        pay_str_free(name);
    }
    pay_hash_iterator_free(at);
}

void expectCode(int code)
{
    if (code != PAY_OK && code != PAY_NOT_FOUND && code != PAY_NO_ARCHIVE && code != PAY_REPORTED
        && code != PAY_NOT_LOADED && code != PAY_DAMAGED)
        std::abort();
}

// Every level holds only the next one, the box the archive and the destination.
void expectNothingOutside(const Work &work)
{
    for (const std::string &level : work.levels) {
        if (entriesIn(level) != 1)
            std::abort();
    }
    if (entriesIn(work.box) != 2)
        std::abort();
}

// Removing a group may leave its ancestors' directories; removing
// everything leaves nothing.
void removeEverything(PayHandle *handle, const PayString *all, const PayString *destination,
    const std::string &destinationPath)
{
    expectCode(pay_remove(handle, all, destination));
    if (entriesIn(destinationPath) != 0)
        std::abort();
}

void unpackEachGroup(PayHandle *handle, const PayString *destination, const Work &work)
{
    PayHashIterator *at = pay_hash_begin(handle->groups);
    for (; !pay_hash_at_end(at); pay_hash_next(at)) {
        PayString *name = pay_get_text(
            static_cast<unsigned char *>(pay_hash_value(at)), PAY_GROUP_NAME, PAY_NAME_WIDTH);
        expectCode(pay_unpack(handle, name, destination));
        expectNothingOutside(work);
        expectCode(pay_remove(handle, name, destination));
        pay_str_free(name);
    }
    pay_hash_iterator_free(at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Work &work = workDirectory();
    const std::string archivePath = work.box + "/archive";
    const std::string destinationPath = work.box + "/dest";
    writeArchive(archivePath, data, size);
    if (mkdir(destinationPath.c_str(), 0700) != 0)
        std::abort();

    const int bytes = memory_bytes_in_use();
    const int blocks = memory_blocks_in_use();
    PayString *marker = pay_str_new_utf8("pAyLodE");
    PayString *archive = pay_str_new_utf8(archivePath.c_str());
    PayString *destination = pay_str_new_utf8(destinationPath.c_str());
    PayString *all = pay_str_new_utf8("");
    PayHandle *handle = pay_new(marker);

    expectCode(pay_open_file(handle, archive));
    query(handle, handle->groups);
    query(handle, handle->files);
    pay_group_size(handle, all, 1);
    pay_file_count(handle);
    const unsigned char *custom = nullptr;
    int length = 0;
    pay_custom_data(handle, &custom, &length);
    if (length < 0 || (length > 0 && !custom))
        std::abort();
    expectCode(pay_unpack(handle, all, destination));
    expectNothingOutside(work);
    removeEverything(handle, all, destination, destinationPath);
    unpackEachGroup(handle, destination, work);
    removeEverything(handle, all, destination, destinationPath);

    pay_delete(handle);
    for (PayString *string : { marker, archive, destination, all })
        pay_str_free(string);
    if (memory_bytes_in_use() != bytes || memory_blocks_in_use() != blocks)
        std::abort();
    if (rmdir(destinationPath.c_str()) != 0)
        std::abort();
    return 0;
}
