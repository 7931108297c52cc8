#ifndef PAYWRITER_H
#define PAYWRITER_H

#include "archiveformat.h"
#include "payarchive.h"

// Building a payload archive: groups and files are collected in a handle,
// then written after a copy of the stub program with the trailer's position
// patched into the stub's offset string. A write either produces a complete
// archive that the reader accepts or reports an error and leaves no output.

void pay_set_stub_file(PayHandle *handle, const PayString *name);
// Directories separated by ":", searched in order for the stub and the files.
void pay_set_search_path(PayHandle *handle, const PayString *directories);
// An empty group name sets the handle's default destination; an unknown
// group is ignored.
void pay_set_destination(PayHandle *handle, const PayString *group, const PayString *destination);

// Mode 0 means the default directory mode.
int pay_add_group(PayHandle *handle, const PayString *name, const PayString *directory,
    const PayString *parent, int mode, int flags);
// The path defaults to the name, the group to "default", which is added
// when missing.
int pay_add_file(PayHandle *handle, const PayString *name, const PayString *path,
    const PayString *group, int flags);

// The first existing directory/name along the list; the name itself when
// there is no list or the name is absolute.
int pay_find_in_path(const PayString *name, const PayString *directories, PayString *found);

// The longest texts a record takes, in UTF-8 bytes: a name (of a file, a
// group or a parent group) and a path (of a file or a group's directory).
enum { PAY_NAME_MOST = PAY_NAME_WIDTH - 3, PAY_PATH_MOST = PAY_PATH_WIDTH - 3 };

int pay_write_package(PayHandle *handle, const PayString *output);
// The same, showing visit every file's place (see pay_visit_file_places)
// in the check before anything is written: an answer other than PAY_OK
// ends the write there, with nothing written, and is returned.
int pay_write_package_visiting(
    PayHandle *handle, const PayString *output, PayFilePlaceVisit visit, void *context);

// Markers of up to six characters are copied into the trailer's marker field.
unsigned char *pay_trailer_marker(PayHandle *handle);
void pay_assign_utf8(PayString **string, const char *text);
void pay_assign_ascii(PayString **string, const char *text);

#endif
