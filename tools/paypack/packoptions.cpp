/*
 * Turns paypack's command line into a PackOptions and returns the first problem as text, or an
 * empty string when there is none. readPackOptions walks the arguments once. Each option takes the
 * next argument as its value; -g and -f values are split at commas by fieldsOf, checked against
 * the archive's byte limits and appended. Any other argument not starting with '-' is collected as
 * positional. After the walk it requires exactly STUB and OUTPUT, then checks that every file
 * names a declared group. -h ends the walk at once.
 */
#include "packoptions.h"

#include "paywriter.h"

#include <cstring>
#include <initializer_list>
#include <unordered_set>

namespace {

// Printed for -h. The 29 and 253 bytes it states are the limits that firstTooLong takes from
// PAY_NAME_MOST and PAY_PATH_MOST.
const char kUsage[] = R"(Usage: paypack [options] STUB OUTPUT
Appends a payload archive to the program STUB and writes the result, with
STUB's permissions, to OUTPUT. Nothing is written when anything fails.

Options:
  -g, --group NAME[,DIRECTORY[,PARENT[,MODE]]]
        Adds a group. DIRECTORY is where its files unpack, below the
        directory of its PARENT group (or the destination); empty means the
        parent's directory itself. MODE is the octal mode its directory is
        made with (default 755).
  -f, --file NAME[,PATH[,GROUP]]
        Adds a file. PATH (default NAME) is its path below its group's
        directory; the file is read from PATH found along the search path,
        else below the group's own DIRECTORY in the working directory.
        GROUP defaults to "default", which unpacks into the destination
        itself and is added when missing; any other GROUP must be given
        with -g.
  -s, --search-path DIRECTORIES
        Where files are looked up, separated by ":" (default ".").
  -c, --custom-data FILE
        Puts FILE's bytes into the archive's custom data area.
  -h, --help
        Shows this text.

Names and group names take at most 29 bytes, paths at most 253: a long
file name goes into PATH, under a short NAME.
)";

// The comma-separated fields of an argument, as views of its bytes.
struct Fields
{
    // Four slots, the most any option takes; only the first count are set.
    std::string_view at[4];
    int count = 0;
};

// Splits at every comma, with an error once another field would follow the most-th. Tracing
// "a,b,c,d" with most 3: a, b and c fill the slots, and the loop returns with count 3 while "d"
// remains, so the value is refused. A trailing comma adds an empty last field, so
// "empty,empty.dat," gives three fields.
std::string fieldsOf(const char *value, int most, const char *what, Fields *fields)
{
    for (std::string_view rest(value);; ++fields->count) {
        if (fields->count == most)
            return quoted(what, value) + " has more than " + std::to_string(most) + " fields";
        const size_t comma = rest.find(',');
        fields->at[fields->count] = rest.substr(0, comma);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // The break skips the loop's increment, so the last field is counted here.
    ++fields->count;
    if (fields->at[0].empty())
        return quoted(what, value) + " has no name";
    return std::string();
}

// Octal digits only, up to 07777; -1 for anything else.
int octalMode(std::string_view text)
{
    int mode = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '7')
            return -1;
        // "755" gives 7, then 61, then 493. The bound is checked after each digit, so "10000"
        // stops at 4096 long before an int could overflow.
        mode = mode * 8 + (digit - '0');
        if (mode > 07777)
            return -1;
    }
    return mode;
}

// A text of a field and whether it is a path, which takes more than a name.
struct Sized
{
    const char *field;
    std::string_view text;
    bool path;
};

// The archive's records take no longer texts. The complaint names their
// owner (what, and its name), which is quoted only then.
std::string firstTooLong(
    const char *what, std::string_view owner, std::initializer_list<Sized> texts)
{
    // Reports only the first text in list order that is too long, measured in bytes.
    for (const Sized &sized : texts) {
        const size_t most = sized.path ? PAY_PATH_MOST : PAY_NAME_MOST;
        if (sized.text.size() > most)
            return quoted(what, owner) + " has a " + sized.field + " of "
                + std::to_string(sized.text.size()) + " bytes, more than the "
                + std::to_string(most) + " a " + (sized.path ? "path" : "name") + " takes";
    }
    return std::string();
}

std::string readGroup(const char *value, PackOptions *options)
{
    Fields fields;
    std::string error = fieldsOf(value, 4, "group", &fields);
    // Fields not given are empty views, which pass the length check.
    if (error.empty())
        error = firstTooLong("group", fields.at[0],
            { { "name", fields.at[0], false }, { "directory", fields.at[1], true },
                { "parent", fields.at[2], false } });
    if (!error.empty())
        return error;
    // mode keeps what this initialization gives it unless the fourth field is set.
    PackOptions::Group group { fields.at[0], fields.at[1], fields.at[2] };
    const std::string_view mode = fields.at[3];
    if (!mode.empty()) {
        group.mode = octalMode(mode);
        if (group.mode < 0)
            return quoted("group", group.name) + ": " + quoted("mode", mode)
                + " is not an octal mode";
    }
    options->groups.push_back(group);
    return std::string();
}

std::string checkFileLengths(const Fields &fields)
{
    const std::string_view name = fields.at[0];
    std::string error
        = firstTooLong("file", name, { { "name", name, false }, { "path", fields.at[1], true } });
    // The hint is added only when the name itself is too long, which firstTooLong reports before
    // the path because the name is listed first.
    if (name.size() > PAY_NAME_MOST)
        error += "; a long file name goes into PATH, under a short NAME: -f NAME,PATH";
    return error;
}

std::string readFile(const char *value, PackOptions *options)
{
    Fields fields;
    std::string error = fieldsOf(value, 3, "file", &fields);
    if (error.empty())
        error = checkFileLengths(fields);
    if (error.empty())
        options->files.push_back({ fields.at[0], fields.at[1], fields.at[2] });
    return error;
}

enum class Option { Group, File, SearchPath, CustomData, Help, Unknown };

// Matches whole arguments only, so a joined form such as --group=docs is unknown.
Option optionNamed(const char *argument)
{
    static const struct
    {
        const char *shortName;
        const char *longName;
        Option option;
    } options[] {
        { "-g", "--group", Option::Group },
        { "-f", "--file", Option::File },
        { "-s", "--search-path", Option::SearchPath },
        { "-c", "--custom-data", Option::CustomData },
        { "-h", "--help", Option::Help },
    };
    for (const auto &named : options) {
        if (!strcmp(argument, named.shortName) || !strcmp(argument, named.longName))
            return named.option;
    }
    return Option::Unknown;
}

std::string readOption(Option option, const char *value, PackOptions *options)
{
    switch (option) {
    case Option::Group:
        return readGroup(value, options);
    case Option::File:
        return readFile(value, options);
    case Option::SearchPath:
        // A later -s or -c replaces an earlier one.
        options->searchPath = value;
        break;
    case Option::CustomData:
        options->customData = value;
        break;
    // readPackOptions returns on both before reading a value, so they never arrive here.
    case Option::Help:
    case Option::Unknown:
        break;
    }
    return std::string();
}

// The library would make a group for an unknown name, whose files then
// unpack into the destination itself: a typo would move them silently.
std::string checkFileGroups(const PackOptions &options)
{
    // The empty group and default are always accepted, and names compare case-sensitively.
    std::unordered_set<std::string_view> declared { "", "default" };
    for (const PackOptions::Group &group : options.groups)
        declared.insert(group.name);
    for (const PackOptions::File &file : options.files) {
        // Reports only the first file, in command-line order, whose group is not declared.
        if (!declared.count(file.group))
            return quoted("file", file.name) + ": " + quoted("group", file.group)
                + " is not declared with -g";
    }
    return std::string();
}

std::string readPositional(const std::vector<const char *> &positional, PackOptions *options)
{
    if (positional.size() < 2)
        return "STUB and OUTPUT are needed";
    if (positional.size() > 2)
        return quoted("unexpected argument", positional.at(2));
    options->stub = positional.at(0);
    options->output = positional.at(1);
    return std::string();
}

} // namespace

const char *packUsage()
{
    return kUsage;
}

// quoted("file", "a") gives file "a", and the value is appended without escaping.
std::string quoted(const char *what, std::string_view value)
{
    std::string text(what);
    return text.append(" \"").append(value).append("\"");
}

std::string readPackOptions(int count, const char *const *arguments, PackOptions *options)
{
    std::vector<const char *> positional;
    // Every other argument can be a file.
    options->files.reserve(size_t(count / 2));
    bool optionsEnded = false;
    for (int i = 0; i < count; ++i) {
        const char *argument = arguments[i];
        // A bare "-" and every argument after "--" count as positional, even when they start with
        // '-'.
        if (optionsEnded || argument[0] != '-' || !strcmp(argument, "-")) {
            positional.push_back(argument);
            continue;
        }
        if (!strcmp(argument, "--")) {
            optionsEnded = true;
            continue;
        }
        const Option option = optionNamed(argument);
        // Returns at once, so arguments after -h are neither checked nor required.
        if (option == Option::Help) {
            options->help = true;
            return std::string();
        }
        if (option == Option::Unknown)
            return quoted("unknown option", argument);
        // The value is the next argument whatever it looks like, so "-f -g" takes "-g" as a file.
        if (++i == count)
            return quoted("option", argument) + " needs a value";
        std::string error = readOption(option, arguments[i], options);
        if (!error.empty())
            return error;
    }
    std::string error = readPositional(positional, options);
    // Groups are checked only after all arguments are read, so a -g may follow the -f that uses
    // it.
    return error.empty() ? checkFileGroups(*options) : error;
}
