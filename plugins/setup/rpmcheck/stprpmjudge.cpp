#include "stprpmjudge.h"

#include "stprpmbodypaths.h"
#include "stprpmcharacters.h"
#include "stprpmlistreader.h"
#include "stprpmmacros.h"
#include "stprpmpaths.h"
#include "stprpmrcfile.h"
#include "stprpmspecfile.h"
#include "ulkdescriptorhelpers.h"
#include "ulkfiledescriptor.h"
#include "ulkfiletrust.h"
#include "ulktrustedread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deeper than any manifest or spec a packager writes: one that goes on names
// itself.
constexpr int MaximumDepth = 16;

// As many as the system follows.
constexpr int MaximumLinks = 40;

// A name or line still to judge.
struct Item
{
    Item(EStpRpmInput input, const QString &text, int depth, const QString &listedBy,
        const QString &written = QString(), int links = 0)
        : input(input)
        , text(text)
        , depth(depth)
        , listedBy(listedBy)
        , written(written)
        , links(links)
    { }

    EStpRpmInput input = EStpRpmInput::Text;
    QString text;
    // How many files deep it lies.
    int depth = 0;
    // The file that lists it; null for the command line.
    QString listedBy;
    // For a path as it stands, a wildcard's match or a link's target, the
    // name rpm is given; null for any other.
    QString written;
    // How many links lead to it.
    int links = 0;
};

bool exists(const QString &path)
{
    const QFileInfo file(path);
    return file.exists() || file.isSymLink();
}

// The judge of one command line: a work list of items, each judged as the
// row of its input says, what a file lists added to it one file deeper.
class Judge
{
public:
    Judge(const QString &directory, const QString &runsIn, const QString &home, QString &fault)
        : m_directory(directory)
        , m_runsIn(runsIn)
        , m_home(home)
        , m_fault(fault)
    { }

    // What rpm is given in the place of the input; false when refused.
    bool judge(const SStpRpmInputText &input, QStringList &given)
    {
        m_input = input;
        if (!walk({ input.input, input.text, 0, QString() }, given))
            return false;
        if (input.input == EStpRpmInput::Root && !given.isEmpty())
            m_root = given.last();
        return true;
    }

private:
    // Judges the item, and what it leads to, first things first.
    bool walk(const Item &first, QStringList &given)
    {
        QList<Item> todo { first };
        while (!todo.isEmpty()) {
            if (!step(todo.takeLast(), todo, given))
                return false;
        }
        return true;
    }

    bool step(const Item &item, QList<Item> &todo, QStringList &given)
    {
        const SStpRpmInputRow &row = stpRpmInputRow(item.input);
        if (!item.written.isNull())
            return name(item, row, item.text, item.written, todo, given);
        switch (row.names) {
        case EStpRpmNames::Undefinition:
            m_macros.undefine(item.text);
            given.append(item.text);
            return true;
        case EStpRpmNames::Text:
            given.append(item.text);
            return true;
        case EStpRpmNames::ColonList:
            addEach(item.text.split(QLatin1Char(':'), Qt::SkipEmptyParts), row.listed, item, todo);
            return true;
        case EStpRpmNames::Definition:
        case EStpRpmNames::MacroText:
            return macroValue(item, row, given);
        case EStpRpmNames::SpecLine:
            return specLine(item, row, todo);
        case EStpRpmNames::RcLine:
            return rcLine(item, row, todo);
        case EStpRpmNames::FileDefinition:
            return lineOfFile(item, row, EStpRpmList::MacroFile,
                QLatin1Char('%') + stpRpmTrimmed(item.text), macros(row.names, item.text));
        case EStpRpmNames::PackageNameOrFile:
            // rpm reads a name it finds no package of as a package file
            // when it ends so.
            if (item.text.endsWith(QLatin1String(".rpm")) && mayNameFile(item.text)) {
                todo.append({ row.listed, item.text, item.depth, item.listedBy });
                return true;
            }
            return packageName(item, row, todo, given);
        case EStpRpmNames::PackageName:
            return packageName(item, row, todo, given);
        case EStpRpmNames::AsWritten:
            return asWritten(item, row, todo, given);
        case EStpRpmNames::Globbed:
        case EStpRpmNames::GlobbedOrLeftOut:
            return globbedName(item, row, todo, given);
        }
        return false;
    }

    // The names go on the work list so that the first is judged first.
    static void addEach(
        const QStringList &names, EStpRpmInput input, const Item &from, QList<Item> &todo)
    {
        for (auto name = names.crbegin(); name != names.crend(); ++name)
            todo.append({ input, *name, from.depth, from.listedBy });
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

    // rpm takes a package name as it is, so it goes as given; one that may
    // also name a file must pass the rule all the same.
    bool packageName(
        const Item &item, const SStpRpmInputRow &row, QList<Item> &todo, QStringList &given)
    {
        if (!mayNameFile(item.text)) {
            given.append(item.text);
            return true;
        }
        return name(item, row, absolute(item.text), item.text, todo, given);
    }

    // A name rpm reads as written: the path judged, where the row places
    // it, and the absolute one rpm is given. What rpm is given nothing for
    // it finds from where it runs.
    bool asWritten(
        const Item &item, const SStpRpmInputRow &row, QList<Item> &todo, QStringList &given)
    {
        const QString &base = row.given == EStpRpmGiven::Nothing ? m_runsIn : m_directory;
        const QString path = QDir(base).absoluteFilePath(item.text);
        const QString root = m_root.isNull() ? QStringLiteral("/") : m_root;
        const bool absolutePlace
            = row.place == EStpRpmPlace::Absolute || row.place == EStpRpmPlace::AbsoluteBelowRoot;
        if (absolutePlace && !item.text.startsWith(QLatin1Char('/')))
            return refuse(QStringLiteral("the %1 value %2 is no absolute path, which rpm needs")
                              .arg(m_input.option, item.text));
        switch (row.place) {
        case EStpRpmPlace::Directory:
        case EStpRpmPlace::Absolute:
            return name(item, row, path, path, todo, given);
        case EStpRpmPlace::AbsoluteBelowRoot:
            return name(item, row, ulkJoinedPath(root, path), path, todo, given);
        case EStpRpmPlace::BelowRoot:
            return name(item, row, ulkJoinedPath(root, item.text), item.text, todo, given);
        }
        return false;
    }

    // The word's path, or the matches of a word with a wildcard, each
    // judged as it stands. A package word that matches nothing stops rpm,
    // so it stops the run here.
    bool globbedName(
        const Item &item, const SStpRpmInputRow &row, QList<Item> &todo, QStringList &given)
    {
        const QString path = absolute(item.text);
        if (!stpRpmHasWildcard(item.text))
            return name(item, row, path, item.text, todo, given);
        QStringList matches;
        if (!stpRpmGlobbed(path, m_home, matches) && row.names == EStpRpmNames::Globbed)
            return refuse(QStringLiteral("the package files %1 match no file").arg(path));
        for (auto match = matches.crbegin(); match != matches.crend(); ++match)
            todo.append({ item.input, *match, item.depth, item.listedBy, *match });
        return true;
    }

    // Judges the file or directory rpm reads by one name, at the path
    // given, and what it lists; rpm is given it as the row says, the name
    // as written when the rule does not decide about it.
    bool name(const Item &item, const SStpRpmInputRow &row, const QString &path,
        const QString &written, QList<Item> &todo, QStringList &given)
    {
        if (!ulkFileRuleApplies(path))
            return unjudged(item, row, path, written, todo, given);
        if (readsAsWritten(row)) {
            if (readsAnother(row, written))
                return false;
            const SUlkDirectoryPath way = ulkOpenDirectoryPath(QFileInfo(path).path(), true);
            if (!way.fault.isNull())
                return refuse(way.fault);
            if (QFileInfo(path).isSymLink())
                return link(item, path, written, todo);
        }
        if (row.missingPasses && !exists(path)) {
            const QString made = stpRpmMissingPath(path, QLatin1String(row.kind), m_fault);
            return !made.isNull() && give(row, made, written, given);
        }
        const bool directory = row.entry == EStpRpmEntry::Directory
            || (row.entry == EStpRpmEntry::FileOrDirectory && QFileInfo(path).isDir());
        TUlkFileDescriptor opened;
        const QString checkedPath = stpRpmTrustedPath(path,
            directory ? QStringLiteral("directory") : QLatin1String(row.kind), directory, opened,
            m_fault);
        if (checkedPath.isNull())
            return false;
        if (row.lists == EStpRpmList::Nothing)
            return give(row, checkedPath, written, given);
        return listed(item, row, checkedPath, std::move(opened), written, todo, given);
    }

    // rpm reads by the name as written, not by the path checked: nobody
    // else may change where it leads, so every link on its way must be
    // root's.
    static bool readsAsWritten(const SStpRpmInputRow &row)
    {
        return row.given == EStpRpmGiven::AsWritten || row.given == EStpRpmGiven::Nothing;
    }

    // rpm follows the link as the system does; what it leads to is judged in
    // its place.
    bool link(const Item &item, const QString &path, const QString &written, QList<Item> &todo)
    {
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return refuse(QStringLiteral("the link %1 cannot be examined").arg(path));
        const QString fault = ulkEntryFault(path, info);
        if (!fault.isNull())
            return refuse(fault);
        if (item.links >= MaximumLinks)
            return refuse(QStringLiteral("%1 leads through too many links").arg(written));
        const QString target = QFileInfo(path).symLinkTarget();
        if (target.isEmpty())
            return refuse(QStringLiteral("the link %1 cannot be read").arg(path));
        todo.append({ item.input, target, item.depth, item.listedBy, written, item.links + 1 });
        return true;
    }

    // Running as root, what a file in a private directory lists is read
    // and judged, as that of any other file.
    bool unjudged(const Item &item, const SStpRpmInputRow &row, const QString &path,
        const QString &written, QList<Item> &todo, QStringList &given)
    {
        if (row.lists == EStpRpmList::Nothing || ::geteuid() != 0 || !exists(path))
            return give(row, written, written, given);
        TUlkFileDescriptor opened(::open(QFile::encodeName(path).constData(), ulkFileReadFlags));
        if (!opened.isValid())
            return refuse(QStringLiteral("the %1 %2 cannot be opened").arg(row.kind, path));
        return listed(item, row, path, std::move(opened), written, todo, given);
    }

    // Whether a character the row names in the path rpm reads by makes it
    // read another; the reason is told.
    bool readsAnother(const SStpRpmInputRow &row, const QString &path)
    {
        const QString character = stpRpmRereadCharacter(row.rereads, path);
        if (character.isNull())
            return false;
        refuse(QStringLiteral("the %1 %2 has %3 in its path").arg(row.kind, path, character));
        return true;
    }

    // rpm reads the path it is given, or else the one written.
    bool give(const SStpRpmInputRow &row, const QString &checkedPath, const QString &written,
        QStringList &given)
    {
        const bool checkedGiven
            = row.given == EStpRpmGiven::CheckedPath || row.given == EStpRpmGiven::WhatItLists;
        const QString read = checkedGiven ? checkedPath : written;
        if (readsAnother(row, read))
            return false;
        if (row.given != EStpRpmGiven::Nothing)
            given.append(read);
        return true;
    }

    // What the file lists goes on the work list one file deeper, its first
    // name first; rpm is given what it lists in its place when the row says
    // so, else the file. What rpm reads of a checked file must be read here
    // too: one that cannot be is refused, not handed on unread.
    bool listed(const Item &item, const SStpRpmInputRow &row, const QString &path,
        TUlkFileDescriptor opened, const QString &written, QList<Item> &todo, QStringList &given)
    {
        QFile file;
        if (!opened.openFile(file, QIODevice::ReadOnly))
            return cannotRead(row, path);
        const SStpListedFiles names = stpRpmReadList(row.lists, file);
        if (file.error() != QFileDevice::NoError)
            return cannotRead(row, path);
        if (!names.lists)
            return give(row, path, written, given);
        const QString list = stpRpmListKind(row.lists);
        if (!names.fault.isNull())
            return refuse(QStringLiteral("the %1 %2 %3").arg(list, path, names.fault));
        if (item.depth >= MaximumDepth)
            return refuse(QStringLiteral("the %1 %2 lies more than %3 lists deep")
                              .arg(list, path, QString::number(MaximumDepth)));
        if (row.given != EStpRpmGiven::WhatItLists && !give(row, path, written, given))
            return false;
        addEach(names.names, row.listed, { item.input, QString(), item.depth + 1, path }, todo);
        return true;
    }

    bool cannotRead(const SStpRpmInputRow &row, const QString &path)
    {
        return refuse(QStringLiteral("the %1 %2 cannot be read").arg(row.kind, path));
    }

    // rpm expands a spec line's macros, then opens the rest of one that
    // begins with the %include directive as one name.
    bool specLine(const Item &item, const SStpRpmInputRow &row, QList<Item> &todo)
    {
        const SStpListedFiles include = stpRpmSpecInclude(item.text);
        if (!include.fault.isNull())
            return refuse(QStringLiteral("the spec %1 %2").arg(item.listedBy, include.fault));
        if (include.lists) {
            todo.append({ row.listed, include.names.first(), item.depth, item.listedBy });
            return true;
        }
        return lineOfFile(
            item, row, EStpRpmList::Spec, stpRpmTrimmed(item.text), macros(row.names, item.text));
    }

    // rpm opens the name of an rc file's "include:" line as written, and
    // keeps some values as macros, which it expands where they are used.
    bool rcLine(const Item &item, const SStpRpmInputRow &row, QList<Item> &todo)
    {
        const SStpRpmRcLine line = stpRpmReadRcLine(item.text);
        if (!line.include.isNull()) {
            todo.append({ row.listed, line.include, item.depth, item.listedBy });
            return true;
        }
        return std::all_of(
            line.macros.cbegin(), line.macros.cend(), [&](const SStpRpmDefinition &macro) {
                return lineOfFile(item, row, EStpRpmList::RcFile, stpRpmTrimmed(item.text),
                    m_macros.defineFromRcFile(macro));
            });
    }

    // What a line of a file rpm reads leads it to through the macros the
    // text of it is; a line refused is told as written.
    bool lineOfFile(const Item &item, const SStpRpmInputRow &row, EStpRpmList list,
        const QString &written, const SStpRpmMacroText &text)
    {
        if (!text.fault.isNull())
            return refuse(QStringLiteral("the %1 %2 %3, %4")
                              .arg(stpRpmListKind(list), item.listedBy, text.fault, written));
        QStringList unused;
        return readByMacros(row, text, item, unused);
    }

    // A value rpm expands as macros may load a file by a plain
    // %{load:FILE} alone, judged as the row says; rpm is given the checked
    // path in it.
    bool macroValue(const Item &item, const SStpRpmInputRow &row, QStringList &given)
    {
        const QString text
            = m_input.defines.isNull() ? item.text : m_input.defines + QLatin1Char(' ') + item.text;
        const SStpRpmMacroText expanded = macros(row.names, text);
        if (!expanded.fault.isNull())
            return refuse(QStringLiteral("the %1 value %2 %3")
                              .arg(m_input.option, item.text, expanded.fault));
        QStringList checkedFiles;
        if (!readByMacros(row, expanded, item, checkedFiles))
            return false;
        QString value = item.text;
        for (qsizetype i = 0; i < expanded.loaded.size(); ++i)
            value.replace(QStringLiteral("%{load:%1}").arg(expanded.loaded[i]),
                QStringLiteral("%{load:%1}").arg(checkedFiles.value(i)));
        given.append(value);
        return true;
    }

    // What rpm reads by a text it expands: each file the text loads, judged
    // on a work list of its own so that what rpm is given in its place is
    // known, and what its definitions name.
    bool readByMacros(const SStpRpmInputRow &row, const SStpRpmMacroText &text, const Item &from,
        QStringList &given)
    {
        const auto loaded = [&](const QString &file) {
            return walk({ row.loaded, file, from.depth, from.listedBy }, given);
        };
        const auto defined = [&](const SStpRpmDefinition &definition) {
            return definitionPaths(definition, from);
        };
        return std::all_of(text.loaded.cbegin(), text.loaded.cend(), loaded)
            && std::all_of(text.defined.cbegin(), text.defined.cend(), defined);
    }

    // rpm keeps its database where _dbpath says, below the root. Which
    // other macros it reads as paths is not known here, so each name in a
    // body is judged as the file or directory it names.
    bool definitionPaths(const SStpRpmDefinition &definition, const Item &from)
    {
        QStringList unused;
        if (definition.name == QLatin1String("_dbpath"))
            return walk({ EStpRpmInput::DefinedDatabase, stpRpmTrimmed(definition.body), from.depth,
                            from.listedBy },
                unused);
        const QStringList names = stpRpmBodyPaths(definition.body);
        return std::all_of(names.cbegin(), names.cend(),
            [&](const QString &name) { return definedName(name, from); });
    }

    // rpm takes a relative name from where it runs, one that begins with
    // "~" too; where it globs the name, as it lists __plugindir, "~" names
    // a home directory. rpm 4.18's glob reads the user's name up to the
    // last "/" before the name's last part, so "~USER/a/b" stays as
    // written there; the shell's reading judged here covers that.
    bool definedName(const QString &name, const Item &from)
    {
        QStringList unused;
        const QString home = stpRpmHomePath(name, m_home);
        return walk({ EStpRpmInput::DefinedPath, name, from.depth, from.listedBy }, unused)
            && (home.isNull()
                || walk({ EStpRpmInput::DefinedPath, home, from.depth, from.listedBy }, unused));
    }

    // One macro engine serves the command line and the specs and macro files
    // rpm reads for it, in the order rpm reads them.
    SStpRpmMacroText macros(EStpRpmNames how, const QString &text)
    {
        if (how == EStpRpmNames::Definition)
            return m_macros.define(text);
        if (how == EStpRpmNames::FileDefinition)
            return m_macros.defineFromFile(text);
        if (how == EStpRpmNames::SpecLine)
            return m_macros.specLine(text);
        return m_macros.expand(text);
    }

    QString m_directory;
    QString m_runsIn;
    QString m_home;
    QString &m_fault;
    SStpRpmInputText m_input;
    TStpRpmMacros m_macros;
    // The root rpm is given, as checked; null when none.
    QString m_root;
};

} // namespace

std::optional<QList<QStringList>> stpJudgedRpmInputs(const QList<SStpRpmInputText> &inputs,
    const QString &directory, const QString &runsIn, const QString &home, QString &fault)
{
    fault = QString();
    Judge judge(directory, runsIn, home, fault);
    QList<QStringList> given;
    for (const SStpRpmInputText &input : inputs) {
        given.append(QStringList());
        if (!judge.judge(input, given.last()))
            return std::nullopt;
    }
    return given;
}
