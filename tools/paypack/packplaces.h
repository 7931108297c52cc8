#ifndef PACKPLACES_H
#define PACKPLACES_H

#include "payarchive.h"

#include <string>

// What the places the files will unpack to tell before anything is written.
struct PackPlaces
{
    // Two files that unpack to one path, of which an unpack keeps only the
    // one it writes last; first is empty when there are none.
    std::string first;
    std::string second;
    std::string path;
    // A file of group "config" unpacks to "setup.xml", where the installer
    // reads its description before it unpacks anything else.
    bool described = false;
};

// PAY_OK, else the library's code for a place it could not tell, which it
// has reported.
int readPackPlaces(PayHandle *handle, PackPlaces *places);

#endif
