#include "QuitSignals.h"

#include <Log.h>

#include <QtCore/QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

using namespace ORVANE_NAMESPACE;

namespace {

const int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};
int s_pipe[2] = {-1, -1};

void onQuitSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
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
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        logError(QStringLiteral("No pipe for the quit signals: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        return;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CQuitSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_installed = true;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i)
        m_installed = ::sigaction(kQuitSignals[i], &action, &m_previous[i]) == 0 && m_installed;
}

CQuitSignals::~CQuitSignals()
{
    if (!m_notifier)
        return;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i)
        ::sigaction(kQuitSignals[i], &m_previous[i], nullptr);
    delete m_notifier;
    closePipe();
}

void CQuitSignals::readPipe()
{
    unsigned char byte = 0;
    while (::read(s_pipe[0], &byte, 1) == 1)
        emit quitRequested(byte);
}
