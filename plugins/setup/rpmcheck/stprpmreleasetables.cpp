/*
 * Holds what the check knows of the rpm release it was measured against: whether a version is that
 * release, how each built-in macro is treated when looked up by exact name, and which preamble
 * tags rpm keeps as macros.
 */
#include "stprpmreleasetables.h"

#include <QStringList>

bool stpRpmIsMeasuredRelease(const QString &version)
{
    const QString release = QLatin1String(StpRpmMeasuredRelease);
    // A version equal to the release passes, and so does one that adds "." and more. One that only
    // begins with the release's text and goes on with another digit does not.
    return version == release || version.startsWith(release + QLatin1Char('.'));
}

const SStpRpmBuiltin *stpRpmBuiltin(const QString &name)
{
    using Kind = EStpRpmBuiltin;
    // Each entry's kind tells the expansion how to treat the built-in. Only Refused entries carry
    // a phrase, written to follow "the --eval value VALUE" or "the spec PATH" as a fault. All
    // other entries have null there.
    static const SStpRpmBuiltin builtins[] = {
        { "P", Kind::Refused, "expands a patch name again through %{P:...}" },
        { "S", Kind::Refused, "expands a source name again through %{S:...}" },
        { "basename", Kind::Gives, nullptr },
        { "define", Kind::Define, nullptr },
        { "dirname", Kind::Gives, nullptr },
        { "dnl", Kind::Quiet, nullptr },
        { "dump", Kind::Quiet, nullptr },
        { "echo", Kind::Quiet, nullptr },
        { "error", Kind::Quiet, nullptr },
        { "exists", Kind::Gives, nullptr },
        { "expand", Kind::Refused, "expands a text again through %{expand:...}" },
        { "expr", Kind::Refused, "evaluates an expression through %{expr:...}" },
        { "getconfdir", Kind::Gives, nullptr },
        { "getenv", Kind::Gives, nullptr },
        { "getncpus", Kind::Gives, nullptr },
        { "global", Kind::Global, nullptr },
        { "load", Kind::Load, nullptr },
        { "lua", Kind::Refused, "runs Lua through %{lua:...}" },
        { "macrobody", Kind::Body, nullptr },
        { "quote", Kind::Gives, nullptr },
        { "shescape", Kind::Gives, nullptr },
        { "shrink", Kind::Gives, nullptr },
        { "suffix", Kind::Gives, nullptr },
        { "trace", Kind::Quiet, nullptr },
        { "u2p", Kind::Gives, nullptr },
        { "uncompress", Kind::Refused, "runs a decompressor on a file through %{uncompress:...}" },
        { "undefine", Kind::Quiet, nullptr },
        { "url2path", Kind::Gives, nullptr },
        { "verbose", Kind::Verbose, nullptr },
        { "warn", Kind::Quiet, nullptr },
    };
    // A linear, case-sensitive scan; a name not listed gives nullptr, so "Lua" or "EXPAND" are not
    // taken as built-ins here.
    for (const SStpRpmBuiltin &builtin : builtins) {
        if (name == QLatin1String(builtin.name))
            return &builtin;
    }
    return nullptr;
}

bool stpRpmIsMacroTag(const QString &tag)
{
    // All lower case and matched case sensitively, so callers lower the tag first, as
    // namesMacroTag does.
    static const QStringList tags = {
        QStringLiteral("name"),
        QStringLiteral("version"),
        QStringLiteral("release"),
        QStringLiteral("epoch"),
        QStringLiteral("summary"),
        QStringLiteral("license"),
        QStringLiteral("sourcelicense"),
        QStringLiteral("url"),
        QStringLiteral("group"),
        QStringLiteral("packager"),
        QStringLiteral("vendor"),
        QStringLiteral("distribution"),
        QStringLiteral("disttag"),
        QStringLiteral("bugurl"),
        QStringLiteral("vcs"),
        QStringLiteral("modularitylabel"),
        QStringLiteral("prefix"),
        QStringLiteral("prefixes"),
        QStringLiteral("removepathpostfixes"),
    };
    return tags.contains(tag);
}
