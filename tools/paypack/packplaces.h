#ifndef PACKPLACES_H
#define PACKPLACES_H

#include "payarchive.h"

#include <string>

// What the places the files will unpack to tell before anything is written.
struct PackPlaces
{
    struct Place
    {
        std::string name; // the file's
        std::string path;
    };
    // Two files of which an unpack cannot make both: two at one path, of
    // which it keeps only the one it writes last, or one at a path that
    // the other needs as a directory. first.name is empty when there are
    // none.
    Place first;
    Place second;
    // A file of group "config" unpacks to "setup.xml", where the installer
    // reads its description before it unpacks anything else.
    bool described = false;
};

// Writes the payload to output, reading the places the writer's check
// walks before it writes: two files that cannot both unpack stop it, with
// nothing written, and are named in places. PAY_OK, else the library's
// code, which it has reported.
int writeReadingPlaces(PayHandle *handle, const PayString *output, PackPlaces *places);

#endif
