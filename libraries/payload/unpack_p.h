#ifndef UNPACK_P_H
#define UNPACK_P_H

#include "payarchive.h"

#include <sys/types.h>

// Where each group's directory lies below the destination, worked out
// once per group: a file costs one lookup whatever the depth of its group.
struct PayGroupPlaces;
// Quiet places report nothing of what they cannot tell.
PayGroupPlaces *pay_places_new(bool quiet);
void pay_places_free(PayGroupPlaces *places);

// One unpack into one destination: the archive's descriptor, the copy
// buffer and the directories opened so far, each made and checked once.
struct PayUnpackContext
{
    PayHandle *handle;
    PayString *destination;
    int destinationFd;
    int archiveFd;
    bool ownsArchive;
    unsigned char *buffer;
    size_t bufferBytes;
    unsigned char *block; // for large files the kernel cannot copy; made when needed
    long long windowStart; // archive bytes the buffer holds
    long long windowLength;
    PayHashTable *directories; // path below the destination -> descriptor + 1
    PayGroupPlaces *places;
    int fileMask; // the process's file mode mask; -1 when it cannot be told
    // Kept for each entry in turn, so that an entry costs no allocation.
    PayString *relative; // the entry's path below the destination
    PayString *parent; // its directory's
    PayString *groupName;
    PayString *fileName;
    PayString *path; // a whole path, for messages
};

// Who a directory is made for; recorded with it for removal.
struct PayCreatedOwner
{
    unsigned char *group; // its flag is set for the group's own directories
    const PayString *groupName;
    const PayString *fileName; // none for a group's own directories
};

bool pay_context_open(PayUnpackContext *context, PayHandle *handle, const PayString *destination);
// The archive given, else the handle's kept descriptor, else its file.
int pay_context_open_archive(PayUnpackContext *context, FILE *archive);
// The destination is the directory open at directoryFd, whatever its path
// leads to: a copy of the descriptor is taken.
int pay_context_use_directory(PayUnpackContext *context, int directoryFd);
void pay_context_close(PayUnpackContext *context);
// Closes the cached directories when many are open.
void pay_context_trim(PayUnpackContext *context);
// The destination directory; made (for creator) only when it does not exist.
int pay_context_destination(PayUnpackContext *context, const PayCreatedOwner *creator, mode_t mode);
// The directory at relative below the destination, making what is missing.
// A path component that is not a real directory fails: -1.
int pay_context_directory(PayUnpackContext *context, const PayString *relative,
    const PayCreatedOwner &owner, mode_t mode);
// destination/relative, for messages; valid until the next call.
const char *pay_context_path(PayUnpackContext *context, const PayString *relative);

enum class PayPlacement {
    Exact,
    BelowDestination, // the group's directory is unknown: reported, placed below the destination
    Failed
};

// The path of a group's directory or an entry below the destination,
// normalised, through the places found so far. With a context the group
// directories are made on the way.
PayPlacement pay_place_group(PayHandle *handle, PayGroupPlaces *places, PayUnpackContext *context,
    unsigned char *group, PayString *relative);
PayPlacement pay_place_entry(PayHandle *handle, PayGroupPlaces *places, PayUnpackContext *context,
    unsigned char *entry, PayString *relative);

#endif
