/*
 * Installs a component by running its configured installer with the words of its "command_line"
 * and waiting for that program to end. The constructor looks up the installer file once, and
 * status() checks that file. setup() logs the command and calls run(), then sets the status to Ok,
 * or to Failed and emits aborted(). run() judges the program again just before starting it. It
 * counts only a child that ended with exit code 0 as a success and otherwise records the child's
 * failure. One QProcess is made on first use and reused by later runs.
 */
#include "stpinstexehandler.h"

#include "stpchildprocess.h"
#include "stpmanager.h"
#include "ulklog.h"

#include <QFileInfo>
#include <QProcess>

TStpInstExeHandler::TStpInstExeHandler(TUlkXmlNode *element, TStpManager *manager)
    : TStpHandler(element, manager, "instexe")
    , m_configuredInstaller(manager->componentInstaller(element))
    , m_installer(findFile(m_configuredInstaller))
    , m_arguments(configArguments(QStringLiteral("command_line")))
{
    ulkLog(QStringLiteral("installer: %1").arg(m_installer));
}

TStpInstExeHandler::~TStpInstExeHandler() = default;

STP::eStatus TStpInstExeHandler::status()
{
    return checkedInstaller(
        m_installer, tr("Could not locate instexe executable (%1).").arg(m_installer));
}

bool TStpInstExeHandler::setup()
{
    // The words are joined with "---" so the log shows where each argument starts and ends, even
    // when one is empty or has spaces.
    ulkLog(QStringLiteral("instexe: running >>>%1<<<")
               .arg((QStringList(QFileInfo(m_installer).fileName()) + m_arguments)
                        .join(QStringLiteral("---"))));
    if (!run()) {
        setStatus(STP::eStatusFailed);
        emit aborted();
        return false;
    }
    setStatus(STP::eStatusOk);
    return true;
}

bool TStpInstExeHandler::run()
{
    const QString directory = stpInstallerDirectory(m_installer);
    // Relative names in the command line mean files beside the installer.
    const QString workingDirectory = QFileInfo(directory).isDir() ? directory : QString();
    QProcess &child = *process();
    // Judged again now: a file put at the place found later must not run.
    const QString program
        = stpInstallerProgram(m_configuredInstaller, m_installer, runnableFile(m_installer));
    stpLogInstallerProgram(QStringLiteral("instexe"), program);
    if (!stpStartChildProcess(child, program, m_arguments, workingDirectory)) {
        reportMessage(STP::eMessageTypeFatal,
            tr("Could not launch executable (%1).")
                    .arg(stpLaunchedInstallerName(m_installer, m_configuredInstaller))
                + QLatin1Char(' ') + stpLaunchFailure(child, program));
        return false;
    }
    const QString kind = QStringLiteral("instexe");
    // The exit code is read only when the child ended. A child that did not end, or that ended
    // with any code but 0, fails, and stpChildFailure is told which of the two happened.
    const bool ended = stpWaitForChildProcess(child, kind);
    if (ended && stpChildExitCode(child, kind) == 0)
        return true;
    setFailureReason(stpChildFailure(child, ended));
    return false;
}

bool TStpInstExeHandler::remove()
{
    return false;
}

void TStpInstExeHandler::abort()
{ }

QProcess *TStpInstExeHandler::process()
{
    if (m_process)
        return m_process;
    // With the handler as its parent, the process is deleted along with the handler.
    m_process = new QProcess(this);
    // Output nobody reads must not pile up in memory.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    return m_process;
}

TStpHandler *stpNewExeHandler(TStpManager *manager, TUlkXmlNode *element)
{
    return new TStpInstExeHandler(element, manager);
}

void stpRegisterExeHandler()
{
    // The factory is registered under the same "instexe" name the constructor passes to its base
    // class.
    stpRegisterHandlerFactory(QStringLiteral("instexe"), stpNewExeHandler);
}
