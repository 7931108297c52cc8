/*
 * Splits command-line arguments into parameters and plain arguments. read walks them once. A p
 * option carries its "name=value" after the p, or takes the next argument when the p is its last
 * letter, and setParameter stores that pair as a global string. Arguments not starting with "-" go
 * to one static list that every TUlkCommandLine shares, so argument and argumentCount see all
 * plain arguments read so far.
 */
#include "ulkcommandline.h"

#include "ulkglobal.h"
#include "ulklog.h"
#include "ulktexthelpers.h"

#include <QRegularExpression>

namespace {

QStringList &plainArguments()
{
    static QStringList arguments;
    return arguments;
}

// Starts at 1 to leave out the program name; a null argv gives an empty list.
QStringList fromArgv(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; argv && i < argc; ++i)
        arguments.append(ulkDecodeUtf8Piece(argv[i]));
    return arguments;
}

} // namespace

TUlkCommandLine::TUlkCommandLine(int argc, char **argv)
{
    read(fromArgv(argc, argv));
}

TUlkCommandLine::TUlkCommandLine(const QStringList &arguments)
{
    read(arguments);
}

// A "p" that ends an option takes the next argument, whatever it looks like.
void TUlkCommandLine::read(const QStringList &arguments)
{
    bool parameterFollows = false;
    for (const QString &argument : arguments) {
        if (parameterFollows) {
            setParameter(argument);
            parameterFollows = false;
        } else if (!argument.startsWith(QLatin1Char('-'))) {
            plainArguments().append(argument);
        } else {
            // The p is searched for after the leading dash: "-xpa=1" gives "a=1", "-xp" takes the
            // next argument, and "-v", having no p, is ignored.
            const qsizetype p = argument.indexOf(QLatin1Char('p'), 1);
            if (p == argument.size() - 1)
                parameterFollows = true;
            else if (p > 0)
                setParameter(argument.mid(p + 1));
        }
    }
}

int TUlkCommandLine::argumentCount()
{
    return int(plainArguments().size());
}

QString TUlkCommandLine::argument(int index) const
{
    return plainArguments().value(index);
}

void TUlkCommandLine::setParameter(const QString &text)
{
    static const QRegularExpression parameter(QStringLiteral("([\\w_-]+)=(.+)"),
        QRegularExpression::UseUnicodePropertiesOption
            | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = parameter.match(text);
    if (!match.hasMatch())
        return;
    const QString name = match.captured(1);
    const QString value = match.captured(2);
    ulkSetGlobalString(name, value, false);
    ulkLog(QStringLiteral("Setting Command Line Parameter: %1 = %2").arg(name, value));
}
