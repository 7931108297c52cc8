#ifndef ULKLOG_H
#define ULKLOG_H

#include <QFile>
#include <QObject>
#include <QString>

// The optional process log: one time-stamped line per event, flushed at once.
// While no file is open every line is dropped.
class TUlkLog : public QObject
{
    Q_OBJECT

public:
    explicit TUlkLog(const QString &fileName = QString(), bool append = false);
    ~TUlkLog() override;

    bool isOpen() const;
    QString fileName() const;

public slots:
    void open(const QString &fileName);
    void open();
    void close();
    void error(const QString &text);
    void debug(const QString &text);

signals:
    void output(const QString &text);

private:
    void writeLine(const QString &text);

    QString m_fileName;
    QFile m_file;
    bool m_append;
};

// The one log of the process, made on first use and never deleted.
TUlkLog *ulkLogInstance();

// Writes one debug line to the process log.
void ulkLog(const QString &text);

#endif
