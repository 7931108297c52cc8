#include "stprpmpackagefiles.h"

#include "ulkfiledescriptor.h"
#include "ulkfiletrust.h"
#include "ulktexthelpers.h"
#include "ulktrustedread.h"

#include <QDir>
#include <QFile>

#include <glob.h>

#include <algorithm>

namespace {

// rpm's options that take the next word as their value.
bool takesValue(const QString &word)
{
    static const QStringList longOptions { "--root", "--dbpath", "--prefix", "--relocate",
        "--excludepath", "--define", "--undefine", "--eval", "--target", "--macros", "--load",
        "--rcfile", "--pipe", "--queryformat", "--qf", "--predefine" };
    if (word.startsWith(QLatin1String("--")))
        return longOptions.contains(word);
    // In a cluster such as "-ivhr", only a last letter waits for the next word.
    return word.size() > 1 && QStringLiteral("rDE").contains(word.back());
}

bool hasShortOption(const QString &word, QChar letter)
{
    return word.size() > 1 && word[0] == QLatin1Char('-') && word[1] != QLatin1Char('-')
        && word.indexOf(letter) > 0;
}

bool named(const QStringList &words, const char *longOption, char shortOption)
{
    return std::any_of(words.cbegin(), words.cend(), [&](const QString &word) {
        return word == QLatin1String(longOption)
            || word.startsWith(QLatin1String(longOption) + QLatin1Char('='))
            || hasShortOption(word, QLatin1Char(shortOption));
    });
}

// Erasing, querying or verifying installed packages names packages rather
// than files; a query or verification of a package file (-p) reads files.
bool readsPackageFiles(const QStringList &options)
{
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

// What the rule does not decide about goes to rpm as it was. A checked name
// goes as checked, which rpm would expand again if it held a wildcard, and so
// read files that were not checked.
bool checkedFile(const QString &path, const QString &given, QStringList &checked, QString &fault)
{
    if (!ulkFileRuleApplies(path)) {
        checked.append(given);
        return true;
    }
    QString checkedPath;
    const TUlkFileDescriptor opened(ulkOpenTrustedFile(path, fault, &checkedPath));
    if (!opened.isValid()) {
        if (fault.isNull())
            fault = QStringLiteral("the package file %1 cannot be opened").arg(path);
        return false;
    }
    if (hasWildcard(checkedPath)) {
        fault = QStringLiteral("the package file %1 has a wildcard in its path").arg(checkedPath);
        return false;
    }
    checked.append(checkedPath);
    return true;
}

bool checkedPackageWord(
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

} // namespace

QList<qsizetype> stpRpmPackageFileWords(const QStringList &arguments)
{
    QList<qsizetype> files;
    QStringList options;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        if (optionsEnded || !word.startsWith(QLatin1Char('-'))) {
            files.append(i);
        } else if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else {
            options.append(word);
            if (takesValue(word))
                ++i;
        }
    }
    return readsPackageFiles(options) ? files : QList<qsizetype>();
}

bool stpCheckedRpmArguments(
    const QStringList &arguments, const QString &directory, QStringList &checked, QString &fault)
{
    const QList<qsizetype> files = stpRpmPackageFileWords(arguments);
    checked.clear();
    fault = QString();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!files.contains(i))
            checked.append(arguments[i]);
        else if (!checkedPackageWord(arguments[i], directory, checked, fault))
            return false;
    }
    return true;
}
