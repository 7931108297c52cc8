#include "stprpminputs.h"

#include "stprpmcharacters.h"

#include <algorithm>
#include <iterator>

namespace {

using Input = EStpRpmInput;
using Names = EStpRpmNames;
using Place = EStpRpmPlace;
using Entry = EStpRpmEntry;
using Rereads = EStpRpmRereads;
using List = EStpRpmList;
using Given = EStpRpmGiven;

constexpr bool Passes = true;
constexpr bool Refused = false;

// The rows that name no file hold no more than how rpm reads the text.
constexpr SStpRpmInputRow textRow(Names names, Input listed = Input::Text,
    Input loaded = Input::Text, Given given = Given::AsWritten)
{
    return { names, Place::Directory, Entry::File, Refused, Rereads::Nothing, List::Nothing, listed,
        loaded, given, nullptr };
}

// In the order of EStpRpmInput. Each names, with the name rpm reads by:
// where it lies, what it is, whether missing passes, what makes rpm read
// another, what rpm reads in it and what its names are, and what rpm is
// given in its place.
const SStpRpmInputRow inputRows[] = {
    // OwnFile: root's, or the system's, so what it says is root's own and
    // is not read here, but nobody else may have made or changed it.
    { Names::GlobbedOrLeftOut, Place::Directory, Entry::File, Passes, Rereads::Nothing,
        List::Nothing, Input::Text, Input::Text, Given::Nothing, "configuration file" },
    // PackageWord
    { Names::Globbed, Place::Directory, Entry::File, Refused, Rereads::Nothing, List::Manifest,
        Input::PackageWord, Input::Text, Given::WhatItLists, "package file" },
    // FileWord
    { Names::Globbed, Place::Directory, Entry::File, Refused, Rereads::Nothing, List::Nothing,
        Input::Text, Input::Text, Given::CheckedPath, "package file" },
    // SpecWord
    { Names::Globbed, Place::Directory, Entry::File, Refused, Rereads::Nothing, List::Spec,
        Input::SpecLine, Input::Text, Given::CheckedPath, "spec" },
    // InstalledPackageWord
    { Names::PackageNameOrFile, Place::Directory, Entry::File, Refused, Rereads::Nothing,
        List::Nothing, Input::PackageWord, Input::Text, Given::AsWritten, "file" },
    // InstalledFileWord
    textRow(Names::Text),
    // PackageName
    { Names::PackageName, Place::Directory, Entry::File, Refused, Rereads::Nothing, List::Nothing,
        Input::Text, Input::Text, Given::AsWritten, "file" },
    // MacroFileList
    textRow(Names::ColonList, Input::MacroFile),
    // MacroFile
    { Names::GlobbedOrLeftOut, Place::Directory, Entry::File, Passes, Rereads::ListSeparators,
        List::MacroFile, Input::MacroDefinition, Input::Text, Given::CheckedPath, "file" },
    // RcFileList
    textRow(Names::ColonList, Input::RcFile),
    // RcFile
    { Names::GlobbedOrLeftOut, Place::Directory, Entry::File, Passes, Rereads::ListSeparators,
        List::RcFile, Input::RcLine, Input::Text, Given::CheckedPath, "file" },
    // LoadValue
    { Names::AsWritten, Place::Directory, Entry::File, Passes, Rereads::Nothing, List::MacroFile,
        Input::MacroDefinition, Input::Text, Given::CheckedPath, "file" },
    // Root
    { Names::AsWritten, Place::Absolute, Entry::Directory, Passes, Rereads::MacroCharacters,
        List::Nothing, Input::Text, Input::Text, Given::CheckedPath, "directory" },
    // Database
    { Names::AsWritten, Place::AbsoluteBelowRoot, Entry::Directory, Passes,
        Rereads::MacroCharacters, List::Nothing, Input::Text, Input::Text, Given::AsWritten,
        "directory" },
    // Definition
    textRow(Names::Definition, Input::Text, Input::LoadedFile),
    // Undefinition
    textRow(Names::Undefinition),
    // MacroText
    textRow(Names::MacroText, Input::Text, Input::LoadedFile),
    // Text
    textRow(Names::Text),
    // SpecLine
    textRow(Names::SpecLine, Input::SpecInclude, Input::SpecLoadedFile, Given::Nothing),
    // SpecInclude
    { Names::AsWritten, Place::Directory, Entry::File, Refused, Rereads::Nothing, List::Spec,
        Input::SpecLine, Input::Text, Given::Nothing, "included file" },
    // MacroDefinition
    textRow(Names::FileDefinition, Input::Text, Input::SpecLoadedFile, Given::Nothing),
    // RcLine
    textRow(Names::RcLine, Input::RcInclude, Input::SpecLoadedFile, Given::Nothing),
    // RcInclude
    { Names::AsWritten, Place::Directory, Entry::File, Passes, Rereads::Nothing, List::RcFile,
        Input::RcLine, Input::Text, Given::Nothing, "rc file" },
    // LoadedFile
    { Names::AsWritten, Place::Directory, Entry::File, Passes, Rereads::MacroCharacters,
        List::MacroFile, Input::MacroDefinition, Input::Text, Given::CheckedPath, "file" },
    // SpecLoadedFile
    { Names::AsWritten, Place::Directory, Entry::File, Passes, Rereads::Nothing, List::MacroFile,
        Input::MacroDefinition, Input::Text, Given::Nothing, "file" },
    // DefinedPath
    { Names::AsWritten, Place::Directory, Entry::FileOrDirectory, Passes, Rereads::Nothing,
        List::Nothing, Input::Text, Input::Text, Given::Nothing, "file" },
    // DefinedDatabase
    { Names::AsWritten, Place::BelowRoot, Entry::Directory, Passes, Rereads::MacroCharacters,
        List::Nothing, Input::Text, Input::Text, Given::Nothing, "directory" },
};

static_assert(std::size(inputRows) == size_t(Input::DefinedDatabase) + 1,
    "a row for each input, in its order");

bool isWildcard(QChar c)
{
    return QStringLiteral("*?[{").contains(c);
}

} // namespace

const SStpRpmInputRow &stpRpmInputRow(EStpRpmInput input)
{
    return inputRows[size_t(input)];
}

QString stpRpmListKind(EStpRpmList list)
{
    switch (list) {
    case EStpRpmList::Manifest:
        return QStringLiteral("manifest");
    case EStpRpmList::Spec:
        return QStringLiteral("spec");
    case EStpRpmList::RcFile:
        return QStringLiteral("rc file");
    case EStpRpmList::MacroFile:
        return QStringLiteral("macro file");
    case EStpRpmList::Nothing:
        break;
    }
    return QString();
}

bool stpRpmHasWildcard(const QString &word)
{
    return std::any_of(word.cbegin(), word.cend(), isWildcard) || word.startsWith(QLatin1Char('~'));
}

QString stpRpmShellCharacter(const QString &path)
{
    if (stpRpmHasWildcard(path))
        return QStringLiteral("a wildcard");
    for (const QChar c : path) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return QStringLiteral("a quote");
        if (c == QLatin1Char('\\'))
            return QStringLiteral("a backslash");
        if (c != QLatin1Char(' ') && (stpRpmIsSpace(c) || c.category() == QChar::Other_Control))
            return QStringLiteral("a control character or white space other than a space");
    }
    return QString();
}

QString stpRpmRereadCharacter(EStpRpmRereads rereads, const QString &path)
{
    static const QList<QPair<QChar, QString>> listSeparators { { ':', "a colon" },
        { ' ', "a space" } };
    static const QList<QPair<QChar, QString>> macroCharacters { { '%', "a percent sign" },
        { '}', "a closing brace" } };
    const auto &characters = rereads == EStpRpmRereads::ListSeparators ? listSeparators
        : rereads == EStpRpmRereads::MacroCharacters                   ? macroCharacters
                                                     : QList<QPair<QChar, QString>>();
    for (const auto &[character, name] : characters) {
        if (path.contains(character))
            return name;
    }
    return QString();
}
