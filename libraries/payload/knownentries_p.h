#ifndef KNOWNENTRIES_P_H
#define KNOWNENTRIES_P_H

#include "str.h"

struct PayHashTable;

// The names in directories where a looked-up path was missing, so that
// the next path missing from the same directory costs no system call.
// Directories are listed once; large or unreadable ones are not kept.
struct PayKnownEntries
{
    PayHashTable *directories; // directory -> whether its names are kept
    PayHashTable *paths; // "directory/name" of every name kept
    PayString *key;
};

bool pay_known_entries_init(PayKnownEntries *known);
void pay_known_entries_release(PayKnownEntries *known);
// True only when the path's directory was listed without the path's name.
bool pay_known_absent(PayKnownEntries *known, const PayString *path);
// After a lookup of the path found nothing: lists its directory.
void pay_known_entries_learn(PayKnownEntries *known, const PayString *path);

#endif
