#include "stpdescendants.h"

#include "stpchildprocess.h"
#include "ulkdescriptorhelpers.h"
#include "ulkfiledescriptor.h"
#include "ulklog.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace {

// A descendant that uses the directory, held by a descriptor of its own
// so that no process that takes its number later is signalled.
struct SHolder
{
    SStpProcess process;
    TUlkFileDescriptor handle;
};

// A new process that forked from one being ended may escape a round.
constexpr int EndingRounds = 3;

// Debian 12's C library declares these without C linkage for C++.
int openProcess(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

void sendSignal(int process, int signal)
{
    ::syscall(SYS_pidfd_send_signal, process, signal, nullptr, 0);
}

QByteArray fileText(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parent of each process, as /proc tells it.
QMultiHash<pid_t, pid_t> childrenByParent()
{
    QMultiHash<pid_t, pid_t> children;
    const TUlkFileDescriptor proc(::open("/proc", ulkDirectoryOpenFlags));
    const std::optional<QByteArrayList> names = ulkListDirectory(proc.get());
    for (const QByteArray &name : names.value_or(QByteArrayList())) {
        bool number = false;
        const pid_t pid = name.toInt(&number);
        // The name may hold blanks and brackets: the fields follow its last ")".
        const QByteArray status = fileText("/proc/" + name + "/stat");
        const qsizetype end = status.lastIndexOf(')');
        const QList<QByteArray> fields = status.mid(end + 1).simplified().split(' ');
        if (number && end >= 0 && fields.size() > 1)
            children.insert(pid_t(fields.at(1).toInt()), pid);
    }
    return children;
}

std::vector<pid_t> descendants()
{
    const QMultiHash<pid_t, pid_t> children = childrenByParent();
    std::vector<pid_t> found { ::getpid() };
    for (size_t i = 0; i < found.size(); ++i) {
        const QList<pid_t> below = children.values(found[i]);
        found.insert(found.end(), below.cbegin(), below.cend());
    }
    found.erase(found.begin());
    return found;
}

bool isBelow(const QByteArray &path, const QByteArray &directory)
{
    return path == directory || path.startsWith(directory + '/');
}

// A link of each open descriptor, or of each mapped range of a file.
bool holdsBelow(const QByteArray &links, const QByteArray &directory)
{
    const TUlkFileDescriptor listed(::open(links, ulkDirectoryOpenFlags));
    const std::optional<QByteArrayList> names = ulkListDirectory(listed.get());
    for (const QByteArray &name : names.value_or(QByteArrayList())) {
        if (isBelow(ulkLinkText(AT_FDCWD, links + '/' + name), directory))
            return true;
    }
    return false;
}

bool uses(pid_t pid, const QByteArray &directory)
{
    const QByteArray process = "/proc/" + QByteArray::number(pid);
    for (const char *link : { "/cwd", "/exe", "/root" }) {
        if (isBelow(ulkLinkText(AT_FDCWD, process + link), directory))
            return true;
    }
    return holdsBelow(process + "/fd", directory) || holdsBelow(process + "/map_files", directory);
}

// A signal that comes meanwhile, a quit signal among them, neither ends the
// wait nor shortens it: it goes on for the time left.
bool endsBefore(const TUlkFileDescriptor &handle, const QDeadlineTimer &deadline)
{
    pollfd watched { handle.get(), POLLIN, 0 };
    for (;;) {
        const int ready = ::poll(&watched, 1, int(deadline.remainingTime()));
        if (ready >= 0 || errno != EINTR)
            return ready == 1;
    }
}

bool hasEnded(const TUlkFileDescriptor &handle)
{
    return endsBefore(handle, QDeadlineTimer(0));
}

// One that came to us is ours to reap; the others their own parents reap.
void reap(const TUlkFileDescriptor &handle)
{
    siginfo_t ended {};
    ::waitid(P_PIDFD, id_t(handle.get()), &ended, WEXITED | WNOHANG);
}

// The descendants that still run and are chosen. Each is held before it
// is looked at, so that what it was chosen for is what the descriptor
// names; one that ended meanwhile is none.
std::vector<SHolder> runningDescendants(const std::function<bool(pid_t)> &chosen)
{
    std::vector<SHolder> holders;
    for (const pid_t pid : descendants()) {
        SHolder holder { { pid, QString() }, TUlkFileDescriptor(openProcess(pid)) };
        if (!holder.handle.isValid() || !chosen(pid) || hasEnded(holder.handle))
            continue;
        holder.process.name
            = QString::fromUtf8(fileText("/proc/" + QByteArray::number(pid) + "/comm").trimmed());
        holders.push_back(std::move(holder));
    }
    return holders;
}

std::vector<SHolder> holdersOf(const QByteArray &directory)
{
    return runningDescendants([&directory](pid_t pid) { return uses(pid, directory); });
}

QString named(const std::vector<SHolder> &holders)
{
    std::vector<SStpProcess> processes;
    for (const SHolder &holder : holders)
        processes.push_back(holder.process);
    return stpProcessNames(processes);
}

bool allEnd(const std::vector<SHolder> &holders, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    for (const SHolder &holder : holders) {
        if (!endsBefore(holder.handle, deadline))
            return false;
        reap(holder.handle);
    }
    return true;
}

void signalAll(const std::vector<SHolder> &holders, int signal)
{
    for (const SHolder &holder : holders)
        sendSignal(holder.handle.get(), signal);
}

bool endAll(const std::vector<SHolder> &holders)
{
    signalAll(holders, SIGTERM);
    if (allEnd(holders, StpTerminateGraceMilliseconds))
        return true;
    signalAll(holders, SIGKILL);
    return allEnd(holders, StpKillWaitMilliseconds);
}

} // namespace

void stpEndDescendantsUsing(const QString &directory, const TStpEndingNotice &notice)
{
    const QByteArray path = QFile::encodeName(directory);
    for (int round = 0; round < EndingRounds; ++round) {
        const std::vector<SHolder> holders = holdersOf(path);
        if (holders.empty())
            return;
        const QString names = named(holders);
        ulkLog(
            QStringLiteral("Processes left running from %1 are ended: %2").arg(directory, names));
        if (notice)
            notice(names);
        if (!endAll(holders))
            break;
    }
    const std::vector<SHolder> left = holdersOf(path);
    if (!left.empty())
        ulkLogInstance()->error(
            QStringLiteral("Processes left running from %1 could not be ended: %2")
                .arg(directory, named(left)));
}

std::vector<SStpProcess> stpRunningDescendants()
{
    std::vector<SStpProcess> processes;
    for (SHolder &holder : runningDescendants([](pid_t) { return true; }))
        processes.push_back(std::move(holder.process));
    return processes;
}

QString stpProcessNames(const std::vector<SStpProcess> &processes)
{
    QStringList names;
    for (const SStpProcess &process : processes)
        names.append(QStringLiteral("%1 (%2)").arg(QString::number(process.pid), process.name));
    return names.join(QStringLiteral(", "));
}

void stpReapEndedDescendants()
{
    for (const pid_t pid : descendants()) {
        const TUlkFileDescriptor handle(openProcess(pid));
        if (handle.isValid() && hasEnded(handle))
            reap(handle);
    }
}
