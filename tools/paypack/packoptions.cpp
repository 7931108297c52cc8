#include "packoptions.h"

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

QStringList fieldsOf(const QString &value, int most, const QString &what, QString *error)
{
    const QStringList fields = value.split(QLatin1Char(','));
    if (fields.size() > most)
        *error = QStringLiteral("%1 \"%2\" has more than %3 fields")
                     .arg(what, value, QString::number(most));
    else if (fields.first().isEmpty())
        *error = QStringLiteral("%1 \"%2\" has no name").arg(what, value);
    return fields;
}

QString field(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

QString readGroup(const QString &value, PackOptions *options)
{
    QString error;
    const QStringList fields = fieldsOf(value, 4, QStringLiteral("group"), &error);
    if (!error.isNull())
        return error;
    PackOptions::Group group { fields.first(), field(fields, 1), field(fields, 2) };
    const QString mode = field(fields, 3);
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

QString readFile(const QString &value, PackOptions *options)
{
    QString error;
    const QStringList fields = fieldsOf(value, 3, QStringLiteral("file"), &error);
    if (error.isNull())
        options->files.append({ fields.first(), field(fields, 1), field(fields, 2) });
    return error;
}

enum class Option { Group, File, SearchPath, CustomData, Help, Unknown };

Option optionNamed(const QString &argument)
{
    static const QList<std::pair<QStringList, Option>> options {
        { { "-g", "--group" }, Option::Group },
        { { "-f", "--file" }, Option::File },
        { { "-s", "--search-path" }, Option::SearchPath },
        { { "-c", "--custom-data" }, Option::CustomData },
        { { "-h", "--help" }, Option::Help },
    };
    for (const auto &[names, option] : options) {
        if (names.contains(argument))
            return option;
    }
    return Option::Unknown;
}

QString readOption(Option option, const QString &value, PackOptions *options)
{
    switch (option) {
    case Option::Group:
        return readGroup(value, options);
    case Option::File:
        return readFile(value, options);
    case Option::SearchPath:
        options->searchPath = value;
        return QString();
    case Option::CustomData:
        options->customData = value;
        return QString();
    case Option::Help:
    case Option::Unknown:
        break;
    }
    return QString();
}

QString readPositional(const QStringList &positional, PackOptions *options)
{
    if (positional.size() < 2)
        return QStringLiteral("STUB and OUTPUT are needed");
    if (positional.size() > 2)
        return QStringLiteral("unexpected argument \"%1\"").arg(positional.at(2));
    options->stub = positional.at(0);
    options->output = positional.at(1);
    return QString();
}

} // namespace

QString packUsage()
{
    return QString::fromUtf8(kUsage);
}

QString readPackOptions(const QStringList &arguments, PackOptions *options)
{
    QStringList positional;
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == "-") {
            positional.append(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const Option option = optionNamed(argument);
        if (option == Option::Help) {
            options->help = true;
            return QString();
        }
        if (option == Option::Unknown)
            return QStringLiteral("unknown option \"%1\"").arg(argument);
        if (++i == arguments.size())
            return QStringLiteral("option \"%1\" needs a value").arg(argument);
        const QString error = readOption(option, arguments.at(i), options);
        if (!error.isNull())
            return error;
    }
    return readPositional(positional, options);
}
