#include "stprpmbodypaths.h"

#include "stprpmcharacters.h"

#include <QFile>

#include <pwd.h>

namespace {

// The runs of the body that may be names as they stand: each from where a
// name begins to the end of its word, "%%" read as "%".
QStringList nameRuns(const QString &body)
{
    QStringList runs;
    QString word;
    // Where the runs of the word begin in it; none while no word is open.
    QList<qsizetype> starts;
    int openBraces = 0;
    const auto endWord = [&] {
        for (const qsizetype start : std::as_const(starts))
            runs.append(word.mid(start));
        starts.clear();
        word.clear();
    };
    // A word begins at the body's start, after white space, or where a
    // conditional's text or a value begins; a value within a word too.
    const auto begins = [&](qsizetype at) {
        if (at == 0)
            return true;
        const QChar before = body[at - 1];
        return before == QLatin1Char('=')
            || (starts.isEmpty() && (stpRpmIsSpace(before) || before == QLatin1Char(':')));
    };
    for (qsizetype at = 0; at < body.size(); ++at) {
        const QChar c = body[at];
        const QChar next = at + 1 < body.size() ? body[at + 1] : QChar();
        const bool escape = c == QLatin1Char('%') && next == QLatin1Char('%');
        if (c == QLatin1Char('%') && !escape) {
            endWord();
            openBraces += next == QLatin1Char('{') ? 1 : 0;
        } else if (stpRpmIsSpace(c) || (c == QLatin1Char('}') && openBraces > 0)) {
            endWord();
            openBraces -= c == QLatin1Char('}') ? 1 : 0;
        } else {
            if (begins(at))
                starts.append(word.size());
            if (!starts.isEmpty())
                word += c;
            at += escape ? 1 : 0;
        }
    }
    endWord();
    return runs;
}

bool isName(const QString &text)
{
    return text.contains(QLatin1Char('/')) || text.startsWith(QLatin1Char('~'));
}

} // namespace

QStringList stpRpmBodyPaths(const QString &body)
{
    QStringList names;
    const auto add = [&names](const QString &name) {
        if (isName(name) && !names.contains(name))
            names.append(name);
    };
    for (const QString &run : nameRuns(body)) {
        add(run);
        for (const QString &element : run.split(QLatin1Char(':')))
            add(element);
    }
    return names;
}

QString stpRpmHomePath(const QString &name, const QString &home)
{
    if (!name.startsWith(QLatin1Char('~')))
        return QString();
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    const QString user = name.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : name.mid(slash);
    if (user.isEmpty())
        return home + rest;
    const struct passwd *entry = ::getpwnam(QFile::encodeName(user).constData());
    return entry ? QFile::decodeName(entry->pw_dir) + rest : QString();
}
