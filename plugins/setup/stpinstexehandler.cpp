/*
 * The handler for "instexe" elements: it runs the configured installer with the configured command
 * line, waits for it, and takes exit code 0 as success. The constructor resolves the installer
 * once. status() marks an empty result unavailable, and setup() runs it and sets ok or failed. The
 * QProcess is made on first use and belongs to the handler.
 */
#include "stpinstexehandler.h"

#include "stpmanager.h"
#include "ulklog.h"
#include "ulksystemhelpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {

// A located installer runs as found; only a bare tool name that was found
// nowhere is left to PATH.
QString programOf(const QString &installer)
{
    // Example: an existing "/opt/x/setup" runs by that path, while "tool" found nowhere stays
    // "tool" for the search path.
    const QFileInfo info(installer);
    return info.isFile() ? info.absoluteFilePath() : info.fileName();
}

QString directoryOf(const QString &installer)
{
    return installer.isEmpty() ? QString() : QFileInfo(installer).absolutePath();
}

bool started(QProcess &child)
{
    // An empty program is not started and counts as a failed start.
    if (child.program().isEmpty())
        return false;
    child.start();
    return child.waitForStarted();
}

} // namespace

TStpInstExeHandler::TStpInstExeHandler(TUlkXmlNode *element, TStpManager *manager)
    : TStpHandler(element, manager, "instexe")
    , m_installer(findFile(configValue(QStringLiteral("installer"))))
    , m_arguments(configArguments(QStringLiteral("command_line")))
{
    ulkLog(QStringLiteral("installer: %1").arg(m_installer));
}

TStpInstExeHandler::~TStpInstExeHandler() = default;

STP::eStatus TStpInstExeHandler::status()
{
    // A status once set is kept; only an unchecked handler looks at the installer.
    if (TStpHandler::status() != STP::eStatusUnchecked)
        return TStpHandler::status();
    if (m_installer.isEmpty()) {
        reportMessage(STP::eMessageTypeFatal,
            tr("Could not locate instexe executable (%1).").arg(m_installer));
        setStatus(STP::eStatusUnavailable);
    } else {
        setStatus(STP::eStatusReady);
    }
    return TStpHandler::status();
}

bool TStpInstExeHandler::setup()
{
    // Joins the file name and arguments with "---", so argument boundaries show: "setup" with "-q"
    // logs ">>>setup----q<<<".
    ulkLog(QStringLiteral("instexe: running >>>%1<<<")
               .arg((QStringList(QFileInfo(m_installer).fileName()) + m_arguments)
                        .join(QStringLiteral("---"))));
    // The status is set before aborted is emitted, so receivers see it as failed.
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
    const QString directory = directoryOf(m_installer);
    QProcess &child = *process();
    child.setProgram(programOf(m_installer));
    child.setArguments(m_arguments);
    // Relative names in the command line mean files beside the installer.
    child.setWorkingDirectory(QFileInfo(directory).isDir() ? directory : QString());
    if (!started(child)) {
        reportMessage(
            STP::eMessageTypeFatal, tr("Could not launch executable (%1).").arg(directory));
        return false;
    }
    // Polls until the child stops, handling pending events and sleeping between checks, with no
    // time limit.
    while (child.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents();
        ulkSleep(100);
    }
    // A killed installer fails without its exit code being read.
    if (child.exitStatus() != QProcess::NormalExit) {
        ulkLogInstance()->error(QStringLiteral("instexe: the installer was killed"));
        return false;
    }
    ulkLog(QStringLiteral("instexe: exit code %1").arg(child.exitCode()));
    return child.exitCode() == 0;
}

bool TStpInstExeHandler::remove()
{
    // Nothing is undone; remove always reports false.
    return false;
}

void TStpInstExeHandler::abort()
{ }

QProcess *TStpInstExeHandler::process()
{
    // Later calls return the same object, so these settings are made once.
    if (m_process)
        return m_process;
    // Parented to the handler, so it is freed with it.
    m_process = new QProcess(this);
    // Output nobody reads must not pile up in memory, and a question on
    // standard input must not wait for an answer forever.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    return m_process;
}

TStpHandler *stpNewExeHandler(TStpManager *manager, TUlkXmlNode *element)
{
    // The factory takes the manager first, while the constructor takes the element first.
    return new TStpInstExeHandler(element, manager);
}

void stpRegisterExeHandler()
{
    // Registered under the same type name the handler gives its base class.
    stpRegisterHandlerFactory(QStringLiteral("instexe"), stpNewExeHandler);
}
