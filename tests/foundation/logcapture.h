#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include "ulklog.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

// Sends the process log to a file of its own while it lives and reads the
// lines back without their time stamps.
class LogCapture
{
public:
    LogCapture()
    {
        ulkLogInstance()->open(m_dir.filePath(QStringLiteral("log.txt")));
    }

    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    ~LogCapture()
    {
        ulkLogInstance()->close();
    }

    bool isOpen() const
    {
        return ulkLogInstance()->isOpen();
    }

    // The whole log with the time stamps taken off; a text that spans
    // several lines stays whole.
    QString text() const
    {
        static const QRegularExpression stamp(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} : "),
            QRegularExpression::MultilineOption);
        return read().remove(stamp);
    }

    QStringList lines() const
    {
        QStringList texts;
        const QString separator = QStringLiteral(" : ");
        for (const QString &line : read().split(QLatin1Char('\n'))) {
            const qsizetype at = line.indexOf(separator);
            if (at >= 0)
                texts.append(line.mid(at + separator.size()));
        }
        return texts;
    }

private:
    QString read() const
    {
        QFile file(m_dir.filePath(QStringLiteral("log.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_dir;
};

#endif
