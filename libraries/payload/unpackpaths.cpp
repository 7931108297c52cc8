#include "archive_p.h"
#include "archiveformat.h"
#include "fileio_p.h"
#include "fileops.h"
#include "memmanage.h"
#include "unpack_p.h"

#include <cstring>
#include <initializer_list>

namespace {

// Appends path to relative, component by component: "" and "." vanish and
// ".." takes one back; "\\" separates as "/" does. False when a ".." would
// leave the destination; relative is then of no use.
bool appendNormalized(PayString *relative, const char *path)
{
    size_t length = size_t(pay_str_length(relative));
    char *text = pay_str_reserve(relative, length + strlen(path) + 2);
    if (!text)
        return false;
    for (const char *at = path; *at;) {
        const char *end = at + strcspn(at, "/\\");
        const size_t part = size_t(end - at);
        if (part == 2 && at[0] == '.' && at[1] == '.') {
            if (length == 0)
                return false;
            const char *slash = static_cast<const char *>(memrchr(text, '/', length));
            length = slash ? size_t(slash - text) : 0;
        } else if (part > 0 && !(part == 1 && *at == '.')) {
            if (length > 0)
                text[length++] = '/';
            memcpy(text + length, at, part);
            length += part;
        }
        at = *end ? end + 1 : end;
    }
    text[length] = 0;
    return true;
}

// Empties the text but keeps the buffer for the next one.
void truncate(PayString *string)
{
    if (string->data)
        string->data[0] = 0;
}

// The last component of a file's path must name the file itself.
bool namesAFile(const char *path)
{
    const char *slash = strrchr(path, '/');
    const char *backslash = strrchr(path, '\\');
    const char *last = slash > backslash ? slash + 1 : backslash ? backslash + 1 : path;
    return *last && strcmp(last, ".") != 0 && strcmp(last, "..") != 0;
}

constexpr int kBuckets = 17;

} // namespace

// One group's place. A place is entered before its parent is known, so
// that meeting it again on the way up reveals a cycle.
struct PayGroupPlace
{
    unsigned char *group;
    PayGroupPlace *parent;
    PayString *relative; // the group's directory below the destination
    PayPlacement placement;
    const char *report; // the message a file of the group repeats, when not exact
    PayString *reported; // the name in it
    bool resolved;
    bool made; // its directories exist in this unpack
};

struct PayGroupPlaces
{
    PayHashTable *byName; // group name -> its place
    PayGroupPlace **pending; // places on the way up, reused
    int pendingCapacity;
    bool quiet; // nothing is reported
    // Kept for each lookup in turn.
    PayString *name;
    PayString *entryGroup;
    PayString *entryPath;
};

namespace {

void report(const PayGroupPlaces *places, const char *format, const char *text)
{
    if (!places->quiet)
        pay_error(PAY_ERROR_LEVEL, format, text);
}

PayPlacement reportBelowDestination(
    const PayGroupPlaces *places, const char *format, const PayString *name)
{
    report(places, format, pay_text_of(name));
    return PayPlacement::BelowDestination;
}

PayPlacement reportEscape(const PayGroupPlaces *places, const PayString *name)
{
    report(places, "Payload path leaves the destination: %s\n", pay_text_of(name));
    return PayPlacement::Failed;
}

PayGroupPlace *cachedPlace(PayGroupPlaces *places, const PayString *name)
{
    return static_cast<PayGroupPlace *>(static_cast<void *>(pay_lookup(places->byName, name)));
}

PayGroupPlace *enterPlace(PayGroupPlaces *places, unsigned char *group, const PayString *name)
{
    auto *place = static_cast<PayGroupPlace *>(pay_checked_alloc(sizeof(PayGroupPlace)));
    if (!place)
        return nullptr;
    *place = { group, nullptr, pay_str_new(), PayPlacement::Exact, nullptr, nullptr, false, false };
    if (place->relative && pay_hash_insert(places->byName, name, place))
        return place;
    pay_str_free(place->relative);
    memory_free(place);
    return nullptr;
}

bool pushPending(PayGroupPlaces *places, int count, PayGroupPlace *place)
{
    if (count == places->pendingCapacity) {
        const int capacity = count ? count * 2 : 16;
        auto *grown = static_cast<PayGroupPlace **>(
            pay_checked_alloc(sizeof(PayGroupPlace *) * size_t(capacity)));
        if (!grown)
            return false;
        if (count)
            memcpy(grown, places->pending, sizeof(PayGroupPlace *) * size_t(count));
        memory_free(places->pending);
        places->pending = grown;
        places->pendingCapacity = capacity;
    }
    places->pending[count] = place;
    return true;
}

// How a walk up ended, for the places on it: at a place found before or
// at the top, or at a missing parent, a cycle or a failed allocation.
struct ChainEnd
{
    PayPlacement placement;
    const char *report; // none when the chain is whole
    PayString *reported;
};

void settle(PayGroupPlace *place, PayPlacement placement, const char *report, const PayString *name)
{
    place->resolved = true;
    place->placement = placement;
    place->report = report;
    place->reported = pay_str_copy(name);
    pay_str_empty(place->relative);
}

// Joins a place's own directory to its parent's, or takes over what went
// wrong further up.
void resolve(PayGroupPlace *place, const ChainEnd &end)
{
    const PayGroupPlace *parent = place->parent;
    if (!parent && end.report)
        return settle(place, end.placement, end.report, end.reported);
    if (parent && parent->placement != PayPlacement::Exact)
        return settle(place, parent->placement, parent->report, parent->reported);
    place->resolved = true;
    if (parent)
        pay_str_assign(parent->relative, place->relative);
    PayString *directory = pay_get_text(place->group, PAY_GROUP_DIRECTORY, PAY_PATH_WIDTH);
    const bool inside = appendNormalized(place->relative, pay_text_of(directory));
    pay_str_free(directory);
    if (!inside) {
        PayString *name = pay_get_text(place->group, PAY_GROUP_NAME, PAY_NAME_WIDTH);
        settle(place, PayPlacement::Failed, "Payload path leaves the destination: %s\n", name);
        pay_str_free(name);
    }
}

// One step up: the place of the group at, entered when it is new (fresh),
// or the one found before. A place met again before it is worked out
// closes a cycle.
ChainEnd climb(PayGroupPlaces *places, unsigned char *at, const PayString *start, int count,
    PayGroupPlace **next, bool *fresh)
{
    *next = nullptr;
    *fresh = false;
    PayString *name = pay_get_text(at, PAY_GROUP_NAME, PAY_NAME_WIDTH);
    PayGroupPlace *known = cachedPlace(places, name);
    PayGroupPlace *place = known ? nullptr : enterPlace(places, at, name);
    pay_str_free(name);
    if (known && !known->resolved)
        return { PayPlacement::BelowDestination, "Payload group parents form a cycle :%s\n",
            pay_str_copy(start) };
    if (known) {
        *next = known;
        return {};
    }
    if (!place || !pushPending(places, count, place)) {
        if (place)
            settle(place, PayPlacement::Failed, kPayOutOfMemory, nullptr);
        return { PayPlacement::Failed, kPayOutOfMemory, nullptr };
    }
    *next = place;
    *fresh = true;
    return {};
}

// Walks up from the group to a place found before or the top, entering a
// place for every group on the way, then works them out outermost first.
PayGroupPlace *findPlace(PayHandle *handle, PayGroupPlaces *places, unsigned char *group)
{
    pay_take_text(places->name, group, PAY_GROUP_NAME, PAY_NAME_WIDTH);
    if (PayGroupPlace *known = cachedPlace(places, places->name))
        return known->resolved ? known : nullptr;
    PayString *name = pay_str_copy(places->name);
    int count = 0;
    ChainEnd end {};
    for (unsigned char *at = name ? group : nullptr; at;) {
        PayGroupPlace *next = nullptr;
        bool fresh = false;
        end = climb(places, at, name, count, &next, &fresh);
        if (count && next)
            places->pending[count - 1]->parent = next;
        if (!fresh)
            break;
        ++count;
        PayString *parent = pay_get_text(at, PAY_GROUP_PARENT, PAY_NAME_WIDTH);
        at = pay_str_is_empty(parent) ? nullptr : pay_lookup(handle->groups, parent);
        if (!pay_str_is_empty(parent) && !at)
            end = { PayPlacement::BelowDestination, "Payload group does not exist :%s\n",
                pay_str_copy(parent) };
        pay_str_free(parent);
    }
    for (int level = count - 1; level >= 0; --level)
        resolve(places->pending[level], end);
    pay_str_free(end.reported);
    PayGroupPlace *found = cachedPlace(places, name);
    pay_str_free(name);
    return found;
}

bool makeLevel(PayUnpackContext *context, const PayGroupPlace *place)
{
    PayString *name = pay_get_text(place->group, PAY_GROUP_NAME, PAY_NAME_WIDTH);
    const PayCreatedOwner owner { place->group, name, nullptr };
    const mode_t mode = mode_t(pay_get_i32(place->group, PAY_GROUP_DIRECTORY_MODE));
    const int fd = pay_str_is_empty(place->relative)
        ? pay_context_destination(context, &owner, mode)
        : pay_context_directory(context, place->relative, owner, mode);
    pay_str_free(name);
    return fd >= 0;
}

// The directories of a place and its ancestors, each made once per unpack.
bool makePlace(PayUnpackContext *context, PayGroupPlace *place)
{
    PayGroupPlaces *places = context->places;
    int count = 0;
    for (PayGroupPlace *at = place; at && !at->made; at = at->parent) {
        if (!pushPending(places, count, at))
            return false;
        ++count;
    }
    for (int level = count - 1; level >= 0; --level) {
        if (!makeLevel(context, places->pending[level]))
            return false;
        places->pending[level]->made = true;
    }
    return true;
}

} // namespace

PayGroupPlaces *pay_places_new(bool quiet)
{
    auto *places = static_cast<PayGroupPlaces *>(pay_checked_alloc(sizeof(PayGroupPlaces)));
    if (!places)
        return nullptr;
    places->quiet = quiet;
    places->byName = pay_hash_create(kBuckets);
    places->name = pay_str_new();
    places->entryGroup = pay_str_new();
    places->entryPath = pay_str_new();
    if (places->byName && places->name && places->entryGroup && places->entryPath)
        return places;
    pay_places_free(places);
    return nullptr;
}

void pay_places_free(PayGroupPlaces *places)
{
    if (!places)
        return;
    PayHashIterator *at = pay_hash_begin(places->byName);
    for (; at && !pay_hash_at_end(at); pay_hash_next(at)) {
        auto *place = static_cast<PayGroupPlace *>(pay_hash_value(at));
        pay_str_free(place->relative);
        pay_str_free(place->reported);
        memory_free(place);
    }
    pay_hash_iterator_free(at);
    pay_hash_destroy(places->byName);
    for (PayString *string : { places->name, places->entryGroup, places->entryPath })
        pay_str_free(string);
    memory_free(places->pending);
    memory_free(places);
}

// A group whose place is not exact is reported for each of its files.
PayPlacement pay_place_group(PayHandle *handle, PayGroupPlaces *places, PayUnpackContext *context,
    unsigned char *group, PayString *relative)
{
    truncate(relative);
    PayGroupPlace *place = findPlace(handle, places, group);
    if (!place) {
        report(places, "%s", kPayOutOfMemory);
        return PayPlacement::Failed;
    }
    if (place->placement != PayPlacement::Exact) {
        report(places, place->report, pay_text_of(place->reported));
        return place->placement;
    }
    if (context && !makePlace(context, place))
        return PayPlacement::Failed;
    const char *text = pay_text_of(place->relative);
    pay_set_raw(relative, text, strlen(text));
    return PayPlacement::Exact;
}

PayPlacement pay_place_entry(PayHandle *handle, PayGroupPlaces *places, PayUnpackContext *context,
    unsigned char *entry, PayString *relative)
{
    pay_take_text(places->entryGroup, entry, PAY_ENTRY_GROUP, PAY_NAME_WIDTH);
    unsigned char *group = pay_lookup(handle->groups, places->entryGroup);
    PayPlacement placement = group
        ? pay_place_group(handle, places, context, group, relative)
        : reportBelowDestination(places, "Payload group does not exist :%s\n", places->entryGroup);
    if (placement == PayPlacement::Failed)
        return placement;
    if (!group)
        truncate(relative);
    pay_take_text(places->entryPath, entry, PAY_ENTRY_PATH, PAY_PATH_WIDTH);
    const char *text = pay_text_of(places->entryPath);
    if (!namesAFile(text)) {
        report(places, "Payload path names no file: %s\n", text);
        return PayPlacement::Failed;
    }
    return appendNormalized(relative, text) ? placement : reportEscape(places, places->entryPath);
}

namespace {

// The places for one path: the context's when directories are made, else
// a set of their own.
struct Placing
{
    PayUnpackContext context;
    PayGroupPlaces *places;
    bool create;
};

bool startPlacing(Placing *placing, PayHandle *handle, const PayString *destination, bool create)
{
    *placing = {};
    placing->create = create;
    if (create && pay_context_open(&placing->context, handle, destination))
        placing->places = placing->context.places;
    else if (!create)
        placing->places = pay_places_new(false);
    if (placing->places)
        return true;
    pay_out_of_memory();
    return false;
}

void endPlacing(Placing *placing)
{
    if (placing->create)
        pay_context_close(&placing->context);
    else
        pay_places_free(placing->places);
}

// Places a group or an entry below the destination; finish takes the
// placement and the path found below the destination.
template <typename Place, typename Finish>
int placeBelow(
    PayHandle *handle, const PayString *destination, bool create, Place place, Finish finish)
{
    Placing placing;
    if (!startPlacing(&placing, handle, destination, create))
        return PAY_REPORTED;
    PayString *relative = pay_str_new();
    const PayPlacement placement
        = place(placing.places, create ? &placing.context : nullptr, relative);
    finish(placement, relative);
    pay_str_free(relative);
    endPlacing(&placing);
    return placement == PayPlacement::Exact ? PAY_OK : PAY_REPORTED;
}

} // namespace

int pay_group_directory(PayHandle *handle, unsigned char *group, PayString *path, bool create)
{
    return placeBelow(
        handle, path, create,
        [&](PayGroupPlaces *places, PayUnpackContext *context, PayString *relative) {
            return pay_place_group(handle, places, context, group, relative);
        },
        [&](PayPlacement, const PayString *relative) { pay_path_join(path, relative); });
}

int pay_group_path(PayHandle *handle, const PayString *destination, unsigned char *group,
    PayString *path, bool create)
{
    pay_str_assign(destination, path);
    return pay_group_directory(handle, group, path, create);
}

int pay_file_path(PayHandle *handle, const PayString *destination, unsigned char *entry,
    PayString *path, bool create)
{
    return placeBelow(
        handle, destination, create,
        [&](PayGroupPlaces *places, PayUnpackContext *context, PayString *relative) {
            return pay_place_entry(handle, places, context, entry, relative);
        },
        [&](PayPlacement placement, const PayString *relative) {
            pay_str_assign(destination, path);
            if (placement != PayPlacement::Failed)
                pay_path_join(path, relative);
        });
}

namespace {

// One walk over the places of the files, with the texts kept for each
// file in turn. A strict walk refuses what an unpack would misplace, as a
// write must before it starts; a quiet one only answers, and passes over
// what an unpack would not write.
struct PlaceWalk
{
    PayHandle *handle;
    PayGroupPlaces *places;
    PayString *name;
    PayString *group;
    PayString *path;
};

int placeGroups(PlaceWalk *walk)
{
    return pay_for_each_record(walk->handle->groups, [walk](unsigned char *group, int) {
        const PayPlacement placement
            = pay_place_group(walk->handle, walk->places, nullptr, group, walk->path);
        return placement == PayPlacement::Exact ? PAY_OK : PAY_REPORTED;
    });
}

// An unpack writes a file whose group's directory is unknown below the
// destination itself.
bool passedOver(const PlaceWalk *walk, PayPlacement placement)
{
    return walk->places->quiet ? placement == PayPlacement::Failed
                               : placement != PayPlacement::Exact;
}

int placeFile(PlaceWalk *walk, unsigned char *entry, PayFilePlaceVisit visit, void *context)
{
    const bool quiet = walk->places->quiet;
    pay_take_text(walk->group, entry, PAY_ENTRY_GROUP, PAY_NAME_WIDTH);
    if (!quiet && !pay_lookup(walk->handle->groups, walk->group))
        return pay_error(
            PAY_ERROR_LEVEL, "File contains invalid group name: %s\n", pay_text_of(walk->group));
    const PayPlacement placement
        = pay_place_entry(walk->handle, walk->places, nullptr, entry, walk->path);
    if (passedOver(walk, placement))
        return quiet ? PAY_OK : PAY_REPORTED;
    if (!visit)
        return PAY_OK;
    pay_take_text(walk->name, entry, PAY_ENTRY_NAME, PAY_NAME_WIDTH);
    return visit(walk->name, walk->group, walk->path, context);
}

int walkPlaces(PayHandle *handle, bool quiet, PayFilePlaceVisit visit, void *context)
{
    PlaceWalk walk { handle, pay_places_new(quiet), pay_str_new(), pay_str_new(), pay_str_new() };
    int code = walk.places && walk.name && walk.group && walk.path
        ? PAY_OK
        : pay_out_of_memory_unless(quiet);
    // Every group is placed first, so that one no file needs is refused too.
    if (code == PAY_OK && !quiet)
        code = placeGroups(&walk);
    if (code == PAY_OK) {
        code = pay_for_each_record(
            handle->files,
            [&](unsigned char *entry, int) { return placeFile(&walk, entry, visit, context); },
            quiet);
    }
    for (PayString *string : { walk.name, walk.group, walk.path })
        pay_str_free(string);
    pay_places_free(walk.places);
    return code;
}

int stopAtPath(const PayString *, const PayString *, const PayString *path, void *wanted)
{
    return pay_str_compare(path, static_cast<const PayString *>(wanted)) == 0 ? PAY_EXISTS : PAY_OK;
}

} // namespace

int pay_visit_file_places(PayHandle *handle, PayFilePlaceVisit visit, void *context)
{
    return walkPlaces(handle, false, visit, context);
}

bool pay_holds_file(PayHandle *handle, const PayString *relative)
{
    PayString *wanted = pay_str_new();
    const bool held = wanted && appendNormalized(wanted, pay_text_of(relative))
        && walkPlaces(handle, true, stopAtPath, wanted) == PAY_EXISTS;
    pay_str_free(wanted);
    return held;
}
