#include "stprpmcommandline.h"

#include <QSet>

#include <algorithm>

namespace {

using OptionSet = QSet<QString>;

// A cluster such as "-ivh" names an option a letter, up to the first one
// that takes a value: the rest of the word is that value, or else the next
// word is. Answers whether the next word is.
bool readCluster(const QString &word, qsizetype index, SStpRpmWords &words, OptionSet &options)
{
    for (qsizetype at = 1; at < word.size(); ++at) {
        const QString option = QStringLiteral("-") + word[at];
        options.insert(option);
        if (!stpRpmOptionsWithValues().contains(option))
            continue;
        const bool valueNext = at == word.size() - 1;
        words.values.append({ option, valueNext ? index + 1 : index, valueNext ? 0 : at + 1 });
        return valueNext;
    }
    return false;
}

// Answers whether the next word is the option's value.
bool readLongOption(const QString &word, qsizetype index, SStpRpmWords &words, OptionSet &options)
{
    const qsizetype equals = word.indexOf(QLatin1Char('='));
    const QString option = word.left(equals);
    options.insert(option);
    if (!stpRpmOptionsWithValues().contains(option))
        return false;
    words.values.append({ option, equals < 0 ? index + 1 : index, equals < 0 ? 0 : equals + 1 });
    return equals < 0;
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

EStpRpmWords wordsRead(const OptionSet &options)
{
    if (options.contains(QStringLiteral("--specfile")))
        return EStpRpmWords::Specs;
    if (handsFilesOn(options))
        return EStpRpmWords::Files;
    if (named(options, "--erase", 'e'))
        return EStpRpmWords::PackageNames;
    const bool inspects = named(options, "--query", 'q') || named(options, "--verify", 'V');
    if (inspects && !named(options, "--package", 'p'))
        return EStpRpmWords::InstalledPackages;
    return EStpRpmWords::PackageFiles;
}

} // namespace

const QStringList &stpRpmOptionsWithValues()
{
    // Those rpm's usage text lists, then those it keeps out of it: --pipe,
    // --qf and --predefine, and the aliases of its popt file.
    static const QStringList options { "-D", "--define", "--undefine", "-E", "--eval", "--target",
        "--macros", "--load", "--rcfile", "-r", "--root", "--dbpath", "--queryformat",
        "--excludepath", "--prefix", "--relocate", "--pipe", "--qf", "--predefine", "--i18ndomains",
        "--color", "--httpport", "--httpproxy" };
    return options;
}

const QHash<QString, EStpRpmFileValue> &stpRpmOptionsWithFiles()
{
    static const QHash<QString, EStpRpmFileValue> options {
        { "--macros", EStpRpmFileValue::FileList }, { "--rcfile", EStpRpmFileValue::RcFileList },
        { "--load", EStpRpmFileValue::File }, { "-r", EStpRpmFileValue::Root },
        { "--root", EStpRpmFileValue::Root }, { "--dbpath", EStpRpmFileValue::Database }
    };
    return options;
}

SStpRpmWords stpReadRpmCommandLine(const QStringList &arguments)
{
    SStpRpmWords words;
    OptionSet options;
    const bool endAtPlainWord = optionsEndAtFirstPlainWord();
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        if (optionsEnded || word.size() < 2 || word[0] != QLatin1Char('-')) {
            words.plain.append(i);
            optionsEnded = optionsEnded || endAtPlainWord;
        } else if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (word[1] == QLatin1Char('-') ? readLongOption(word, i, words, options)
                                               : readCluster(word, i, words, options)) {
            ++i;
        }
    }
    if (!words.values.isEmpty() && words.values.last().word >= arguments.size())
        words.values.removeLast();
    words.reads = wordsRead(options);
    return words;
}
