#ifndef ARCHIVEFORMAT_H
#define ARCHIVEFORMAT_H

#include "str.h"

#include <stdint.h>

// Byte layout of a payload archive: the installer program, the files' data,
// one entry per file, one record per group, the custom data and a trailer.
// Integers are little-endian, 32-bit fields signed; text fields are
// NUL-terminated and zero-filled to their width.

enum {
    PAY_TRAILER_SIZE = 76,
    PAY_ENTRY_SIZE = 352,
    PAY_GROUP_SIZE = 872,
    PAY_MARKER_WIDTH = 8,
    PAY_NAME_WIDTH = 32,
    PAY_PATH_WIDTH = 256,
    PAY_OFFSET_STRING_SIZE = 45,
    PAY_DEFAULT_DIRECTORY_MODE = 0100755,
    // Bit 1 of entry and group flags: created by this unpack (in memory only).
    PAY_FLAG_CREATED = 2
};

enum {
    PAY_RECORD_SIZE = 0,
    PAY_RECORD_VERSION = 4,

    PAY_TRAILER_MARKER = 0,
    PAY_TRAILER_RECORD_SIZE = 8,
    PAY_TRAILER_VERSION = 12,
    PAY_TRAILER_FILE_COUNT = 16,
    PAY_TRAILER_GROUP_COUNT = 20,
    PAY_TRAILER_DIRECTORY_SIZE = 24,
    PAY_TRAILER_TOTAL_SIZE = 28,
    PAY_TRAILER_GROUP_OFFSET = 32,
    PAY_TRAILER_CUSTOM_OFFSET = 36,
    PAY_TRAILER_CUSTOM_LENGTH = 40,

    PAY_ENTRY_NAME = 8,
    PAY_ENTRY_GROUP = 40,
    PAY_ENTRY_DATA_OFFSET = 72,
    PAY_ENTRY_DATA_SIZE = 76,
    PAY_ENTRY_FLAGS = 80,
    PAY_ENTRY_NEXT = 84,
    PAY_ENTRY_MODE = 92,
    PAY_ENTRY_PATH = 96,

    PAY_GROUP_NAME = 8,
    PAY_GROUP_DESTINATION = 296,
    PAY_GROUP_FIRST_FILE = 552,
    PAY_GROUP_NEXT = 556,
    PAY_GROUP_FILE_COUNT = 560,
    PAY_GROUP_FLAGS = 564,
    PAY_GROUP_TOTAL_SIZE = 568,
    PAY_GROUP_DIRECTORY = 576,
    PAY_GROUP_PARENT = 832,
    PAY_GROUP_DIRECTORY_MODE = 864
};

int32_t pay_get_i32(const unsigned char *record, int offset);
void pay_put_i32(unsigned char *record, int offset, int32_t value);
void pay_put_u16(unsigned char *record, int offset, uint16_t value);

// The text of a field, its raw bytes up to the first NUL or its width.
PayString *pay_get_text(const unsigned char *record, int offset, int width);
// The same into a string that is kept for it, allocating only to grow it.
void pay_take_text(PayString *text, const unsigned char *record, int offset, int width);

// True when the marker field (up to its first NUL, at most 8 bytes) equals the marker.
bool pay_marker_matches(const unsigned char *trailer, const PayString *marker);

// The running program's own offset string. An archive writer patches the
// decimal position of the trailer after its colon.
extern volatile char pay_offset_string[PAY_OFFSET_STRING_SIZE];

// The number after the last colon of the offset string; 0 when there is none.
long long pay_offset_string_value();

#endif
