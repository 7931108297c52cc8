/*
 * Wraps a PayHandle in TPayload, passing each call to the payload library with its TStr arguments
 * as PayString pointers. Calls that answer a library code go through result, which keeps the code
 * for lastError and gives true only for PAY_OK; the counting, lookup and custom-data calls answer
 * directly and leave the last error as it was. unpack and removeUnpacked pass their destination
 * through destinationFor, so a later call with an empty destination reuses the last one given. The
 * handle is made from the marker in the constructor and released by pay_delete in the destructor.
 */
#include "tpayload.h"

#include "archive_p.h"
#include "archiveformat.h"
#include "memmanage.h"
#include "paywriter.h"

#include <algorithm>
#include <cstring>

TPayload::TPayload(const TStr &marker)
    : m_handle(pay_new(marker.string()))
{ }

TPayload::~TPayload()
{
    pay_delete(m_handle);
}

bool TPayload::result(int code)
{
    m_lastError = code;
    return code == PAY_OK;
}

// Any empty text counts as no destination, so a removal never falls back
// to the library's default when an unpack went elsewhere.
const TStr &TPayload::destinationFor(const TStr &given)
{
    if (!given.isEmpty())
        m_destination = given;
    // The reference is to m_destination, so it stays valid throughout the library call it is
    // handed to.
    return m_destination;
}

bool TPayload::open(const TStr &fileName)
{
    return result(pay_open_file(m_handle, fileName.string()));
}

bool TPayload::openDescriptor(int fd)
{
    return result(pay_open_descriptor(m_handle, fd));
}

bool TPayload::readDirectory(FILE *file)
{
    return result(pay_read_directory(m_handle, file));
}

bool TPayload::isLoaded() const
{
    return pay_is_loaded(m_handle);
}

int TPayload::groupSize(const TStr &name, int unit) const
{
    return pay_group_size(m_handle, name.string(), unit);
}

int TPayload::groupCount() const
{
    // Read straight from the trailer's group count field, and 0 while no trailer has been read.
    return m_handle->trailer ? pay_get_i32(m_handle->trailer, PAY_TRAILER_GROUP_COUNT) : 0;
}

int TPayload::fileCount() const
{
    return pay_file_count(m_handle);
}

int TPayload::groupFileCount(const TStr &name) const
{
    return pay_group_file_count(m_handle, name.string());
}

bool TPayload::unpack(const TStr &name, const TStr &destination)
{
    return result(pay_unpack(m_handle, name.string(), destinationFor(destination).string()));
}

bool TPayload::unpack(const TStr &name, const TStr &destination, FILE *archive)
{
    return result(
        pay_extract(m_handle, name.string(), destinationFor(destination).string(), archive));
}

bool TPayload::removeUnpacked(const TStr &name, const TStr &destination)
{
    return result(pay_remove(m_handle, name.string(), destinationFor(destination).string()));
}

bool TPayload::unpackAt(const TStr &name, const TStr &destination, int directoryFd)
{
    // These pass destination straight through, without remembering it in m_destination.
    return result(pay_unpack_at(m_handle, name.string(), destination.string(), directoryFd));
}

bool TPayload::removeUnpackedAt(const TStr &name, const TStr &destination, int directoryFd)
{
    return result(pay_remove_at(m_handle, name.string(), destination.string(), directoryFd));
}

TStr TPayload::groupPath(const TStr &name, const TStr &destination) const
{
    // Only a loaded handle with a non-empty name is looked up in the group table; anything else,
    // or a failed lookup, answers TStr::null.
    const bool named = m_handle->loaded && !pay_str_is_empty(name.string());
    unsigned char *group = named ? pay_lookup(m_handle->groups, name.string()) : nullptr;
    if (!group)
        return TStr::null;
    PayString *path = pay_str_new();
    const bool placed
        = pay_group_path(m_handle, destination.string(), group, path, false) == PAY_OK;
    // A failure from pay_group_path also gives null, and the temporary path is freed either way.
    const TStr answer = placed ? TStr(path) : TStr::null;
    pay_str_free(path);
    return answer;
}

bool TPayload::holdsFile(const TStr &relativePath) const
{
    // An unloaded handle answers false without asking the library.
    return m_handle->loaded && pay_holds_file(m_handle, relativePath.string());
}

TStr TPayload::customData() const
{
    const unsigned char *data = nullptr;
    int length = 0;
    pay_custom_data(m_handle, &data, &length);
    // No custom data gives an empty text. Otherwise the text ends at the first zero byte within
    // length, or takes all length bytes when there is none: the five bytes "ab", zero, "cd" give
    // "ab".
    if (!data)
        return TStr("");
    const void *end = memchr(data, 0, size_t(length));
    const int text = end ? int(static_cast<const unsigned char *>(end) - data) : length;
    return TStr(data, text, PAY_ASCII);
}

void TPayload::customData(const unsigned char **data, int *length) const
{
    pay_custom_data(m_handle, data, length);
}

void TPayload::clearCustomData()
{
    pay_clear_custom_data(m_handle);
}

void TPayload::putCustomData(unsigned char *buffer, int length)
{
    pay_set_custom_data(m_handle, buffer, length);
}

void TPayload::putCustomData(const TStr &text, int minimumLength)
{
    const int textLength = int(strlen(text.ascii()));
    // length is the larger of the text length and minimumLength, clamped at zero for the
    // allocation: "abc" with minimumLength 8 allocates 8 bytes and copies 3, while minimumLength 2
    // allocates and copies all 3.
    const int length = std::max(minimumLength, textLength);
    auto *buffer = static_cast<unsigned char *>(pay_checked_alloc(size_t(std::max(length, 0))));
    if (!buffer)
        return;
    memcpy(buffer, text.ascii(), size_t(std::min(length, textLength)));
    // From here on the handle owns the buffer.
    pay_set_custom_data(m_handle, buffer, length);
}

int TPayload::writeCustomData(FILE *file)
{
    return pay_write_custom_data(m_handle, file);
}

int TPayload::setCustomData(const TStr &fileName)
{
    return pay_write_custom_data_file(m_handle, fileName.string());
}

void TPayload::setStubFile(const TStr &name)
{
    pay_set_stub_file(m_handle, name.string());
}

void TPayload::setSearchPath(const TStr &directories)
{
    pay_set_search_path(m_handle, directories.string());
}

void TPayload::setDestination(const TStr &group, const TStr &destination)
{
    pay_set_destination(m_handle, group.string(), destination.string());
}

bool TPayload::write(const TStr &outputFile)
{
    return result(pay_write_package(m_handle, outputFile.string()));
}

bool TPayload::addGroup(
    const TStr &name, const TStr &relativeDirectory, const TStr &parent, int mode, int flags)
{
    return result(pay_add_group(
        m_handle, name.string(), relativeDirectory.string(), parent.string(), mode, flags));
}

bool TPayload::addFile(const TStr &name, const TStr &path, const TStr &group, int flags)
{
    return result(pay_add_file(m_handle, name.string(), path.string(), group.string(), flags));
}

int TPayload::lastError() const
{
    return m_lastError;
}

TStr TPayload::lastMessage()
{
    // Static: reads the library's last message, which depends on no handle, and takes its whole C
    // length as UTF-8.
    const char *message = pay_last_message();
    return TStr(message, int(strlen(message)), PAY_UTF8);
}
