#include "stprpmcommandline.h"

#include <QSet>

#include <algorithm>

namespace {

using OptionSet = QSet<QString>;

// The aliases and execs of rpm's popt file, rpm 4.18. popt takes these
// with one dash as with two: an alias with its value after "=" too, an exec
// only as the whole word.
bool isPoptAlias(const QString &option)
{
    static const OptionSet aliases { "--scripts", "--setperms", "--setugids", "--setcaps",
        "--conflicts", "--obsoletes", "--provides", "--requires", "--recommends", "--suggests",
        "--supplements", "--enhances", "--info", "--changelog", "--changes", "--xml",
        "--triggerscripts", "--triggers", "--filetriggerscripts", "--filetriggers", "--last",
        "--dupes", "--filesbypkg", "--fileclass", "--filecolor", "--fileprovide", "--filerequire",
        "--filecaps", "--i18ndomains", "--color", "--httpport", "--httpproxy", "--trace" };
    return aliases.contains(option);
}

bool isPoptExec(const QString &option)
{
    static const OptionSet execs { "--addsign", "--delsign", "--resign", "--checksig", "--import",
        "--initdb", "--rebuilddb", "--verifydb", "--specfile" };
    return execs.contains(option);
}

// A cluster such as "-ivh" names an option a letter, up to the first one
// that takes a value: the rest of the word is that value, one "=" before it
// dropped, or else the next word is. A "=" after a letter that takes none
// makes rpm stop. Answers whether the next word is the value.
bool readCluster(const QString &word, qsizetype index, SStpRpmWords &words, OptionSet &options)
{
    for (qsizetype at = 1; at < word.size(); ++at) {
        if (at > 1 && word[at] == QLatin1Char('=')) {
            words.fault = QStringLiteral("the word %1 gives a value to -%2, which takes none")
                              .arg(word, word[at - 1]);
            return false;
        }
        const QString option = QStringLiteral("-") + word[at];
        options.insert(option);
        if (!stpRpmOptions().contains(option))
            continue;
        const qsizetype offset = at + 1;
        if (offset == word.size()) {
            words.values.append({ option, index + 1, 0 });
            return true;
        }
        words.values.append({ option, index, offset + (word[offset] == QLatin1Char('=')) });
        return false;
    }
    return false;
}

// The option is named from the dashes on, up to a "="; the value follows
// the "=", or else is the next word. Answers whether the next word is.
bool readLongOption(
    const QString &word, qsizetype dashes, qsizetype index, SStpRpmWords &words, OptionSet &options)
{
    const qsizetype equals = word.indexOf(QLatin1Char('='));
    const QString option
        = QStringLiteral("--") + word.mid(dashes, equals < 0 ? -1 : equals - dashes);
    options.insert(option);
    if (!stpRpmOptions().contains(option))
        return false;
    words.values.append({ option, equals < 0 ? index + 1 : index, equals < 0 ? 0 : equals + 1 });
    return equals < 0;
}

// Answers whether the next word is the option's value.
bool readOptionWord(const QString &word, qsizetype index, SStpRpmWords &words, OptionSet &options)
{
    if (word[1] == QLatin1Char('-'))
        return readLongOption(word, 2, index, words, options);
    const QString named = QLatin1Char('-') + word;
    if (isPoptExec(named) || isPoptAlias(named.left(named.indexOf(QLatin1Char('=')))))
        return readLongOption(word, 1, index, words, options);
    return readCluster(word, index, words, options);
}

// Where the environment asks for it, the options end at the first plain
// word, as they do for rpm's option parser.
bool optionsEndAtFirstPlainWord()
{
    return qEnvironmentVariableIsSet("POSIXLY_CORRECT")
        || qEnvironmentVariableIsSet("POSIX_ME_HARDER");
}

bool named(const OptionSet &options, const char *longOption, char shortOption)
{
    return options.contains(QLatin1String(longOption))
        || options.contains(QStringLiteral("-") + QLatin1Char(shortOption));
}

// rpm hands the words of these on to rpmkeys or rpmsign, which read them as
// files.
bool handsFilesOn(const OptionSet &options)
{
    static const QStringList handedOn { "--checksig", "-K", "--import", "--addsign", "--delsign",
        "--resign" };
    return std::any_of(handedOn.cbegin(), handedOn.cend(),
        [&](const QString &option) { return options.contains(option); });
}

EStpRpmInput wordsRead(const OptionSet &options)
{
    if (options.contains(QStringLiteral("--specfile")))
        return EStpRpmInput::SpecWord;
    if (handsFilesOn(options))
        return EStpRpmInput::FileWord;
    if (named(options, "--erase", 'e'))
        return EStpRpmInput::PackageName;
    const bool inspects = named(options, "--query", 'q') || named(options, "--verify", 'V');
    if (!inspects || named(options, "--package", 'p'))
        return EStpRpmInput::PackageWord;
    return named(options, "--file", 'f') ? EStpRpmInput::InstalledFileWord
                                         : EStpRpmInput::InstalledPackageWord;
}

// rpm reads its macro files at the first value that defines, undefines,
// loads or expands macros, other than one it takes before them; the files
// of --macros only when that comes before it.
bool readsMacroFiles(const SStpRpmOption &option)
{
    const EStpRpmInput input = option.input;
    return option.order != EStpRpmOrder::BeforeMacroFiles
        && (input == EStpRpmInput::Definition || input == EStpRpmInput::Undefinition
            || input == EStpRpmInput::MacroText || input == EStpRpmInput::LoadValue);
}

} // namespace

const QHash<QString, SStpRpmOption> &stpRpmOptions()
{
    using Input = EStpRpmInput;
    using Order = EStpRpmOrder;
    // Those rpm's usage text lists, then those it keeps out of it: --pipe,
    // --qf and --predefine, and the aliases of its popt file. Measured with
    // rpm 4.18: it expands the values of -E, --eval and --target as macros
    // (and of --root and --dbpath), not those of --queryformat, --qf,
    // --excludepath, --prefix, --relocate or --pipe.
    static const QHash<QString, SStpRpmOption> options {
        { "-D", { Input::Definition, QString() } },
        { "--define", { Input::Definition, QString() } },
        { "--predefine", { Input::Definition, QString(), Order::BeforeMacroFiles } },
        { "--undefine", { Input::Undefinition, QString() } },
        { "-E", { Input::MacroText, QString() } },
        { "--eval", { Input::MacroText, QString() } },
        { "--target", { Input::MacroText, QString() } },
        { "--macros", { Input::MacroFileList, QString() } },
        { "--load", { Input::LoadValue, QString() } },
        { "--rcfile", { Input::RcFileList, QString() } },
        { "-r", { Input::Root, QString(), Order::First } },
        { "--root", { Input::Root, QString(), Order::First } },
        { "--dbpath", { Input::Database, QString() } },
        { "--queryformat", { Input::Text, QString() } },
        { "--qf", { Input::Text, QString() } },
        { "--excludepath", { Input::Text, QString() } },
        { "--prefix", { Input::Text, QString() } },
        { "--relocate", { Input::Text, QString() } },
        { "--pipe", { Input::Text, QString() } },
        { "--i18ndomains", { Input::Definition, "_i18ndomains" } },
        { "--color", { Input::Definition, "_color_output" } },
        { "--httpport", { Input::Definition, "_httpport" } },
        { "--httpproxy", { Input::Definition, "_httpproxy" } },
    };
    return options;
}

SStpRpmWords stpReadRpmCommandLine(const QStringList &arguments)
{
    SStpRpmWords words;
    OptionSet options;
    const bool endAtPlainWord = optionsEndAtFirstPlainWord();
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size() && words.fault.isNull(); ++i) {
        const QString &word = arguments[i];
        if (optionsEnded || word.size() < 2 || word[0] != QLatin1Char('-')) {
            words.plain.append(i);
            optionsEnded = optionsEnded || endAtPlainWord;
        } else if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (readOptionWord(word, i, words, options)) {
            ++i;
        }
    }
    if (!words.values.isEmpty() && words.values.last().word >= arguments.size()) {
        words.fault = QStringLiteral("the command line ends before the value of %1")
                          .arg(words.values.last().option);
        words.values.removeLast();
    }
    words.reads = wordsRead(options);
    return words;
}

QList<SStpRpmValue> stpRpmValuesInRpmsOrder(const QList<SStpRpmValue> &values)
{
    QList<SStpRpmValue> first, beforeMacroFiles, rest;
    bool macroFilesRead = false;
    for (const SStpRpmValue &value : values) {
        const SStpRpmOption option = stpRpmOptions().value(value.option);
        macroFilesRead = macroFilesRead || readsMacroFiles(option);
        if (option.order == EStpRpmOrder::First)
            first.append(value);
        else if (!macroFilesRead && option.order == EStpRpmOrder::BeforeMacroFiles)
            beforeMacroFiles.append(value);
        else
            rest.append(value);
    }
    return first + beforeMacroFiles + rest;
}
