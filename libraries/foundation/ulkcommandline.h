#ifndef ULKCOMMANDLINE_H
#define ULKCOMMANDLINE_H

#include <QString>
#include <QStringList>

// Reads a command line: "name=value" after a p option ("-pname=value", or
// "-p" followed by "name=value") becomes a global string parameter for this
// run; an argument not starting with "-" joins the process-wide list of plain
// arguments. Other options are ignored.
class TUlkCommandLine
{
public:
    // Reads argv[1] to argv[argc - 1].
    TUlkCommandLine(int argc, char **argv);
    // Reads every element.
    explicit TUlkCommandLine(const QStringList &arguments);

    static int argumentCount();
    QString argument(int index) const;

    void setParameter(const QString &text);

private:
    void read(const QStringList &arguments);
};

#endif
