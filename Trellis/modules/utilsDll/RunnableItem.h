#pragma once

// The stoppable layer of a thread-pool work item: a final stop request, a
// count of runs in progress and a destruction that waits for them.
//
// Lifetime: the item is never auto-deleted by the pool; its owner deletes it.
// Before deleting, the owner must make sure no pool will still start it
// (QThreadPool::tryTake() or waitForDone()). The most-derived destructor must
// call stopAndWaitForRuns() first, while the members the work uses still
// exist; the base destructor only checks that it happened.

#include "ICustomWaitPredicate.h"
#include "Log.h"
#include "Wait.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QCoreApplication>
#include <QtCore/QRunnable>
#include <QtCore/QThread>

#include <atomic>

template <class Base>
class CRunnableItem : public Base
{
public:
    // Done when a run has started (bWaitForStart) or when no run is in progress.
    class StartFinishPredicate : public ICustomWaitPredicate
    {
    public:
        StartFinishPredicate(bool bWaitForStart, const CRunnableItem &item)
            : m_waitForStart(bWaitForStart), m_runningCount(&item.m_runningCount)
        {
        }
        bool done() const override
        {
            const int count = m_runningCount->loadAcquire();
            return m_waitForStart ? count > 0 : count == 0;
        }

    private:
        bool m_waitForStart;
        const QAtomicInt *m_runningCount;
    };

    CRunnableItem() { Base::setAutoDelete(false); }

    ~CRunnableItem() override
    {
        ASSERT_X(m_waitedForRuns, QStringLiteral("a runnable item's most-derived destructor must call "
                                                 "stopAndWaitForRuns()"));
        // Last resort only: the parts of derived classes are already gone here.
        stopAndWaitForRuns();
    }

    // Whether the work should stop now: after a stop request, when the current
    // thread was asked to interrupt, or while the application closes down.
    virtual bool stopRequired() const
    {
        if (m_stopRequested.load(std::memory_order_acquire))
            return true;
        return QThread::currentThread()->isInterruptionRequested() || QCoreApplication::closingDown();
    }

protected:
    void requestStop() { m_stopRequested.store(true, std::memory_order_release); }

    // Withdraws a stop request, for an item that is used again after a stop
    // (the files scanner). Never after stopAndWaitForRuns(): that stop is final.
    void clearStopRequest()
    {
        if (!m_waitedForRuns.load(std::memory_order_acquire))
            m_stopRequested.store(false, std::memory_order_release);
    }

    // Counts one run in progress for as long as it lives.
    class RunGuard
    {
    public:
        explicit RunGuard(CRunnableItem &item) : m_count(item.m_runningCount) { m_count.ref(); }
        ~RunGuard() { m_count.deref(); }
        RunGuard(const RunGuard &) = delete;
        RunGuard &operator=(const RunGuard &) = delete;

    private:
        QAtomicInt &m_count;
    };

    // Asks any run to stop and blocks until none is in progress. Call it first
    // in the most-derived destructor. Never from inside the item's own work
    // (or a direct connection of its signals): that run would wait for itself.
    void stopAndWaitForRuns()
    {
        requestStop();
        waitBlocking(StartFinishPredicate(false, *this));
        m_waitedForRuns.store(true, std::memory_order_release);
    }

private:
    QAtomicInt m_runningCount;
    // Atomics rather than a Qt lock: ThreadSanitizer sees their ordering, and
    // the worker polls the flag often.
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_waitedForRuns{false};
};
