#include "OperationCompletionWaiter.h"

#include "Log.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

namespace ORVANE_NAMESPACE {

namespace {
constexpr int kTimedOutCode = 1;
}

COperationCompletionWaiter::COperationCompletionWaiter(QObject *sender, const char *signal, QObject *parent)
    : COperationCompletionWaiter(parent)
{
    connectCompletion(sender, signal, SLOT(onOperationCompleted()));
}

COperationCompletionWaiter::COperationCompletionWaiter(QObject *parent)
    : QObject(parent), m_loop(new QEventLoop)
{
}

COperationCompletionWaiter::~COperationCompletionWaiter() = default;

void COperationCompletionWaiter::connectCompletion(const QObject *sender, const char *signal,
                                                   const char *slot)
{
    ASSERT(sender);
    ASSERT(signal);
    connect(sender, signal, this, slot, Qt::AutoConnection);
}

bool COperationCompletionWaiter::startWaiting(int nTimeoutMs)
{
    m_timedOut = false;
    if (m_completed)
        return true;
    QTimer timeout;
    if (nTimeoutMs > 0) {
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, m_loop.get(), [this] { m_loop->exit(kTimedOutCode); });
        timeout.start(nTimeoutMs);
    }
    m_loop->exec(QEventLoop::AllEvents);
    m_timedOut = !m_completed;
    return m_completed;
}

void COperationCompletionWaiter::onOperationCompleted()
{
    m_completed = true;
    if (m_loop->isRunning())
        m_loop->exit(0);
}

COperationCompletionWaiterWithResult::COperationCompletionWaiterWithResult(const QObject *sender,
                                                                           const char *signal,
                                                                           QObject *parent)
    : COperationCompletionWaiter(parent)
{
    connectCompletion(sender, signal, SLOT(onOperationCompleted(bool)));
}

bool COperationCompletionWaiterWithResult::isOperationSuccess() const
{
    ASSERT(isCompleted() || isTimedOut());
    return m_success;
}

void COperationCompletionWaiterWithResult::onOperationCompleted(bool success)
{
    m_success = success;
    COperationCompletionWaiter::onOperationCompleted();
}

} // namespace ORVANE_NAMESPACE
