// paypack: appends a payload archive to an installer program. It works on
// the library's procedural layer, so that packing loads no toolkit.

#include "fileops.h"
#include "memmanage.h"
#include "packoptions.h"
#include "packplaces.h"
#include "payarchive.h"
#include "paywriter.h"
#include "str.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kUsageError = 2;
constexpr int kFailed = 1;

void complain(const std::string &text)
{
    fprintf(stderr, "paypack: %s\n", text.c_str());
}

// A library string made from argument bytes as they are; none for no
// bytes. One is set again for each argument in turn, so that ten thousand
// files do not cost ten thousand strings and buffers more.
class Text
{
public:
    Text()
        : m_string(pay_str_new())
    { }
    explicit Text(std::string_view bytes)
        : Text()
    {
        set(bytes);
    }
    ~Text() { pay_str_free(m_string); }
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;
    void set(std::string_view bytes)
    {
        m_none = bytes.empty() || !m_string;
        if (!m_none)
            pay_str_set(m_string, bytes.data(), bytes.size(), PAY_UTF8);
    }
    const PayString *get() const
    {
        return m_none ? nullptr : m_string;
    }
    // Bytes that are not UTF-8 decode to nothing.
    bool lost() const
    {
        return !m_none && pay_str_is_empty(m_string);
    }

private:
    PayString *m_string;
    bool m_none = true;
};

using Handle = std::unique_ptr<PayHandle, decltype(&pay_delete)>;

// The archive keeps its texts as UTF-8.
bool readable(std::initializer_list<const Text *> texts, const char *what, std::string_view name)
{
    for (const Text *text : texts) {
        if (text->lost()) {
            complain(quoted(what, name) + " is not UTF-8");
            return false;
        }
    }
    return true;
}

// Complains unless the group or file was added.
bool added(int code, const char *what, std::string_view name)
{
    if (code == PAY_OK)
        return true;
    complain(code == PAY_EXISTS ? quoted(what, name) + " is given twice"
                             : quoted((std::string("could not add ") + what).c_str(), name));
    return false;
}

bool addGroups(PayHandle *handle, const PackOptions &options)
{
    Text name, directory, parent;
    for (const PackOptions::Group &group : options.groups) {
        name.set(group.name);
        directory.set(group.directory);
        parent.set(group.parent);
        if (!readable({ &name, &directory, &parent }, "group", group.name)
            || !added(pay_add_group(handle, name.get(), directory.get(), parent.get(), group.mode, 0),
                "group", group.name))
            return false;
    }
    return true;
}

bool addFiles(PayHandle *handle, const PackOptions &options)
{
    Text name, path, group;
    for (const PackOptions::File &file : options.files) {
        name.set(file.name);
        path.set(file.path);
        group.set(file.group);
        if (!readable({ &name, &path, &group }, "file", file.name)
            || !added(pay_add_file(handle, name.get(), path.get(), group.get(), 0), "file",
                file.name))
            return false;
    }
    return true;
}

// Opened without blocking and checked first, so that a FIFO cannot stall
// the tool; -1 after a complaint.
int openRegularFile(const std::string &name, off_t *size)
{
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        complain(quoted("cannot read custom data file", name) + ": " + strerror(errno));
        return -1;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        complain(quoted("cannot read custom data file", name) + ": not a regular file");
        return -1;
    }
    *size = status.st_size;
    return fd;
}

// The whole file into a block of the library's allocator; none when it
// cannot be read. A file that grows meanwhile is cut at the size it had.
unsigned char *readAll(int fd, off_t fileSize, int *length)
{
    if (fileSize > INT_MAX / 2)
        return nullptr;
    const size_t size = size_t(fileSize);
    auto *buffer = static_cast<unsigned char *>(pay_checked_alloc(size));
    size_t done = 0;
    while (buffer && done < size) {
        const ssize_t count = read(fd, buffer + done, size - done);
        if (count > 0)
            done += size_t(count);
        else if (count == 0)
            break;
        else if (errno != EINTR) {
            memory_free(buffer);
            return nullptr;
        }
    }
    *length = int(done);
    return buffer;
}

bool putCustomData(PayHandle *handle, std::string_view fileName)
{
    if (fileName.empty())
        return true;
    const std::string name(fileName);
    off_t size = 0;
    const int fd = openRegularFile(name, &size);
    if (fd < 0)
        return false;
    int length = 0;
    unsigned char *buffer = readAll(fd, size, &length);
    close(fd);
    if (!buffer) {
        complain(quoted("cannot read custom data file", name));
        return false;
    }
    pay_set_custom_data(handle, buffer, length);
    return true;
}

// The stub is a path here, not a name to look up along the search path,
// which an absolute name skips.
void setStub(PayHandle *handle, std::string_view path)
{
    const Text given(path);
    if (!path.empty() && path.front() == '/') {
        pay_set_stub_file(handle, given.get());
        return;
    }
    PayString *joined = pay_current_directory();
    if (!joined)
        return;
    pay_path_join(joined, given.get());
    pay_set_stub_file(handle, joined);
    pay_str_free(joined);
}

// Whether the file named first on the command line is the one named.
bool givenFirst(std::string_view name, std::string_view other, const PackOptions &options)
{
    for (const PackOptions::File &file : options.files) {
        if (file.name == name || file.name == other)
            return file.name == name;
    }
    return true;
}

// The two in the order the command line gives them.
std::string refusalText(const PackPlaces &places, const PackOptions &options)
{
    const bool inOrder = givenFirst(places.first.name, places.second.name, options);
    const PackPlaces::Place &first = inOrder ? places.first : places.second;
    const PackPlaces::Place &second = inOrder ? places.second : places.first;
    const std::string files = quoted("files", first.name) + quoted(" and", second.name);
    if (first.path == second.path)
        return files + quoted(" both unpack to", first.path)
            + ": the installer would keep only one";
    const std::string &directory
        = first.path.size() < second.path.size() ? first.path : second.path;
    return files + quoted(" unpack to", first.path) + quoted(" and", second.path)
        + quoted(": the installer cannot make", directory) + " both a file and a directory";
}

void warnWithoutDescription()
{
    complain("warning: no file of group \"config\" unpacks to \"setup.xml\": the installer then "
             "shows no licence, and stops on its unpack page unless a file of another group "
             "unpacks there");
}

// Every failure of the library has been reported by the library itself.
int pack(const PackOptions &options)
{
    const Text marker("pAyLodE");
    Handle handle(pay_new(marker.get()), &pay_delete);
    if (!handle) {
        complain("out of memory");
        return kFailed;
    }
    setStub(handle.get(), options.stub);
    pay_set_search_path(handle.get(), Text(options.searchPath).get());
    if (!addGroups(handle.get(), options) || !addFiles(handle.get(), options)
        || !putCustomData(handle.get(), options.customData))
        return kFailed;
    PackPlaces places;
    const int code = writeReadingPlaces(handle.get(), Text(options.output).get(), &places);
    if (!places.first.name.empty()) {
        complain(refusalText(places, options));
        return kUsageError;
    }
    if (code != PAY_OK)
        return kFailed;
    if (!places.described)
        warnWithoutDescription();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    PackOptions options;
    const std::string error = readPackOptions(argc - 1, argv + 1, &options);
    if (!error.empty()) {
        complain(error);
        fprintf(stderr, "Try \"paypack --help\".\n");
        return kUsageError;
    }
    if (options.help) {
        fputs(packUsage(), stdout);
        return 0;
    }
    return pack(options);
}
