#ifndef STPRPMRELEASETABLES_H
#define STPRPMRELEASETABLES_H

#include <QString>

// What a new release of rpm changes in its macro engine, as the release the
// whole check is measured against has it. Another release may add a
// built-in or a tag, which shows here first.

// That release, as MAJOR.MINOR.
constexpr char StpRpmMeasuredRelease[] = "4.18";

// Whether a version rpm tells, such as "4.18.0", is of that release.
bool stpRpmIsMeasuredRelease(const QString &version);

// What a built-in macro does, as far as the check reads it.
enum class EStpRpmBuiltin {
    // Gives nothing.
    Quiet,
    // Gives what rpm's own code makes of its arguments.
    Gives,
    // %verbose: a test, with its arguments or without.
    Verbose,
    // %macrobody: a macro's body as stored.
    Body,
    Define,
    Global,
    Load,
    // Runs or reads what the check does not know.
    Refused
};

struct SStpRpmBuiltin
{
    const char *name;
    EStpRpmBuiltin kind;
    // For a refused one, why, as a phrase of a message; null for any other.
    const char *refusal;
};

// The built-in macro of the name; null when rpm has none.
const SStpRpmBuiltin *stpRpmBuiltin(const QString &name);

// Whether rpm keeps a preamble tag, named in lower case, as macros: under
// its name in lower case and, for the main package, in upper case.
bool stpRpmIsMacroTag(const QString &tag);

#endif
