#include "packplaces.h"

#include "paywriter.h"

#include <unordered_map>

namespace {

struct Reading
{
    PackPlaces *places;
    std::unordered_map<std::string, std::string> nameAt; // path -> the file's name
};

std::string textOf(const PayString *string)
{
    return string && string->data ? std::string(string->data) : std::string();
}

int visit(const PayString *name, const PayString *group, const PayString *path, void *context)
{
    auto *reading = static_cast<Reading *>(context);
    PackPlaces *places = reading->places;
    std::string where = textOf(path);
    if (where == "setup.xml" && textOf(group) == "config")
        places->described = true;
    const auto [at, added] = reading->nameAt.emplace(std::move(where), textOf(name));
    if (added)
        return PAY_OK;
    places->first = at->second;
    places->second = textOf(name);
    places->path = at->first;
    return PAY_EXISTS;
}

} // namespace

int readPackPlaces(PayHandle *handle, PackPlaces *places)
{
    Reading reading { places, {} };
    reading.nameAt.reserve(size_t(pay_hash_count(handle->files)));
    const int code = pay_visit_file_places(handle, visit, &reading);
    return code == PAY_EXISTS ? PAY_OK : code;
}
