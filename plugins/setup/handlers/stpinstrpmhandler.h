#ifndef STPINSTRPMHANDLER_H
#define STPINSTRPMHANDLER_H

#include "stphandler.h"
#include "stphashprogress.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

// Installs a component by running the rpm tool named by its "installer"
// with the words of its "command_line". rpm's hash marks become progress,
// its error output becomes warnings, and packages that are all installed
// already count as installed. Running as root, the files rpm would read
// outside the work directory must pass the file rule first, and rpm runs in
// a directory nobody else can add a file to, with an environment of root's
// own.
class TStpInstRpmHandler : public TStpHandler
{
    Q_OBJECT

public:
    TStpInstRpmHandler(TUlkXmlNode *element, TStpManager *manager);
    ~TStpInstRpmHandler() override;

public slots:
    bool setup() override;
    STP::eStatus status() override;
    bool remove() override;
    // A running rpm is never interrupted.
    void abort() override;
    void readFromStdout();
    void readFromStderr();

private:
    // How rpm is started: the program, where it runs, and the environment
    // it runs with.
    struct SStart
    {
        QString program;
        QString directory;
        QProcessEnvironment environment;
    };

    QProcess *process();
    bool logVersion(const SStart &start);
    bool run(const SStart &start, const QStringList &arguments);
    // Marks the component failed and tells the listeners.
    bool fail();
    void takeErrorLines(bool all);
    void handleErrorLine(const QByteArray &bytes);
    bool everythingInstalledAlready(const QStringList &arguments) const;

    QProcess *m_process = nullptr;
    QString m_configuredInstaller;
    QString m_installer;
    QStringList m_arguments;
    TStpHashProgress m_progress;
    QByteArray m_pendingError;
    // What rpm said on its error output during the run, line by line.
    QStringList m_errorLines;
    int m_alreadyInstalled = 0;
    bool m_errorSeen = false;
};

TStpHandler *stpNewRpmHandler(TStpManager *manager, TUlkXmlNode *element);
void stpRegisterRpmHandler();

#endif
