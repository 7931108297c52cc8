#include "stprpmmacrofile.h"

#include "stprpmcharacters.h"
#include "stprpmspecfile.h"

namespace {

// rpm reads a macro file with fgets into a buffer of 16384 bytes: a line
// that, with its line feed and the lines joined before it, needs more is
// cut there, and rpm reads the rest as a line of its own.
constexpr qsizetype MacroFileBuffer = 16384;

// The next line of the content, its line end included; at moves past it.
QByteArrayView nextLine(const QByteArray &content, qsizetype &at)
{
    const qsizetype lineFeed = content.indexOf('\n', at);
    const qsizetype next = lineFeed < 0 ? content.size() : lineFeed + 1;
    const QByteArrayView line = QByteArrayView(content).sliced(at, next - at);
    at = next;
    return line;
}

QByteArrayView withoutLineEnd(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    return line;
}

// A line of a macro file, with the lines rpm joins to it.
struct SMacroFileLine
{
    // Whether it begins with "%", and so defines a macro.
    bool defines = false;
    // Whether rpm cuts it, reading the rest as a line of its own.
    bool cut = false;
    // The text after the "%".
    QByteArray definition;
};

// Measured with rpm 4.18: it counts brackets as the spec reader does, looks
// at the last character for a backslash, even one a backslash escapes, and
// keeps one line feed of each line it joins.
SMacroFileLine readMacroFileLine(const QByteArray &content, qsizetype &at)
{
    SMacroFileLine read;
    qsizetype room = MacroFileBuffer - 1;
    SStpRpmOpenLine open;
    for (bool first = true; at < content.size(); first = false) {
        const QByteArrayView line = nextLine(content, at);
        read.cut = line.size() > room;
        if (read.cut)
            return read;
        const QByteArrayView text = withoutLineEnd(line);
        if (first) {
            qsizetype start = 0;
            while (start < text.size() && stpRpmIsBlank(QLatin1Char(text[start])))
                ++start;
            read.defines = start < text.size() && text[start] == '%';
            if (!read.defines)
                return read;
            read.definition = text.sliced(start + 1).toByteArray();
        } else {
            read.definition += text;
        }
        // Without its line end a line leaves no backslash continued, only
        // brackets open.
        open.count(QString::fromUtf8(text));
        if ((!text.endsWith('\\') && !open.open()) || line.size() == text.size())
            break;
        read.definition += '\n';
        room -= text.size() + 1;
    }
    return read;
}

} // namespace

QStringList stpRpmMacroFileDefinitions(const QByteArray &content, QString &fault)
{
    fault = QString();
    if (content.contains('\0')) {
        fault = QStringLiteral("has a NUL byte");
        return QStringList();
    }
    QStringList definitions;
    for (qsizetype at = 0; at < content.size();) {
        const SMacroFileLine line = readMacroFileLine(content, at);
        if (line.cut) {
            fault = QStringLiteral("has a line longer than the %1 bytes rpm reads at once")
                        .arg(MacroFileBuffer - 1);
            return QStringList();
        }
        if (!line.defines)
            continue;
        const QString text = QString::fromUtf8(line.definition);
        if (text.toUtf8() != line.definition) {
            fault = QStringLiteral("has a definition that is not UTF-8");
            return QStringList();
        }
        definitions.append(text);
    }
    return definitions;
}
