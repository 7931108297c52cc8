#ifndef REALRPM_H
#define REALRPM_H

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

// What the real rpm, or one of its tools, did with one command line.
struct SRealRpmRun
{
    // -1 when it did not run to its end.
    int exitCode = -1;
    QString out;
    // Without Debian's notice that rpm should not be used directly.
    QString err;
};

// Runs the tool in the directory, which is its HOME too, so that it reads
// no user's macros and keeps its database there; with the environment
// given otherwise, and nothing on its standard input.
inline SRealRpmRun runRealRpm(const QString &program, const QStringList &arguments,
    const QString &directory,
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    QProcess rpm;
    environment.insert(QStringLiteral("HOME"), directory);
    rpm.setProcessEnvironment(environment);
    rpm.setWorkingDirectory(directory);
    rpm.start(program, arguments);
    rpm.closeWriteChannel();
    SRealRpmRun run;
    if (!rpm.waitForFinished(60000) || rpm.exitStatus() != QProcess::NormalExit)
        return run;
    static const QRegularExpression notice(
        QStringLiteral("^rpm: (RPM should not be used directly|However assuming you know).*\\n"),
        QRegularExpression::MultilineOption);
    run.exitCode = rpm.exitCode();
    run.out = QString::fromUtf8(rpm.readAllStandardOutput());
    run.err = QString::fromUtf8(rpm.readAllStandardError()).remove(notice);
    return run;
}

// The macros the first %dump in the text shows at the levels accepted, each
// spelled "NAME=BODY", or "NAME()=BODY" when it takes options, in the order
// of their names.
inline QStringList rpmDumpedDefinitions(
    const QString &text, const std::function<bool(int)> &accepted)
{
    static const QRegularExpression entry(
        QStringLiteral("^ *(-?\\d+)[:=] ([^\t(]*)(\\([^)]*\\))?\t?"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QRegularExpression(QStringLiteral("^=+$")));
    QStringList definitions;
    bool taken = false;
    for (qsizetype i = start + 1; start >= 0 && i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.startsWith(QLatin1Char('=')))
            break;
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch()) {
            taken = accepted(match.captured(1).toInt());
            if (taken)
                definitions.append(match.captured(2) + (match.hasCaptured(3) ? "()=" : "=")
                    + line.mid(match.capturedEnd()));
        } else if (taken) {
            definitions.last() += QLatin1Char('\n') + line;
        }
    }
    return definitions;
}

#endif
