#include "stpquitsignals.h"

#include "ulkdescriptorhelpers.h"
#include "ulklog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = { -1, -1 };

const int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };

extern "C" void writeSignal(int number)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe already holds requests to end: this one is not needed.
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : quitSignals)
        sigaction(number, &action, nullptr);
}

} // namespace

// Close-on-exec: the installers started meanwhile must not hold the pipe.
TStpQuitSignals::TStpQuitSignals(QObject *parent)
    : QObject(parent)
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        ulkLogInstance()->error(
            QStringLiteral("No pipe for the quit signals: %1").arg(ulkSystemError(errno)));
        return;
    }
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TStpQuitSignals::readSignals);
    setHandler(writeSignal);
}

// Ignored first: no handler is to write to the pipe once it is closed.
TStpQuitSignals::~TStpQuitSignals()
{
    stpIgnoreQuitSignals();
    if (!m_notifier)
        return;
    for (int &end : signalPipe) {
        close(end);
        end = -1;
    }
}

void TStpQuitSignals::readSignals()
{
    unsigned char number = 0;
    while (read(signalPipe[0], &number, 1) == 1) {
        ulkLog(QStringLiteral("Received signal %1: ending the wizard").arg(number));
        emit received(number);
    }
}

void stpIgnoreQuitSignals()
{
    setHandler(SIG_IGN);
}
