#ifndef PACKOPTIONS_H
#define PACKOPTIONS_H

#include <string>
#include <string_view>
#include <vector>

// What the packing tool was asked to do, read from its command line.
// Names and paths stay views of the arguments' bytes, which live as long
// as the program: ten thousand files are not ten thousand strings more.
struct PackOptions
{
    struct Group
    {
        std::string_view name;
        std::string_view directory;
        std::string_view parent;
        int mode = 0; // 0: the library's default
    };
    struct File
    {
        std::string_view name;
        std::string_view path; // empty: the name
        std::string_view group; // empty: "default"
    };

    std::string_view stub;
    std::string_view output;
    std::string_view searchPath = ".";
    std::string_view customData; // a file whose bytes become the custom data
    std::vector<Group> groups;
    std::vector<File> files;
    bool help = false;
};

const char *packUsage();

// what "value": how every complaint names the argument it is about.
std::string quoted(const char *what, std::string_view value);

// Reads the arguments after the program name, which must outlive the
// options; the error text is empty when they were understood.
std::string readPackOptions(int count, const char *const *arguments, PackOptions *options);

#endif
