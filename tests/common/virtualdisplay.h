#ifndef VIRTUALDISPLAY_H
#define VIRTUALDISPLAY_H

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

// Skips a test that needs a virtual X server where none is installed; under
// CI, where one must be, it fails instead.
#define ULK_REQUIRE_XVFB()                                                                         \
    do {                                                                                           \
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()) {                                    \
            if (qEnvironmentVariableIsSet("CI"))                                                   \
                QFAIL("Xvfb is needed under CI");                                                  \
            QSKIP("Xvfb is not installed");                                                        \
        }                                                                                          \
    } while (false)

// A virtual X server of its own, which a test may take away.
class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    ~VirtualDisplay()
    {
        stop();
    }

    // The display's name, or null when the server did not come up.
    QString start()
    {
        m_server.setProgram("Xvfb");
        m_server.setArguments({ "-displayfd", "1", "-nolisten", "tcp" });
        m_server.start();
        while (m_server.waitForReadyRead(20000)) {
            m_number.append(m_server.readAllStandardOutput());
            if (m_number.endsWith('\n'))
                return ':' + QString::fromLatin1(m_number.trimmed());
        }
        return QString();
    }

    qint64 processId() const
    {
        return m_server.processId();
    }

    void stop()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

private:
    QProcess m_server;
    QByteArray m_number;
};

#endif
