#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include "ulklog.h"

#include <QFile>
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

    QStringList lines() const
    {
        QFile file(m_dir.filePath(QStringLiteral("log.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList texts;
        const QString separator = QStringLiteral(" : ");
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const qsizetype at = line.indexOf(separator);
            if (at >= 0)
                texts.append(line.mid(at + separator.size()));
        }
        return texts;
    }

private:
    QTemporaryDir m_dir;
};

#endif
