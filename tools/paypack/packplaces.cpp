#include "packplaces.h"

#include "paywriter.h"

#include <unordered_map>
#include <utility>

namespace {

struct Reading
{
    PackPlaces *places;
    std::unordered_map<std::string, std::string> fileAt; // path -> the file's name
    // A directory that files need -> the first of them.
    std::unordered_map<std::string, PackPlaces::Place> directoryFor;
};

std::string textOf(const PayString *string)
{
    return string && string->data ? std::string(string->data) : std::string();
}

int refuse(Reading *reading, PackPlaces::Place first, PackPlaces::Place second)
{
    reading->places->first = std::move(first);
    reading->places->second = std::move(second);
    return PAY_EXISTS;
}

// The directories the file at path needs, deepest first. One entered
// before has its own above it entered too, and each was compared then with
// the files at their paths; a file there later meets it in directoryFor.
int enterDirectories(Reading *reading, const std::string &path, const std::string &name)
{
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        std::string directory = path.substr(0, slash);
        if (reading->directoryFor.count(directory))
            return PAY_OK;
        const auto file = reading->fileAt.find(directory);
        if (file != reading->fileAt.end())
            return refuse(reading, { file->second, file->first }, { name, path });
        reading->directoryFor.emplace(std::move(directory), PackPlaces::Place { name, path });
    }
    return PAY_OK;
}

int visit(const PayString *name, const PayString *group, const PayString *path, void *context)
{
    auto *reading = static_cast<Reading *>(context);
    std::string where = textOf(path);
    if (where == "setup.xml" && textOf(group) == "config")
        reading->places->described = true;
    const auto below = reading->directoryFor.find(where);
    if (below != reading->directoryFor.end())
        return refuse(reading, below->second, { textOf(name), where });
    const auto [file, added] = reading->fileAt.try_emplace(std::move(where), textOf(name));
    if (!added)
        return refuse(reading, { file->second, file->first }, { textOf(name), file->first });
    return enterDirectories(reading, file->first, file->second);
}

} // namespace

int writeReadingPlaces(PayHandle *handle, const PayString *output, PackPlaces *places)
{
    Reading reading { places, {}, {} };
    reading.fileAt.reserve(size_t(pay_hash_count(handle->files)));
    const int code = pay_write_package_visiting(handle, output, visit, &reading);
    return places->first.name.empty() ? code : PAY_OK;
}
