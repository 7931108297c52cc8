#include "stprpmpackagefiles.h"

#include "ulkfiledescriptor.h"
#include "ulkfiletrust.h"
#include "ulktexthelpers.h"
#include "ulktrustedread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <glob.h>

#include <algorithm>

namespace {

using OptionSet = QSet<QString>;

// A cluster such as "-ivh" names an option a letter, up to the first one
// that takes a value: the rest of the word is that value, or else the next
// word is. Answers whether the next word is.
bool readCluster(const QString &word, OptionSet &options)
{
    for (qsizetype at = 1; at < word.size(); ++at) {
        const QString option = QStringLiteral("-") + word[at];
        options.insert(option);
        if (stpRpmOptionsWithValues().contains(option))
            return at == word.size() - 1;
    }
    return false;
}

// Answers whether the next word is the option's value.
bool readLongOption(const QString &word, OptionSet &options)
{
    const qsizetype equals = word.indexOf(QLatin1Char('='));
    const QString option = word.left(equals);
    options.insert(option);
    return equals < 0 && stpRpmOptionsWithValues().contains(option);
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

// rpm hands the words of these on to rpmkeys, rpmsign or rpmspec, which
// read them as files.
bool handsFilesOn(const OptionSet &options)
{
    static const QStringList handedOn { "--checksig", "-K", "--import", "--addsign", "--delsign",
        "--resign", "--specfile" };
    return std::any_of(handedOn.cbegin(), handedOn.cend(),
        [&](const QString &option) { return options.contains(option); });
}

bool readsPackageFiles(const OptionSet &options)
{
    if (handsFilesOn(options))
        return true;
    if (named(options, "--erase", 'e'))
        return false;
    const bool inspects = named(options, "--query", 'q') || named(options, "--verify", 'V');
    return !inspects || named(options, "--package", 'p');
}

// The characters that make rpm expand a word itself, as the shell would.
bool hasWildcard(const QString &word)
{
    return std::any_of(word.cbegin(), word.cend(), [](QChar c) {
        return QStringLiteral("*?[{").contains(c);
    }) || word.startsWith(QLatin1Char('~'));
}

// rpm takes each file word apart again as a shell would, quotes and
// backslashes out, and expands it: a path with one of these makes it read
// another name than the one checked. Null when there is none.
QString characterRpmRereads(const QString &path)
{
    if (hasWildcard(path))
        return QStringLiteral("a wildcard");
    for (const QChar c : path) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return QStringLiteral("a quote");
        if (c == QLatin1Char('\\'))
            return QStringLiteral("a backslash");
        if (c != QLatin1Char(' ') && (c.isSpace() || c.category() == QChar::Other_Control))
            return QStringLiteral("a control character or white space other than a space");
    }
    return QString();
}

// rpm expands with the system's glob, braces and a leading "~" included,
// relative to the directory it runs in; a word that matches nothing stops
// rpm, so it stops the run here.
bool expanded(const QString &pattern, QStringList &matches, QString &fault)
{
    glob_t found {};
    const int result
        = ::glob(QFile::encodeName(pattern).constData(), GLOB_BRACE | GLOB_TILDE, nullptr, &found);
    for (size_t i = 0; result == 0 && i < found.gl_pathc; ++i)
        matches.append(ulkDecodeUtf8Piece(found.gl_pathv[i]));
    ::globfree(&found);
    if (result != 0)
        fault = QStringLiteral("the package files %1 match no file").arg(pattern);
    return result == 0;
}

// The checked path of a file the rule passes; null, with the reason in
// fault, when it does not.
QString trustedPath(const QString &path, const QString &kind, QString &fault)
{
    QString checkedPath;
    const TUlkFileDescriptor opened(ulkOpenTrustedFile(path, fault, &checkedPath));
    if (!opened.isValid() && fault.isNull())
        fault = QStringLiteral("the %1 %2 cannot be opened").arg(kind, path);
    return opened.isValid() ? checkedPath : QString();
}

// What the rule does not decide about goes to rpm as it was.
bool checkedFile(const QString &path, const QString &given, QStringList &checked, QString &fault)
{
    if (!ulkFileRuleApplies(path)) {
        checked.append(given);
        return true;
    }
    const QString checkedPath = trustedPath(path, QStringLiteral("package file"), fault);
    if (checkedPath.isNull())
        return false;
    const QString reread = characterRpmRereads(checkedPath);
    if (!reread.isNull()) {
        fault = QStringLiteral("the package file %1 has %2 in its path").arg(checkedPath, reread);
        return false;
    }
    checked.append(checkedPath);
    return true;
}

bool checkedPackageFile(
    const QString &word, const QString &directory, QStringList &checked, QString &fault)
{
    const bool fromHome = word.startsWith(QLatin1Char('~'));
    const QString path = fromHome ? word : QDir(directory).absoluteFilePath(word);
    if (!hasWildcard(word))
        return checkedFile(path, word, checked, fault);
    QStringList matches;
    if (!expanded(path, matches, fault))
        return false;
    return std::all_of(matches.cbegin(), matches.cend(),
        [&](const QString &match) { return checkedFile(match, match, checked, fault); });
}

// rpm takes a package name as it is, so it goes as given; one that may also
// name a file must pass the rule all the same.
bool checkedPackageName(
    const QString &word, const QString &directory, QStringList &checked, QString &fault)
{
    const QFileInfo file(QDir(directory).absoluteFilePath(word));
    const bool mayNameFile = word.contains(QLatin1Char('/')) || file.exists() || file.isSymLink();
    if (mayNameFile && ulkFileRuleApplies(file.filePath())
        && trustedPath(file.filePath(), QStringLiteral("file"), fault).isNull())
        return false;
    checked.append(word);
    return true;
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
        } else if (word[1] == QLatin1Char('-') ? readLongOption(word, options)
                                               : readCluster(word, options)) {
            ++i;
        }
    }
    words.packageFiles = readsPackageFiles(options);
    return words;
}

bool stpCheckedRpmArguments(
    const QStringList &arguments, const QString &directory, QStringList &checked, QString &fault)
{
    const SStpRpmWords words = stpReadRpmCommandLine(arguments);
    const auto checkedWord = words.packageFiles ? checkedPackageFile : checkedPackageName;
    checked.clear();
    fault = QString();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!words.plain.contains(i))
            checked.append(arguments[i]);
        else if (!checkedWord(arguments[i], directory, checked, fault))
            return false;
    }
    return true;
}
