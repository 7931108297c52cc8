#ifndef STPRPMMACROFORM_H
#define STPRPMMACROFORM_H

#include <QChar>
#include <QString>

// What a "%" starts, as rpm's macro engine delimits it.
enum class EStpRpmForm {
    // "%%".
    Escape,
    // A "%" rpm copies, as it starts no name.
    Copied,
    // %(...).
    Shell,
    // %[...].
    Expression,
    // A macro by a name rpm can define, or an argument of a parametric one.
    Macro,
    // A %{, %( or %[ left open.
    Unclosed,
    // Any other form.
    Unread
};

// How a macro is given its arguments: none, after a colon or a space in its
// braces, or the rest of the line after a blank.
enum class EStpRpmArguments { None, Colon, Space, Line };

// One "%" form as rpm's engine delimits it.
struct SStpRpmForm
{
    EStpRpmForm kind = EStpRpmForm::Copied;
    qsizetype start = 0;
    // Past the closing brace, or past the name of a form without braces.
    qsizetype end = 0;
    QString name;
    bool braced = false;
    // "?" and an odd number of "!" before the name.
    bool test = false;
    bool negate = false;
    EStpRpmArguments arguments = EStpRpmArguments::None;
    QString argumentText;
    // Where rpm goes on once a macro took the rest of the line.
    qsizetype afterArguments = 0;
};

// The form of the "%" at the index.
SStpRpmForm stpRpmDelimitForm(const QString &text, qsizetype at);

// The form as written, cut short for a message.
QString stpRpmFormExcerpt(const QString &text, const SStpRpmForm &form);

// Whether the name is one of the forms a parametric macro gives its
// arguments by: %1, %*, %**, %#, %-f, %-f*.
bool stpRpmIsArgumentForm(const QString &name);

// rpm's matchchar: the bracket that closes the one at open, a backslash
// hiding the character after it; -1 when none does.
qsizetype stpRpmClosingBracket(const QString &text, qsizetype open, QChar opening, QChar closing);

#endif
