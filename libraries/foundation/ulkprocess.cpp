/*
 * Runs a child program whose argument list is rebuilt from a template on every start. Each {name}
 * reference is expanded from a variable map, and the result is split like a command line. start
 * and both launch forms share one run step, which sets the environment, waits for the child to
 * start and writes any input. An own state number is kept beside QProcess's. state() moves it
 * forward, and stateChanged announces changes after a run or on each tick of the optional polling
 * timer.
 */
#include "ulkprocess.h"

#include "ulktexthelpers.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

namespace {

// The numbers 0 to 3 of these names are what state() returns.
enum State { Idle, Started, Running, Finished };

} // namespace

TUlkProcess::TUlkProcess(const QString &program, QObject *parent, const QString &name)
    : QProcess(parent)
{
    setObjectName(name);
    setProgram(program);
}

TUlkProcess::~TUlkProcess() = default;

QString TUlkProcess::argumentTemplate() const
{
    return m_argumentTemplate;
}

void TUlkProcess::setArgumentTemplate(const QString &argumentTemplate)
{
    m_argumentTemplate = argumentTemplate;
}

bool TUlkProcess::start(const QStringList *environment)
{
    return run(environment, nullptr);
}

bool TUlkProcess::launch(const QString &buffer, const QStringList *environment)
{
    // The text is sent to the child in the local 8-bit encoding.
    const QByteArray input = buffer.toLocal8Bit();
    return run(environment, &input);
}

bool TUlkProcess::launch(const QByteArray &buffer, const QStringList *environment)
{
    return run(environment, &buffer);
}

bool TUlkProcess::run(const QStringList *environment, const QByteArray *input)
{
    const int before = m_state;
    // Arguments are expanded before the start, so changes to the variables since the last run take
    // effect.
    substituteArguments();
    if (environment)
        setEnvironment(*environment);
    else
        setProcessEnvironment(QProcessEnvironment(QProcessEnvironment::InheritFromParent));
    QProcess::start();
    // waitForStarted blocks until the child starts or the wait times out; a failed start sets Idle
    // even after an earlier success.
    m_state = waitForStarted() ? Started : Idle;
    if (m_state == Started && input) {
        // Input is written only to a started child, and the channel is then closed so that a child
        // reading to the end of its input sees that end.
        write(*input);
        closeWriteChannel();
    }
    // A repeated successful start from state 1 stays at 1 and emits nothing.
    if (m_state != before)
        emit stateChanged();
    return m_state == Started;
}

int TUlkProcess::state()
{
    // Finished is reached only from Running, so a call must come while the child runs; an Idle or
    // Started state is left as it is once the child has stopped.
    if (QProcess::state() == QProcess::Running)
        m_state = Running;
    else if (m_state == Running)
        m_state = Finished;
    return m_state;
}

void TUlkProcess::checkState()
{
    const int before = m_state;
    // state() updates m_state as it answers, so the old value has to be taken first.
    if (state() != before)
        emit stateChanged();
}

void TUlkProcess::startPolling(int milliseconds, bool singleShot)
{
    if (m_pollingTimer)
        m_pollingTimer->stop();
    else
        m_pollingTimer = std::make_unique<QTimer>();
    // UniqueConnection keeps a restart from connecting the slot a second time to the kept timer.
    connect(m_pollingTimer.get(), &QTimer::timeout, this, &TUlkProcess::checkState,
        Qt::UniqueConnection);
    m_pollingTimer->setSingleShot(singleShot);
    m_pollingTimer->start(milliseconds);
}

void TUlkProcess::stopPolling()
{
    // Deleting the timer stops it and drops its connection.
    m_pollingTimer.reset();
}

void TUlkProcess::setVariable(const QString &name, const QString &value)
{
    m_variables.insert(name, value);
}

void TUlkProcess::removeVariable(const QString &name)
{
    m_variables.remove(name);
}

QString TUlkProcess::variable(const QString &name) const
{
    return m_variables.value(name);
}

void TUlkProcess::updateVariables()
{ }

void TUlkProcess::substituteArguments()
{
    updateVariables();
    QStringList expanding;
    // Each expansion begins with an empty expanding list, and a variable that is not set expands
    // to nothing.
    setArguments(ulkSplitCommandLine(substitute(m_argumentTemplate, expanding)));
}

// A value may refer to further variables. A reference back to a variable
// whose value is being expanded is left as written, so that values that
// refer to each other still end.
QString TUlkProcess::substitute(const QString &text, QStringList &expanding) const
{
    static const QRegularExpression reference(QStringLiteral("\\{([-_a-zA-Z]+)\\}"));
    QString result;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : reference.globalMatch(text)) {
        const QString name = match.captured(1);
        result += text.mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        // With a = "{b}" and b = "x{a}", "{a}" expands to "x{a}": inside b, a is still on the
        // expanding list and is copied as written.
        if (expanding.contains(name)) {
            result += match.captured();
            continue;
        }
        expanding.append(name);
        result += substitute(variable(name), expanding);
        // The name leaves the list once its value is expanded, so "{f} {f}" expands f both times.
        expanding.removeLast();
    }
    return result + text.mid(from);
}
