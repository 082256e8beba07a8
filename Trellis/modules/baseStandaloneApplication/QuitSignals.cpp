/*
 * Carries signals from an asynchronous handler to Qt signals through a pipe. The handler writes
 * one fixed-size record per signal, the socket notifier wakes readPipe in the event loop, and
 * readPipe emits the matching Qt signal. The pipe is shared by the whole process, because a signal
 * handler has no object to work on.
 */
#include "QuitSignals.h"

#include <Log.h>
#include <QuitRequest.h>

#include <QtCore/QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

using namespace ORVANE_NAMESPACE;

namespace {

const int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGCONT};
int s_pipe[2] = {-1, -1};

// One signal as the handler saw it; written whole (far below PIPE_BUF).
struct SignalRecord
{
    int signalNumber;
    pid_t sender;
    bool withdrawal;
};

bool isUserSignal(const siginfo_t *info)
{
    // si_pid names a sender only for kill and sigqueue, hence 0 for the other origins.
    return info && (info->si_code == SI_USER || info->si_code == SI_QUEUE);
}

void onSignal(int signalNumber, siginfo_t *info, void *)
{
    const bool withdrawal = signalNumber == SIGCONT;
    // An ordinary SIGCONT, such as a shell's after a stop, must not count as a withdrawal.
    if (withdrawal
        && (!info || info->si_code != SI_QUEUE || info->si_value.sival_int != QuitRequest::kWithdrawValue))
        return;
    // The handler can interrupt code that is about to read errno, and write may change it.
    const int savedErrno = errno;
    const SignalRecord record{signalNumber, isUserSignal(info) ? info->si_pid : 0, withdrawal};
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &record, sizeof record);
    errno = savedErrno;
}

void closePipe()
{
    for (int &fd : s_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

CQuitSignals::CQuitSignals(QObject *parent) : QObject(parent)
{
    if (s_pipe[0] >= 0) {
        ASSERT_X(false, QStringLiteral("the quit signals are taken already"));
        return;
    }
    // The pipe must exist before any handler is installed. Non-blocking ends keep a full pipe from
    // stalling the handler and let readPipe stop once it is empty.
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        logError(QStringLiteral("No pipe for the quit signals: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        return;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CQuitSignals::readPipe);
    struct sigaction action = {};
    action.sa_sigaction = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    m_installed = true;
    // sigaction stands first in the condition, so the remaining handlers are installed even after
    // one has failed.
    for (size_t i = 0; i < std::size(kHandledSignals); ++i)
        m_installed = ::sigaction(kHandledSignals[i], &action, &m_previous[i]) == 0 && m_installed;
}

CQuitSignals::~CQuitSignals()
{
    // Without a notifier this object took nothing over, and the pipe may belong to another
    // instance.
    if (!m_notifier)
        return;
    // The handlers go back before the pipe closes, so that onSignal does not write to a closed
    // descriptor.
    for (size_t i = 0; i < std::size(kHandledSignals); ++i)
        ::sigaction(kHandledSignals[i], &m_previous[i], nullptr);
    delete m_notifier;
    closePipe();
}

void CQuitSignals::readPipe()
{
    SignalRecord record;
    while (::read(s_pipe[0], &record, sizeof record) == ssize_t(sizeof record)) {
        if (record.withdrawal)
            emit quitWithdrawn(record.sender);
        else
            emit quitRequested(record.signalNumber, record.sender);
    }
}
