#include "Wait.h"

#include "ExcludeUserInpuEventsFilter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

bool CAtomicIntWaitPredicate::done() const
{
    return m_value.loadAcquire() == m_expected;
}

void waitBlocking(const ICustomWaitPredicate &condition)
{
    while (!condition.done())
        QThread::yieldCurrentThread();
}

void waitNonBlocking(const ICustomWaitPredicate &condition, bool bExcludeUserInput)
{
    if (condition.done())
        return;
    CScopedInputExclusion exclusion(bExcludeUserInput ? QCoreApplication::instance() : nullptr);
    // Events are processed even with no active window: a headless run often has
    // none, and the condition may well depend on this thread's events.
    while (!condition.done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (condition.done())
            break;
        QThread::yieldCurrentThread();
    }
}

void waitBlockingAtomicIntValue(const QAtomicInt &value, int expected)
{
    waitBlocking(CAtomicIntWaitPredicate(value, expected));
}

void waitNonBlockingAtomicIntValue(const QAtomicInt &value, int expected, bool bExcludeUserInput)
{
    waitNonBlocking(CAtomicIntWaitPredicate(value, expected), bExcludeUserInput);
}
