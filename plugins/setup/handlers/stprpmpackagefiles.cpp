#include "stprpmpackagefiles.h"

#include "stprpmcommandline.h"
#include "stprpmlistedfiles.h"
#include "ulkdescriptorhelpers.h"
#include "ulkfiledescriptor.h"
#include "ulkfiletrust.h"
#include "ulktexthelpers.h"
#include "ulktrustedread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <glob.h>

#include <algorithm>
#include <functional>

namespace {

// Deeper than any manifest or spec a packager writes: one that goes on names
// itself.
constexpr int MaximumDepth = 16;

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

// rpm expands the macros in the values of some options, the root and the
// database among them, and ends the file of a %{load:FILE} at the first
// closing brace: a path with one of these makes it read another name than
// the one checked. Null when there is none.
QString characterRpmExpands(const QString &path)
{
    if (path.contains(QLatin1Char('%')))
        return QStringLiteral("a percent sign");
    if (path.contains(QLatin1Char('}')))
        return QStringLiteral("a closing brace");
    return QString();
}

// rpm expands with the system's glob, braces and a leading "~" included,
// relative to the directory it runs in. False when nothing matches.
bool globbed(const QString &pattern, QStringList &matches)
{
    glob_t found {};
    const int result
        = ::glob(QFile::encodeName(pattern).constData(), GLOB_BRACE | GLOB_TILDE, nullptr, &found);
    for (size_t i = 0; result == 0 && i < found.gl_pathc; ++i)
        matches.append(ulkDecodeUtf8Piece(found.gl_pathv[i]));
    ::globfree(&found);
    return result == 0;
}

bool exists(const QString &path)
{
    const QFileInfo file(path);
    return file.exists() || file.isSymLink();
}

// Judges what rpm would read by the words of one command line, and gathers
// the words rpm is given in their place.
class FileCheck
{
public:
    FileCheck(const QString &directory, QString &fault)
        : m_directory(directory)
        , m_fault(fault)
    { }

    bool word(EStpRpmWords reads, const QString &word, QStringList &checked)
    {
        switch (reads) {
        case EStpRpmWords::PackageFiles:
            return packageFiles(word, checked, 0);
        case EStpRpmWords::Files:
            return files(word, QStringLiteral("package file"), checked, asChecked);
        case EStpRpmWords::Specs:
            return files(word, QStringLiteral("spec"), checked,
                [this](
                    const QString &path, TUlkFileDescriptor opened, QStringList &given, int depth) {
                    given.append(path);
                    return includes(path, std::move(opened), depth);
                });
        case EStpRpmWords::InstalledPackages:
            // rpm reads a name it finds no package of as a package file
            // when it ends so.
            if (word.endsWith(QLatin1String(".rpm")) && mayNameFile(word))
                return packageFiles(word, checked, 0);
            return packageName(word, checked);
        case EStpRpmWords::PackageNames:
            return packageName(word, checked);
        }
        return false;
    }

    // The value as rpm is to be given it; false when refused. The root is
    // the checked one rpm is given, null when none.
    bool value(
        EStpRpmFileValue kind, const QString &value, const QString &root, QString &checkedValue)
    {
        const QString path = QDir(m_directory).absoluteFilePath(value);
        const QString directory = QStringLiteral("directory");
        switch (kind) {
        case EStpRpmFileValue::FileList:
        case EStpRpmFileValue::RcFileList:
            return fileList(value, kind == EStpRpmFileValue::RcFileList, checkedValue);
        case EStpRpmFileValue::File:
            checkedValue = fileOrMissing(path, path, QStringLiteral("file"));
            break;
        case EStpRpmFileValue::Root:
            checkedValue = expandedAsChecked(directoryOrMissing(path, path), directory);
            break;
        case EStpRpmFileValue::Database: {
            // rpm keeps its database below the root: judged there, given as it is.
            const QString below = root.isNull() ? path : ulkJoinedPath(root, path);
            if (!directoryOrMissing(below, below).isNull())
                checkedValue = expandedAsChecked(path, directory);
            break;
        }
        }
        return !checkedValue.isNull();
    }

    // A file rpm loads as macros passes as a --load value does.
    QString loadable(const QString &file)
    {
        QString checkedFile;
        value(EStpRpmFileValue::File, file, QString(), checkedFile);
        return checkedFile;
    }

    // Any other value is one rpm may expand as macros, as it does those of
    // -D, --eval, --target and --color: it may load a file by a plain
    // %{load:FILE} alone, which must pass as a --load value does, and rpm is
    // given the checked path in it.
    bool macros(const QString &option, const QString &value, QString &checkedValue)
    {
        const SStpListedFiles listed = stpRpmMacroFiles(value);
        if (!listed.fault.isNull())
            return refuse(QStringLiteral("the %1 value %2 %3").arg(option, value, listed.fault));
        checkedValue = value;
        for (const QString &file : listed.loaded) {
            const QString checkedFile = expandedAsChecked(loadable(file), QStringLiteral("file"));
            if (checkedFile.isNull())
                return false;
            checkedValue.replace(QStringLiteral("%{load:%1}").arg(file),
                QStringLiteral("%{load:%1}").arg(checkedFile));
        }
        return true;
    }

private:
    // Judges what a checked file lists, and gives rpm what it is to read in
    // its place.
    using ListedCheck
        = std::function<bool(const QString &, TUlkFileDescriptor, QStringList &, int)>;

    static bool asChecked(const QString &path, TUlkFileDescriptor, QStringList &checked, int)
    {
        checked.append(path);
        return true;
    }

    bool refuse(const QString &fault)
    {
        m_fault = fault;
        return false;
    }

    QString absolute(const QString &word) const
    {
        return word.startsWith(QLatin1Char('~')) ? word : QDir(m_directory).absoluteFilePath(word);
    }

    bool mayNameFile(const QString &word) const
    {
        return word.contains(QLatin1Char('/')) || exists(absolute(word));
    }

    // The word's path, or the matches of a word with a wildcard. Each comes
    // as the path to judge and what rpm is given when the rule does not
    // decide. A package word that matches nothing stops rpm, so it stops the
    // run here.
    bool expanded(const QString &word, QList<QPair<QString, QString>> &paths, bool matchNeeded)
    {
        const QString path = absolute(word);
        if (!hasWildcard(word)) {
            paths.append({ path, word });
            return true;
        }
        QStringList matches;
        if (!globbed(path, matches) && matchNeeded)
            return refuse(QStringLiteral("the package files %1 match no file").arg(path));
        for (const QString &match : std::as_const(matches))
            paths.append({ match, match });
        return true;
    }

    // The checked path of a file the rule passes, when rpm reads it as
    // checked, with the file open; null, with the reason, when not.
    QString trusted(const QString &path, const QString &kind, TUlkFileDescriptor &opened,
        bool directory = false)
    {
        QString checkedPath;
        opened.reset(directory ? ulkOpenTrustedDirectory(path, m_fault, &checkedPath)
                               : ulkOpenTrustedFile(path, m_fault, &checkedPath));
        if (!opened.isValid()) {
            if (m_fault.isNull())
                m_fault = QStringLiteral("the %1 %2 cannot be opened").arg(kind, path);
            return QString();
        }
        return readAsChecked(checkedPath, kind);
    }

    // The path, when rpm reads it as it stands; null, with the reason, when
    // not.
    QString readAsChecked(const QString &path, const QString &kind)
    {
        return withoutCharacter(path, kind, characterRpmRereads(path));
    }

    // The same for a path rpm expands as macros; null stays null.
    QString expandedAsChecked(const QString &path, const QString &kind)
    {
        return withoutCharacter(path, kind, characterRpmExpands(path));
    }

    QString withoutCharacter(const QString &path, const QString &kind, const QString &character)
    {
        if (character.isNull())
            return path;
        refuse(QStringLiteral("the %1 %2 has %3 in its path").arg(kind, path, character));
        return QString();
    }

    // Each file the word names must pass, and then whatever it lists, when
    // rpm reads it for names; what the rule does not decide about goes to
    // rpm as it was.
    bool files(const QString &word, const QString &kind, QStringList &checked,
        const ListedCheck &listed, int depth = 0)
    {
        QList<QPair<QString, QString>> paths;
        if (!expanded(word, paths, true))
            return false;
        for (const auto &[path, given] : std::as_const(paths)) {
            if (!ulkFileRuleApplies(path)) {
                checked.append(given);
                continue;
            }
            TUlkFileDescriptor opened;
            const QString checkedPath = trusted(path, kind, opened);
            if (checkedPath.isNull() || !listed(checkedPath, std::move(opened), checked, depth))
                return false;
        }
        return true;
    }

    bool packageFiles(const QString &word, QStringList &checked, int depth)
    {
        return files(
            word, QStringLiteral("package file"), checked,
            [this](const QString &path, TUlkFileDescriptor opened, QStringList &given, int level) {
                return manifest(path, std::move(opened), given, level);
            },
            depth);
    }

    // rpm reads what a manifest names in its place, so rpm is given that.
    bool manifest(const QString &path, TUlkFileDescriptor opened, QStringList &checked, int depth)
    {
        QFile file;
        if (!openChecked(path, QStringLiteral("package file"), std::move(opened), file))
            return false;
        const SStpListedFiles listed = stpRpmManifestNames(file);
        if (file.error() != QFileDevice::NoError)
            return cannotRead(path, QStringLiteral("package file"));
        if (!listed.lists) {
            checked.append(path);
            return true;
        }
        return eachListed(listed, QStringLiteral("manifest"), path, depth,
            [&](const QString &name) { return packageFiles(name, checked, depth + 1); });
    }

    // rpm reads an included file by the name the spec gives, which must
    // pass as it stands; rpm is given the spec alone.
    bool includes(const QString &path, TUlkFileDescriptor opened, int depth)
    {
        QByteArray content;
        if (!readChecked(path, QStringLiteral("spec"), std::move(opened), content))
            return false;
        const SStpListedFiles listed = stpRpmSpecIncludes(content);
        const auto included = [&](const QString &name) {
            return namedFile(name, QStringLiteral("included file"), depth + 1,
                [this](const QString &includedPath, TUlkFileDescriptor file, QStringList &,
                    int level) { return includes(includedPath, std::move(file), level); });
        };
        const auto loaded = [this](const QString &file) { return !loadable(file).isNull(); };
        return eachListed(listed, QStringLiteral("spec"), path, depth, included)
            && std::all_of(listed.loaded.cbegin(), listed.loaded.cend(), loaded);
    }

    // A file rpm opens by the name as it is written, neither expanded nor
    // taken apart, relative to where it runs.
    bool namedFile(const QString &name, const QString &kind, int depth, const ListedCheck &listed)
    {
        const QString path = QDir(m_directory).absoluteFilePath(name);
        if (!ulkFileRuleApplies(path))
            return true;
        TUlkFileDescriptor opened;
        const QString checkedPath = trusted(path, kind, opened);
        QStringList unused;
        return !checkedPath.isNull() && listed(checkedPath, std::move(opened), unused, depth);
    }

    // What rpm reads of a checked file must be read here too: one that
    // cannot be is refused, not handed on unread.
    bool openChecked(
        const QString &path, const QString &kind, TUlkFileDescriptor opened, QFile &file)
    {
        return opened.openFile(file, QIODevice::ReadOnly) || cannotRead(path, kind);
    }

    bool readChecked(
        const QString &path, const QString &kind, TUlkFileDescriptor opened, QByteArray &content)
    {
        QFile file;
        if (!openChecked(path, kind, std::move(opened), file))
            return false;
        content = file.readAll();
        return file.error() == QFileDevice::NoError || cannotRead(path, kind);
    }

    bool cannotRead(const QString &path, const QString &kind)
    {
        return refuse(QStringLiteral("the %1 %2 cannot be read").arg(kind, path));
    }

    bool eachListed(const SStpListedFiles &listed, const QString &kind, const QString &path,
        int depth, const std::function<bool(const QString &)> &check)
    {
        if (!listed.fault.isNull())
            return refuse(QStringLiteral("the %1 %2 %3").arg(kind, path, listed.fault));
        if (depth >= MaximumDepth)
            return refuse(QStringLiteral("the %1 %2 lies more than %3 lists deep")
                              .arg(kind, path, QString::number(MaximumDepth)));
        return std::all_of(listed.names.cbegin(), listed.names.cend(), check);
    }

    // rpm takes a package name as it is, so it goes as given; one that may
    // also name a file must pass the rule all the same.
    bool packageName(const QString &word, QStringList &checked)
    {
        const QString path = QDir(m_directory).absoluteFilePath(word);
        TUlkFileDescriptor opened;
        if (mayNameFile(word) && ulkFileRuleApplies(path)
            && trusted(path, QStringLiteral("file"), opened).isNull())
            return false;
        checked.append(word);
        return true;
    }

    // Each element of the list, a wildcard's matches in its place; one that
    // matches nothing is passed over, as rpm passes it over.
    bool fileList(const QString &list, bool rcFiles, QString &checkedList)
    {
        QStringList elements;
        for (const QString &element : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            QList<QPair<QString, QString>> paths;
            expanded(element, paths, false);
            for (const auto &[path, given] : std::as_const(paths)) {
                const QString file = QStringLiteral("file");
                const QString checkedPath = listElement(
                    rcFiles ? rcFile(path, given, file, 0) : fileOrMissing(path, given, file));
                if (checkedPath.isNull())
                    return false;
                elements.append(checkedPath);
            }
        }
        checkedList = elements.join(QLatin1Char(':'));
        return true;
    }

    // rpm reads what an rc file includes, and what that includes, by the
    // names as written, relative to where it runs; each must pass as the rc
    // file itself does. The checked path, judged as the kind given; null
    // when it or what it includes is refused.
    QString rcFile(const QString &path, const QString &given, const QString &kind, int depth)
    {
        if (!ulkFileRuleApplies(path) || !exists(path))
            return fileOrMissing(path, given, kind);
        const QString rc = QStringLiteral("rc file");
        TUlkFileDescriptor opened;
        const QString checkedPath = trusted(path, kind, opened);
        QByteArray content;
        if (checkedPath.isNull() || !readChecked(checkedPath, rc, std::move(opened), content))
            return QString();
        const auto included = [&](const QString &name) {
            const QString includedPath = QDir(m_directory).absoluteFilePath(name);
            return !rcFile(includedPath, includedPath, rc, depth + 1).isNull();
        };
        return eachListed(stpRpmRcIncludes(content), rc, checkedPath, depth, included) ? checkedPath
                                                                                       : QString();
    }

    // rpm splits the list at colons, then each element at white space as it
    // splits a manifest's text: a checked path may hold neither.
    QString listElement(const QString &path)
    {
        const QString character = path.contains(QLatin1Char(':')) ? QStringLiteral("a colon")
            : path.contains(QLatin1Char(' '))                     ? QStringLiteral("a space")
                                                                  : QString();
        return withoutCharacter(path, QStringLiteral("file"), character);
    }

    QString fileOrMissing(
        const QString &path, const QString &given, const QString &kind, bool directory = false)
    {
        if (!ulkFileRuleApplies(path))
            return given;
        if (!exists(path))
            return missing(path, kind);
        TUlkFileDescriptor opened;
        return trusted(path, kind, opened, directory);
    }

    QString directoryOrMissing(const QString &path, const QString &given)
    {
        return fileOrMissing(path, given, QStringLiteral("directory"), true);
    }

    // What is not there passes when nobody but root can make it there.
    QString missing(const QString &path, const QString &kind)
    {
        const QFileInfo file(path);
        const SUlkDirectoryPath above = ulkOpenClosedDirectoryPath(file.path(), true);
        if (!above.directory.isValid()) {
            refuse(QStringLiteral("the %1 %2 is missing, and another user could make it: %3")
                       .arg(kind, path, above.fault));
            return QString();
        }
        return readAsChecked(
            ulkJoinedPath(
                above.path, (above.missing + QStringList(file.fileName())).join(QLatin1Char('/'))),
            kind);
    }

    QString m_directory;
    QString &m_fault;
};

} // namespace

bool stpCheckedRpmArguments(
    const QStringList &arguments, const QString &directory, QStringList &checked, QString &fault)
{
    const SStpRpmWords words = stpReadRpmCommandLine(arguments);
    fault = QString();
    FileCheck check(directory, fault);
    QStringList given = arguments;
    // The database lies below the root, which may come later.
    QList<SStpRpmValue> values = words.values;
    std::stable_partition(values.begin(), values.end(), [](const SStpRpmValue &value) {
        return stpRpmOptionsWithFiles().value(value.option) == EStpRpmFileValue::Root;
    });
    QString root;
    for (const SStpRpmValue &value : std::as_const(values)) {
        const auto kind = stpRpmOptionsWithFiles().find(value.option);
        const bool namesFiles = kind != stpRpmOptionsWithFiles().cend();
        QString &word = given[value.word];
        QString checkedValue;
        if (namesFiles ? !check.value(*kind, word.mid(value.offset), root, checkedValue)
                       : !check.macros(value.option, word.mid(value.offset), checkedValue))
            return false;
        if (namesFiles && *kind == EStpRpmFileValue::Root)
            root = checkedValue;
        word = word.left(value.offset) + checkedValue;
    }
    checked.clear();
    for (qsizetype i = 0; i < given.size(); ++i) {
        if (!words.plain.contains(i))
            checked.append(given[i]);
        else if (!check.word(words.reads, given[i], checked))
            return false;
    }
    return true;
}
