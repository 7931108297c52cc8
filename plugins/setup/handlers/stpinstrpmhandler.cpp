#include "stpinstrpmhandler.h"

#include "stpcheckedrpmarguments.h"
#include "stpchildprocess.h"
#include "stpmanager.h"
#include "stprpmenvironment.h"
#include "stprpmreleasetables.h"
#include "stptmplocation.h"
#include "stpworkdirectory.h"
#include "ulkfiletrust.h"
#include "ulklog.h"
#include "ulktexthelpers.h"
#include "ulktrustedread.h"
#include "ulkwaitcursor.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace {

// rpm may print an error line for every file of a package; the first lines
// tell what went wrong, the rest only how much.
constexpr qsizetype ReasonLines = 5;

// rpm says what failed on a line of its own, "error: ...", and lists each
// problem of a transaction indented below it or alone (a file conflict);
// warnings and Debian's notice install all the same.
bool isErrorLine(const QString &line)
{
    return line.startsWith(QLatin1String("error:"))
        || (line.startsWith(QLatin1Char('\t')) && !line.trimmed().isEmpty());
}

QString errorSummary(const QStringList &lines)
{
    QString summary = lines.mid(0, ReasonLines).join(QStringLiteral(" | "));
    const qsizetype rest = lines.size() - ReasonLines;
    if (rest > 0)
        summary += QStringLiteral(" | and %1 more %2")
                       .arg(QString::number(rest),
                           rest == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
    return summary;
}

// An empty directory of ours, below the first temporary base that serves.
bool madePrivately(TStpWorkDirectory &directory)
{
    // Only read, never run: a base mounted noexec serves as well.
    const QString base = stpFindTmpLocation(0, false);
    return !base.isEmpty() && directory.make(base);
}

// rpm opens what it is not given as a path, the lists of a manifest and a
// spec's includes among them, relative to where it runs: a directory nobody
// else can add a file to. The root path serves unless another user could;
// then a private empty directory is made. Null, with the reason, when none
// can be.
QString rpmDirectory(const QString &rootPath, TStpWorkDirectory &privateDirectory, QString &fault)
{
    const SUlkDirectoryPath closed
        = ulkFileRuleApplies(rootPath) ? ulkOpenClosedDirectoryPath(rootPath) : SUlkDirectoryPath();
    if (!ulkFileRuleApplies(rootPath) || closed.directory.isValid()) {
        ulkLog(QStringLiteral("instrpm: rpm runs in %1").arg(rootPath));
        return rootPath;
    }
    const QString why
        = closed.fault.isNull() ? QStringLiteral("it cannot be opened") : closed.fault;
    if (!madePrivately(privateDirectory)) {
        fault = QStringLiteral("rpm cannot run in %1 (%2), and no private directory can be made")
                    .arg(rootPath, why);
        return QString();
    }
    ulkLog(QStringLiteral("instrpm: rpm runs in the private directory %1, not in %2: %3")
               .arg(privateDirectory.path(), rootPath, why));
    return privateDirectory.path();
}

// rpm reads its user's configuration from HOME: our own user's home, where
// nobody else can add a file, else an empty private directory, so that rpm
// reads none. Null, with the reason, when neither can be had.
QString rpmHome(TStpWorkDirectory &privateHome, QString &fault)
{
    QString why;
    const QString home = stpRpmOwnHome(why);
    if (!home.isNull()) {
        ulkLog(QStringLiteral("instrpm: rpm's HOME is %1").arg(home));
        return home;
    }
    if (!madePrivately(privateHome)) {
        fault = QStringLiteral("rpm cannot have a HOME of its own (%1), and no private directory "
                               "can be made")
                    .arg(why);
        return QString();
    }
    ulkLog(QStringLiteral("instrpm: rpm's HOME is the private directory %1: %2")
               .arg(privateHome.path(), why));
    return privateHome.path();
}

// What rpm answers to --version: "RPM version 4.18.0".
QString toldVersion(const QByteArray &output)
{
    static const QRegularExpression told(QStringLiteral("^RPM version (\\S+)$"));
    const QRegularExpressionMatch match
        = told.match(ulkDecodeUtf8Piece(output.left(output.indexOf('\n'))).trimmed());
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

TStpInstRpmHandler::TStpInstRpmHandler(TUlkXmlNode *element, TStpManager *manager)
    : TStpHandler(element, manager, "instrpm")
    , m_configuredInstaller(manager->componentInstaller(element))
    , m_installer(findFile(m_configuredInstaller))
    , m_arguments(configArguments(QStringLiteral("command_line")))
{
    ulkLog(QStringLiteral("installer: %1").arg(m_installer));
}

TStpInstRpmHandler::~TStpInstRpmHandler() = default;

STP::eStatus TStpInstRpmHandler::status()
{
    return checkedInstaller(
        m_installer, tr("Could not locate rpm executable (%1).").arg(m_installer));
}

bool TStpInstRpmHandler::setup()
{
    m_alreadyInstalled = 0;
    m_errorSeen = false;
    m_errorLines.clear();
    m_pendingError.clear();
    emit progressUpdate(m_progress.done(), m_progress.total());

    // Judged again now: a file put at the place found later must not run.
    const QString program
        = stpInstallerProgram(m_configuredInstaller, m_installer, runnableFile(m_installer));
    const QString rootPath = setupManager()->rootPath();
    QStringList arguments;
    QString refusal;
    TStpWorkDirectory privateHome;
    TStpWorkDirectory privateDirectory;
    const QString home = rpmHome(privateHome, refusal);
    const QString directory
        = home.isNull() ? QString() : rpmDirectory(rootPath, privateDirectory, refusal);
    if (directory.isNull()
        || !stpCheckedRpmArguments(m_arguments, rootPath, directory, home, arguments, refusal)) {
        // The page shows why, as it does for a launch failure.
        setFailureReason(refusal);
        reportMessage(STP::eMessageTypeFatal, refusal);
        return fail();
    }
    const SStart start { program, directory,
        stpRpmEnvironment(QProcessEnvironment::systemEnvironment(), home) };
    bool installed = false;
    {
        const TUlkWaitCursor cursor;
        installed = logVersion(start) && run(start, arguments);
    }
    if (!installed)
        return fail();
    setStatus(STP::eStatusOk);
    emit progressUpdate(m_progress.total(), m_progress.total());
    return true;
}

bool TStpInstRpmHandler::fail()
{
    setStatus(STP::eStatusFailed);
    emit aborted();
    return false;
}

// The log tells which rpm the check's model met, and says so when it is
// not the release the model was measured against; nothing fails for it.
// False only when the program quits meanwhile.
bool TStpInstRpmHandler::logVersion(const SStart &start)
{
    QProcess child;
    child.setProcessEnvironment(start.environment);
    if (!stpStartChildProcess(
            child, start.program, { QStringLiteral("--version") }, start.directory)) {
        ulkLog(QStringLiteral("instrpm: rpm tells no version: it cannot be started"));
        return true;
    }
    if (!stpWaitForChildProcess(child, QStringLiteral("instrpm"))) {
        setFailureReason(stpChildFailure(child, false));
        return false;
    }
    const QByteArray output = child.readAllStandardOutput();
    const QString version = toldVersion(output);
    if (version.isNull())
        ulkLog(QStringLiteral("instrpm: rpm tells no version: it answers %1")
                   .arg(output.isEmpty() ? QStringLiteral("nothing")
                                         : ulkDecodeUtf8Piece(output).trimmed()));
    else if (stpRpmIsMeasuredRelease(version))
        ulkLog(QStringLiteral("instrpm: rpm version %1").arg(version));
    else
        ulkLog(QStringLiteral("instrpm: rpm version %1 differs from %2, the release the check "
                              "of its command lines is measured against")
                   .arg(version, QLatin1String(StpRpmMeasuredRelease)));
    return true;
}

bool TStpInstRpmHandler::run(const SStart &start, const QStringList &arguments)
{
    ulkLog(QStringLiteral("instrpm: running >>>%1<<<")
               .arg((QStringList(start.program) + arguments).join(QStringLiteral("---"))));
    stpLogInstallerProgram(QStringLiteral("instrpm"), start.program);
    QProcess &child = *process();
    child.setProcessEnvironment(start.environment);
    if (!stpStartChildProcess(child, start.program, arguments, start.directory)) {
        reportMessage(STP::eMessageTypeFatal,
            tr("Could not launch rpm executable (%1).")
                    .arg(stpLaunchedInstallerName(m_installer, m_configuredInstaller))
                + QLatin1Char(' ') + stpLaunchFailure(child, start.program));
        return false;
    }
    const QString kind = QStringLiteral("instrpm");
    const bool ended = stpWaitForChildProcess(child, kind);
    readFromStdout();
    readFromStderr();
    takeErrorLines(true);
    const int exitCode = ended ? stpChildExitCode(child, kind) : -1;
    if (exitCode == 0 || (exitCode > 0 && everythingInstalledAlready(arguments)))
        return true;
    QString reason = stpChildFailure(child, ended);
    if (!m_errorLines.isEmpty())
        reason += QStringLiteral(": ") + errorSummary(m_errorLines);
    setFailureReason(reason);
    return false;
}

// rpm installs nothing when one of its packages fails, and then exits with
// a count that depends on the mode (-i counts each package, -U twice), so
// the count is not compared: a failed run installed everything only when
// each package it was given was reported there already and no other error
// came.
bool TStpInstRpmHandler::everythingInstalledAlready(const QStringList &arguments) const
{
    const auto named = std::count_if(arguments.cbegin(), arguments.cend(), [](const QString &word) {
        return word.endsWith(QLatin1String(".rpm"), Qt::CaseInsensitive);
    });
    return !m_errorSeen && m_alreadyInstalled > 0 && m_alreadyInstalled >= named;
}

bool TStpInstRpmHandler::remove()
{
    return false;
}

void TStpInstRpmHandler::abort()
{ }

QProcess *TStpInstRpmHandler::process()
{
    if (m_process)
        return m_process;
    m_process = new QProcess(this);
    connect(
        m_process, &QProcess::readyReadStandardOutput, this, &TStpInstRpmHandler::readFromStdout);
    connect(
        m_process, &QProcess::readyReadStandardError, this, &TStpInstRpmHandler::readFromStderr);
    return m_process;
}

void TStpInstRpmHandler::readFromStdout()
{
    if (!m_process)
        return;
    if (m_progress.feed(m_process->readAllStandardOutput()))
        emit progressUpdate(m_progress.done(), m_progress.total());
}

void TStpInstRpmHandler::readFromStderr()
{
    if (!m_process)
        return;
    m_pendingError += m_process->readAllStandardError();
    takeErrorLines(false);
}

// Lines are judged, logged and shown whole, so a message cut by a read is
// still recognised.
void TStpInstRpmHandler::takeErrorLines(bool all)
{
    for (qsizetype end = m_pendingError.indexOf('\n'); end >= 0;
         end = m_pendingError.indexOf('\n')) {
        handleErrorLine(m_pendingError.left(end));
        m_pendingError.remove(0, end + 1);
    }
    if (all && !m_pendingError.isEmpty()) {
        handleErrorLine(m_pendingError);
        m_pendingError.clear();
    }
}

void TStpInstRpmHandler::handleErrorLine(const QByteArray &bytes)
{
    QString line = ulkDecodeUtf8Piece(bytes);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    ulkLog(QStringLiteral("Install Error: %1").arg(line));
    if (!line.trimmed().isEmpty())
        m_errorLines.append(line.trimmed());
    if (line.indexOf(QLatin1String("already installed")) > 0)
        ++m_alreadyInstalled;
    else if (isErrorLine(line))
        m_errorSeen = true;
    if (uiStyle() == UiFull && !line.trimmed().isEmpty())
        reportMessage(STP::eMessageTypeWarning, line);
}

TStpHandler *stpNewRpmHandler(TStpManager *manager, TUlkXmlNode *element)
{
    return new TStpInstRpmHandler(element, manager);
}

void stpRegisterRpmHandler()
{
    stpRegisterHandlerFactory(QStringLiteral("instrpm"), stpNewRpmHandler);
}
