/*
 * Checks and rewrites an rpm command line before it runs. rpm's own files are judged first, and
 * the command line is then read. All option values, in rpm's order, and then all plain words are
 * judged in one call. The result keeps each word in place: an option value is replaced by its
 * judged list joined with colons, and each plain word is replaced by its judged list.
 */
#include "stpcheckedrpmarguments.h"

#include "stprpmcommandline.h"
#include "stprpmenvironment.h"
#include "stprpmjudge.h"

namespace {

// rpm reads its own files first, whatever the command line says; they give
// rpm no word of it.
bool ownFilesPass(
    const QString &directory, const QString &runsIn, const QString &home, QString &fault)
{
    QList<SStpRpmInputText> files;
    for (const QString &file : stpRpmOwnFiles())
        files.append({ EStpRpmInput::OwnFile, file, QString(), QString() });
    return stpJudgedRpmInputs(files, directory, runsIn, home, fault).has_value();
}

} // namespace

bool stpCheckedRpmArguments(const QStringList &arguments, const QString &directory,
    const QString &runsIn, const QString &home, QStringList &checked, QString &fault)
{
    // A refusal here returns before the command line is read and leaves checked untouched.
    if (!ownFilesPass(directory, runsIn, home, fault))
        return false;
    const SStpRpmWords words = stpReadRpmCommandLine(arguments);
    if (!words.fault.isNull()) {
        fault = words.fault;
        return false;
    }
    const QList<SStpRpmValue> values = stpRpmValuesInRpmsOrder(words.values);
    QList<SStpRpmInputText> inputs;
    for (const SStpRpmValue &value : std::as_const(values)) {
        const SStpRpmOption option = stpRpmOptions().value(value.option);
        // An option's value is the rest of its word from the value's offset.
        inputs.append({ option.input, arguments[value.word].mid(value.offset), value.option,
            option.defines });
    }
    for (const qsizetype index : words.plain)
        inputs.append({ words.reads, arguments[index], QString(), QString() });
    const std::optional<QList<QStringList>> judged
        = stpJudgedRpmInputs(inputs, directory, runsIn, home, fault);
    if (!judged)
        return false;
    QStringList given = arguments;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // The elements of a list go back as rpm splits them; any other
        // value is one.
        QString &word = given[values[i].word];
        word = word.left(values[i].offset) + judged->at(i).join(QLatin1Char(':'));
    }
    checked.clear();
    // Judged results come in input order: values first, then plain words. Example: with two
    // values, the first plain word's result is at index 2.
    auto plainGiven = judged->cbegin() + values.size();
    for (qsizetype i = 0; i < given.size(); ++i) {
        if (words.plain.contains(i))
            checked += *plainGiven++;
        else
            checked.append(given[i]);
    }
    return true;
}
