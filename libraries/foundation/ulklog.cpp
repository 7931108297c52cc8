#include "ulklog.h"

#include "ulkfiledescriptor.h"
#include "ulkoutputfile.h"

#include <QDateTime>

#include <cstdio>
#include <unistd.h>

namespace {

// The log is usually opened as root at a path given on the command line, so
// a planted symbolic link or a FIFO must not redirect or block it.
int openLogDescriptor(const QString &fileName, bool append)
{
    QString reason;
    const int fd = ulkOpenOutputFile(fileName, append, reason);
    if (fd < 0)
        std::fprintf(stderr, "log %s: %s\n", QFile::encodeName(fileName).constData(),
            reason.toLocal8Bit().constData());
    return fd;
}

QString escapedCharacter(char32_t character)
{
    switch (character) {
    case '\\':
        return QStringLiteral("\\\\");
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        if (character < 0x100)
            return QStringLiteral("\\x%1").arg(uint(character), 2, 16, QLatin1Char('0'));
        if (character < 0x10000)
            return QStringLiteral("\\u%1").arg(uint(character), 4, 16, QLatin1Char('0'));
        return QStringLiteral("\\U%1").arg(uint(character), 8, 16, QLatin1Char('0'));
    }
}

// Line and paragraph separators end a line in some viewers; format
// characters (bidirectional overrides and isolates, zero-width ones) make
// a line read otherwise than it is written. The backslash is escaped too,
// so that every escape reads back one way.
bool needsEscape(char32_t character)
{
    if (character == '\\')
        return true;
    const QChar::Category category = QChar::category(character);
    return category == QChar::Other_Control || category == QChar::Other_Format
        || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

// Logged texts carry names others chose (files, settings, arguments): a line
// break or a terminal control in one must not make a line of its own.
QString escapedControls(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const char32_t character : text.toUcs4()) {
        if (needsEscape(character))
            escaped += escapedCharacter(character);
        else
            escaped += QChar::fromUcs4(character);
    }
    return escaped;
}

} // namespace

TUlkLog::TUlkLog(const QString &fileName, bool append)
    : m_append(append)
{
    if (!fileName.isEmpty())
        open(fileName);
}

TUlkLog::~TUlkLog()
{
    close();
}

bool TUlkLog::isOpen() const
{
    return m_file.isOpen();
}

QString TUlkLog::fileName() const
{
    return m_fileName;
}

void TUlkLog::open(const QString &fileName)
{
    if (m_file.isOpen() && fileName == m_fileName)
        return;
    close();
    m_fileName = fileName;
    if (!fileName.isEmpty())
        open();
}

void TUlkLog::open()
{
    if (m_file.isOpen() || m_fileName.isEmpty())
        return;
    TUlkFileDescriptor descriptor(openLogDescriptor(m_fileName, m_append));
    const QIODevice::OpenMode mode
        = QIODevice::WriteOnly | (m_append ? QIODevice::Append : QIODevice::OpenModeFlag(0));
    descriptor.openFile(m_file, mode);
}

void TUlkLog::close()
{
    if (m_file.isOpen())
        m_file.close();
}

void TUlkLog::error(const QString &text)
{
    writeLine(QStringLiteral("ERROR ") + text);
}

void TUlkLog::debug(const QString &text)
{
    writeLine(text);
}

void TUlkLog::writeLine(const QString &text)
{
    if (!m_file.isOpen())
        return;
    const QString stamp
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
    m_file.write(QStringLiteral("%1 : %2\n").arg(stamp, escapedControls(text)).toUtf8());
    m_file.flush();
}

TUlkLog *ulkLogInstance()
{
    static TUlkLog *instance = new TUlkLog();
    return instance;
}

void ulkLog(const QString &text)
{
    ulkLogInstance()->debug(text);
}
