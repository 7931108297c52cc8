#ifndef STPRPMINPUTS_H
#define STPRPMINPUTS_H

#include <QString>
#include <QStringList>

// What rpm takes a text for: a plain word in each mode, an option's value,
// or a line or name of a file rpm reads.
enum class EStpRpmInput {
    // A file rpm reads by itself, not by the command line (stprpmenvironment.h).
    OwnFile,
    // A package file, or a manifest that names more of them.
    PackageWord,
    // A key or package rpm hands on to rpmkeys or rpmsign.
    FileWord,
    // A spec rpm parses.
    SpecWord,
    // A package name of a query or verify, which rpm reads as a package
    // file when no installed package has it and it ends in ".rpm".
    InstalledPackageWord,
    // A path of a query or verify of the package that owns it (-f), which
    // rpm looks up in the database: measured with rpm 4.18, it opens no
    // file by it, and only follows the directories on its way, on this
    // machine for a query and below the root for a verify.
    InstalledFileWord,
    // A package name of an erase.
    PackageName,
    // The value of --macros, and one element of it.
    MacroFileList,
    MacroFile,
    // The value of --rcfile, and one element of it.
    RcFileList,
    RcFile,
    // The values of --load, -r/--root and --dbpath.
    LoadValue,
    Root,
    Database,
    // "NAME BODY" rpm defines a macro by: -D, --define, --predefine, and
    // the aliases of --define in rpm's popt file, such as --color.
    Definition,
    // The name of --undefine.
    Undefinition,
    // A text rpm expands once: -E/--eval, --target.
    MacroText,
    // Any other value, which rpm takes as it is.
    Text,
    // A line of a spec, and the name of its %include directive.
    SpecLine,
    SpecInclude,
    // A definition of a macro file, the text after its line's "%".
    MacroDefinition,
    // A line of an rc file rpm takes apart (stprpmrcfile.h), and the name
    // of its "include:" line.
    RcLine,
    RcInclude,
    // The FILE of a %{load:FILE} in an option value, and in a spec line, a
    // macro file's definition or an rc file's value, which rpm reads by the
    // name as written.
    LoadedFile,
    SpecLoadedFile,
    // A name in a macro's body (stprpmbodypaths.h), and the body of _dbpath.
    DefinedPath,
    DefinedDatabase
};

// How rpm turns the text into names.
enum class EStpRpmNames {
    // The text is one name.
    AsWritten,
    // Expanded as the shell would, relative to where rpm runs: braces, a
    // leading "~", wildcards. A word that matches nothing stops rpm.
    Globbed,
    // The same, but a word that matches nothing is left out.
    GlobbedOrLeftOut,
    // Split at colons, each element a name of the listed kind.
    ColonList,
    // A package name, which names a file too when it holds a "/" or a file
    // has it.
    PackageName,
    // The same, read as a name of the listed kind when it ends in ".rpm".
    PackageNameOrFile,
    // A macro's name and its body, which rpm expands when it is used.
    Definition,
    // The same, in a macro file: the name as written.
    FileDefinition,
    // A macro's name.
    Undefinition,
    // Expanded as macros.
    MacroText,
    // Expanded as macros, or the whole trimmed rest of an %include line.
    SpecLine,
    // A name as written, or macros rpm keeps beside its own and expands
    // where they are used.
    RcLine,
    // No name.
    Text
};

// Where a relative name lies.
enum class EStpRpmPlace {
    // Below the directory rpm runs in.
    Directory,
    // Nowhere: rpm takes none but an absolute name, and the root's as it
    // stands.
    Absolute,
    // The same, then below rpm's root, as rpm keeps its database.
    AbsoluteBelowRoot,
    // Below rpm's root, a relative name too.
    BelowRoot
};

// What the name is.
enum class EStpRpmEntry { File, Directory, FileOrDirectory };

// What makes rpm read another name than the path it reads by, besides the
// characters the shell would take apart, which no path judged may hold.
enum class EStpRpmRereads {
    Nothing,
    // rpm splits the list at colons, and each element at white space.
    ListSeparators,
    // rpm expands the path as macros, and ends the FILE of a %{load:FILE}
    // at the first closing brace.
    MacroCharacters
};

// Which of rpm's readers takes the file apart for more names: a macro
// file's are its definitions.
enum class EStpRpmList { Nothing, Manifest, Spec, RcFile, MacroFile };

// What rpm is given in the place of the name.
enum class EStpRpmGiven {
    // The path as checked, links resolved.
    CheckedPath,
    // The path as written, absolute; rpm reads by it as it stands.
    AsWritten,
    // What the file lists, each given as its kind says; the checked path
    // when it lists nothing.
    WhatItLists,
    // Nothing: rpm reads by the name as written where it finds it.
    Nothing
};

// One row of the table of what rpm reads.
struct SStpRpmInputRow
{
    EStpRpmNames names;
    EStpRpmPlace place;
    EStpRpmEntry entry;
    // Whether a name that does not exist passes where nobody but root can
    // make it; else it is refused.
    bool missingPasses;
    EStpRpmRereads rereads;
    EStpRpmList lists;
    // What the names the file lists are, or the elements of a list, or
    // the name of a spec's %include.
    EStpRpmInput listed;
    // What the FILE of a %{load:FILE} in the text is.
    EStpRpmInput loaded;
    EStpRpmGiven given;
    // The name's kind, as messages call it.
    const char *kind;
};

const SStpRpmInputRow &stpRpmInputRow(EStpRpmInput input);

// What a file the reader takes apart is called in messages.
QString stpRpmListKind(EStpRpmList list);

// Whether rpm expands the word itself, as the shell would.
bool stpRpmHasWildcard(const QString &word);

// The character of the path that makes rpm read another name: one the
// shell would take apart (a quote, a backslash, a wildcard, a control
// character or white space other than a space), or one the row names
// besides. Null when there is none.
QString stpRpmShellCharacter(const QString &path);
QString stpRpmRereadCharacter(EStpRpmRereads rereads, const QString &path);

#endif
