#include "packoptions.h"

#include <cstring>
#include <utility>

namespace {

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
        itself and is added when missing.
  -s, --search-path DIRECTORIES
        Where files are looked up, separated by ":" (default ".").
  -c, --custom-data FILE
        Puts FILE's bytes into the archive's custom data area.
  -h, --help
        Shows this text.

Names and group names take at most 29 bytes, paths at most 253.
)";

// The comma-separated fields of an argument, decoded one by one: the
// arguments are not all held as strings at once.
struct Fields
{
    QString at[4];
    int count = 0;
};

QString fieldsOf(const char *value, int most, const char *what, Fields *fields)
{
    for (const char *start = value;; ++fields->count) {
        const char *comma = strchr(start, ',');
        if (fields->count == most)
            return QStringLiteral("%1 \"%2\" has more than %3 fields")
                .arg(QLatin1String(what), QString::fromLocal8Bit(value), QString::number(most));
        const qsizetype length = comma ? comma - start : qsizetype(strlen(start));
        fields->at[fields->count] = QString::fromLocal8Bit(start, length);
        if (!comma)
            break;
        start = comma + 1;
    }
    ++fields->count;
    if (fields->at[0].isEmpty())
        return QStringLiteral("%1 \"%2\" has no name")
            .arg(QLatin1String(what), QString::fromLocal8Bit(value));
    return QString();
}

QString readGroup(const char *value, PackOptions *options)
{
    Fields fields;
    const QString error = fieldsOf(value, 4, "group", &fields);
    if (!error.isNull())
        return error;
    PackOptions::Group group { fields.at[0], fields.at[1], fields.at[2] };
    const QString &mode = fields.at[3];
    if (!mode.isEmpty()) {
        bool octal = false;
        group.mode = int(mode.toUInt(&octal, 8));
        if (!octal || group.mode > 07777)
            return QStringLiteral("group \"%1\": mode \"%2\" is not an octal mode")
                .arg(group.name, mode);
    }
    options->groups.append(group);
    return QString();
}

QString readFile(const char *value, PackOptions *options)
{
    Fields fields;
    const QString error = fieldsOf(value, 3, "file", &fields);
    if (error.isNull())
        options->files.append(
            { std::move(fields.at[0]), std::move(fields.at[1]), std::move(fields.at[2]) });
    return error;
}

enum class Option { Group, File, SearchPath, CustomData, Help, Unknown };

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

QString readOption(Option option, const char *value, PackOptions *options)
{
    switch (option) {
    case Option::Group:
        return readGroup(value, options);
    case Option::File:
        return readFile(value, options);
    case Option::SearchPath:
        options->searchPath = QString::fromLocal8Bit(value);
        return QString();
    case Option::CustomData:
        options->customData = QString::fromLocal8Bit(value);
        return QString();
    case Option::Help:
    case Option::Unknown:
        break;
    }
    return QString();
}

QString readPositional(const QList<const char *> &positional, PackOptions *options)
{
    if (positional.size() < 2)
        return QStringLiteral("STUB and OUTPUT are needed");
    if (positional.size() > 2)
        return QStringLiteral("unexpected argument \"%1\"")
            .arg(QString::fromLocal8Bit(positional.at(2)));
    options->stub = QString::fromLocal8Bit(positional.at(0));
    options->output = QString::fromLocal8Bit(positional.at(1));
    return QString();
}

} // namespace

QString packUsage()
{
    return QString::fromUtf8(kUsage);
}

QString readPackOptions(int count, const char *const *arguments, PackOptions *options)
{
    QList<const char *> positional;
    // Every other argument can be a file.
    options->files.reserve(count / 2);
    bool optionsEnded = false;
    for (int i = 0; i < count; ++i) {
        const char *argument = arguments[i];
        if (optionsEnded || argument[0] != '-' || !strcmp(argument, "-")) {
            positional.append(argument);
            continue;
        }
        if (!strcmp(argument, "--")) {
            optionsEnded = true;
            continue;
        }
        const Option option = optionNamed(argument);
        if (option == Option::Help) {
            options->help = true;
            return QString();
        }
        if (option == Option::Unknown)
            return QStringLiteral("unknown option \"%1\"").arg(QString::fromLocal8Bit(argument));
        if (++i == count)
            return QStringLiteral("option \"%1\" needs a value")
                .arg(QString::fromLocal8Bit(argument));
        const QString error = readOption(option, arguments[i], options);
        if (!error.isNull())
            return error;
    }
    return readPositional(positional, options);
}
