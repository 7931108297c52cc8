#include "stprpmpackagefiles.h"

#include "stprpmcommandline.h"
#include "stprpmjudge.h"

namespace {

// rpm reads its macro files at the first value that defines (but
// --predefine), undefines, loads or expands macros; the files of --macros
// only when that comes before it.
bool configuresRpm(const SStpRpmValue &value)
{
    const EStpRpmInput input = stpRpmOptions().value(value.option).input;
    return value.option != QLatin1String("--predefine")
        && (input == EStpRpmInput::Definition || input == EStpRpmInput::Undefinition
            || input == EStpRpmInput::MacroText || input == EStpRpmInput::LoadValue);
}

// The values in the order rpm takes them, measured with rpm 4.18: the root
// first, since the database lies below it; then the --predefine values
// given before rpm reads its macro files, which it defines before them
// wherever they stand; then the rest as given. What --undefine takes off
// depends on it.
QList<SStpRpmValue> inRpmsOrder(const QList<SStpRpmValue> &values)
{
    QList<SStpRpmValue> roots, predefined, rest;
    bool configured = false;
    for (const SStpRpmValue &value : values) {
        configured = configured || configuresRpm(value);
        if (stpRpmOptions().value(value.option).input == EStpRpmInput::Root)
            roots.append(value);
        else if (!configured && value.option == QLatin1String("--predefine"))
            predefined.append(value);
        else
            rest.append(value);
    }
    return roots + predefined + rest;
}

} // namespace

bool stpCheckedRpmArguments(
    const QStringList &arguments, const QString &directory, QStringList &checked, QString &fault)
{
    const SStpRpmWords words = stpReadRpmCommandLine(arguments);
    const QList<SStpRpmValue> values = inRpmsOrder(words.values);
    QList<SStpRpmInputText> inputs;
    for (const SStpRpmValue &value : std::as_const(values)) {
        const SStpRpmOption option = stpRpmOptions().value(value.option);
        inputs.append({ option.input, arguments[value.word].mid(value.offset), value.option,
            option.defines });
    }
    for (const qsizetype index : words.plain)
        inputs.append({ words.reads, arguments[index], QString(), QString() });
    const std::optional<QList<QStringList>> judged = stpJudgedRpmInputs(inputs, directory, fault);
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
    auto plainGiven = judged->cbegin() + values.size();
    for (qsizetype i = 0; i < given.size(); ++i) {
        if (words.plain.contains(i))
            checked += *plainGiven++;
        else
            checked.append(given[i]);
    }
    return true;
}
