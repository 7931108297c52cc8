#ifndef TPAYLOAD_H
#define TPAYLOAD_H

#include "tstr.h"

#include <stdio.h>

struct PayHandle;

// One payload archive: read and unpacked by the installer, written by the
// packing tool. Failing operations answer false and keep the library's
// code as the last error. The destination of the last unpack or removal
// that named one is remembered for calls that name none.
class TPayload
{
public:
    explicit TPayload(const TStr &marker);
    virtual ~TPayload();
    TPayload(const TPayload &) = delete;
    TPayload &operator=(const TPayload &) = delete;

    bool open(const TStr &fileName);
    // The directory through the descriptor, a copy of which is kept: the
    // data are read through it later.
    bool openDescriptor(int fd);
    bool readDirectory(FILE *file);
    bool isLoaded() const;

    int groupSize(const TStr &name, int unit) const;
    int groupCount() const;
    int fileCount() const;
    int groupFileCount(const TStr &name) const;

    // An empty name means every group.
    bool unpack(const TStr &name, const TStr &destination);
    bool unpack(const TStr &name, const TStr &destination, FILE *archive);
    bool removeUnpacked(const TStr &name, const TStr &destination);
    // Into and from the directory open at directoryFd, which destination
    // names; no symbolic link below it is followed.
    bool unpackAt(const TStr &name, const TStr &destination, int directoryFd);
    bool removeUnpackedAt(const TStr &name, const TStr &destination, int directoryFd);
    // Where the group's own directory lies below the destination; null for
    // a name that is no group.
    TStr groupPath(const TStr &name, const TStr &destination) const;
    // Whether a file unpacks to the path given, relative to the destination.
    bool holdsFile(const TStr &relativePath) const;

    // The custom data up to its first zero byte, as ASCII.
    TStr customData() const;
    void customData(const unsigned char **data, int *length) const;
    void clearCustomData();
    // Takes the buffer, which must come from pay_checked_alloc.
    void putCustomData(unsigned char *buffer, int length);
    // At least minimumLength bytes, zero-filled after the text.
    void putCustomData(const TStr &text, int minimumLength);
    int writeCustomData(FILE *file);
    int setCustomData(const TStr &fileName);

    void setStubFile(const TStr &name);
    void setSearchPath(const TStr &directories);
    void setDestination(const TStr &group, const TStr &destination);
    bool write(const TStr &outputFile);
    bool addGroup(
        const TStr &name, const TStr &relativeDirectory, const TStr &parent, int mode, int flags);
    bool addFile(const TStr &name, const TStr &path, const TStr &group, int flags);

    int lastError() const;
    // The library's last message, without its line end.
    static TStr lastMessage();

private:
    bool result(int code);
    const TStr &destinationFor(const TStr &given);

    PayHandle *m_handle;
    int m_lastError = 0;
    TStr m_destination;
};

#endif
