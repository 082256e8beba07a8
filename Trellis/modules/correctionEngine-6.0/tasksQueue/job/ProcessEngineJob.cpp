#include "ProcessEngineJob.h"

#include "../BaseProcessEngineTask.h"
#include "DelayedCall.h"
#include "IOrvaneAgentProvider.h"
#include "Log.h"
#include "TasksListPredicate.h"
#include "private/GlobalTasksPool.h"

#include <OrvaneFramework/OrvaneTypes.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QThread>

#include <mutex>
#include <shared_mutex>

namespace {

// Cancelled when any of the three is.
class CUnionCancel : public Orvane::Testable
{
public:
    CUnionCancel(Orvane::Testable *job, Orvane::Testable *task, Orvane::Testable *runner)
        : m_job(job), m_task(task), m_runner(runner)
    {
    }
    bool isCancelled() override
    {
        return m_job->isCancelled() || m_task->isCancelled() || (m_runner && m_runner->isCancelled());
    }

private:
    Orvane::Testable *m_job;
    Orvane::Testable *m_task;
    Orvane::Testable *m_runner;
};

CGlobalTasksPool &pool()
{
    return CGlobalTasksPool::instance();
}

} // namespace

// The job's own cancel flag is the private data itself.
class CProcessEngineJob::pimpl : public COrvaneCancelable
{
public:
    ~pimpl() override
    {
        CTasksList::deleteTasks(pending);
        delete provider;
        qDeleteAll(retiredProviders);
    }

    mutable std::shared_mutex providerLock;
    IOrvaneAgentProvider *provider = nullptr;
    // Replaced providers a running task may still use; deleted once the job is idle.
    QList<IOrvaneAgentProvider *> retiredProviders;

    // Cleared by the receiver's destroyed() on its own thread; held while the
    // worker connects a task to it, so it cannot vanish in between.
    mutable std::mutex receiverLock;
    QObject *receiver = nullptr;

    std::mutex pendingLock;
    CTaskPairList pending;

    bool destroying = false;
    QMetaObject::Connection receiverWatch;

    CTaskPairList takePending()
    {
        std::lock_guard<std::mutex> locker(pendingLock);
        CTaskPairList taken;
        taken.swap(pending);
        return taken;
    }
};

CProcessEngineJob::CProcessEngineJob(QObject *receiver) : d(new pimpl)
{
    d->pending.reserve(100);
    if (receiver) {
        d->receiver = receiver;
        pimpl *data = d.get();
        d->receiverWatch = connect(receiver, &QObject::destroyed, this, [data]() {
            std::lock_guard<std::mutex> locker(data->receiverLock);
            data->receiver = nullptr;
        }, Qt::DirectConnection);
    }
    pool().registerJob(this);
}

CProcessEngineJob::~CProcessEngineJob()
{
    d->destroying = true;
    stop(true);
    pool().unregisterJob(this);
    // Before the private data goes, not with the QObject base after it.
    disconnect(d->receiverWatch);
}

void CProcessEngineJob::setAgentProvider(IOrvaneAgentProvider *provider)
{
    QList<IOrvaneAgentProvider *> unused;
    {
        std::unique_lock<std::shared_mutex> locker(d->providerLock);
        if (d->provider != provider && d->provider)
            d->retiredProviders.append(d->provider);
        d->provider = provider;
        // A task that starts from now on reads the new provider, so once none
        // runs the replaced ones are free (a task that runs now may hold one).
        if (!pool().isJobRunning(this))
            unused.swap(d->retiredProviders);
    }
    qDeleteAll(unused);
}

IOrvaneAgentProvider *CProcessEngineJob::agentProvider() const
{
    std::shared_lock<std::shared_mutex> locker(d->providerLock);
    return d->provider;
}

QObject *CProcessEngineJob::receiver() const
{
    std::lock_guard<std::mutex> locker(d->receiverLock);
    return d->receiver;
}

bool CProcessEngineJob::pushTask(CBaseTask *task, const QVariant &callerData, unsigned mode)
{
    if (!task)
        return false;
    if (mode == PushDeferred) {
        if (!pool().isActive()) {
            delete task;
            return false;
        }
        {
            std::lock_guard<std::mutex> locker(d->pendingLock);
            d->pending.append(qMakePair(task, callerData));
        }
        CDelayedCall::invoke(kDeferredPushDelayMs, this, "pushPendingTasksToPool", true);
        return true;
    }
    if (mode > PushDeferred) {
        ASSERT_X(false, QStringLiteral("unknown push mode %1").arg(mode));
        mode = PushAsync;
    }
    return pool().pushTask(this, task, callerData, mode);
}

void CProcessEngineJob::pushPendingTasksToPool()
{
    CTaskPairList tasks = d->takePending();
    pool().pushTasks(this, tasks);
}

void CProcessEngineJob::removePendingTasks(const ITasksListPredicate *predicate)
{
    if (!predicate)
        return;
    QList<CBaseTask *> removed;
    bool emptied = false;
    {
        std::lock_guard<std::mutex> locker(d->pendingLock);
        for (auto it = d->pending.begin(); it != d->pending.end();) {
            if (predicate->matches(it->first, it->second)) {
                removed.append(it->first);
                it = d->pending.erase(it);
            } else {
                ++it;
            }
        }
        emptied = d->pending.isEmpty();
    }
    CTasksList::deleteTasks(removed);
    pool().removeQueuedTasks(this, predicate);
    if (emptied)
        CDelayedCall::discard(this);
}

bool CProcessEngineJob::removeTasks(const ITasksListPredicate *predicate, bool bWait)
{
    if (!predicate)
        return true;
    removePendingTasks(predicate);
    pool().cancelRunningTask(this, predicate);
    return bWait ? wait(true) : true;
}

void CProcessEngineJob::clearPendingTasks()
{
    CDelayedCall::discard(this);
    CTaskPairList tasks = d->takePending();
    CTasksList::deleteTasks(tasks);
    pool().removeQueuedTasks(this, nullptr);
}

bool CProcessEngineJob::wait(bool bBlockUserInput)
{
    if (pool().isActive()) {
        CTaskPairList tasks = d->takePending();
        pool().pushTasks(this, tasks);
    }
    return pool().waitJob(this, bBlockUserInput);
}

bool CProcessEngineJob::stop(bool bWait)
{
    d->setCancelled(true);
    CDelayedCall::discard(this);
    clearPendingTasks();
    pool().cancelRunningTask(this, nullptr);
    bool finished = true;
    if (d->destroying) {
        // No events while the job goes: they would reach its owner, which is
        // being destroyed, and whatever that owner's end left half gone.
        if (bWait)
            finished = pool().waitJob(this, true, false);
    } else {
        if (bWait)
            finished = wait(true);
        // Results of tasks that finished before the stop reach the receiver now.
        QObject *target = receiver();
        if (target && target->thread() == QThread::currentThread())
            QCoreApplication::sendPostedEvents(target, QEvent::MetaCall);
        d->setCancelled(false);
    }
    clearPendingTasks();
    emit stopped();
    return finished;
}

bool CProcessEngineJob::isTaskRunning() const
{
    return pool().isActive() && pool().isJobRunning(this);
}

bool CProcessEngineJob::hasQueuedTasks() const
{
    {
        std::lock_guard<std::mutex> locker(d->pendingLock);
        if (!d->pending.isEmpty())
            return true;
    }
    return pool().hasQueuedTasks(this);
}

void CProcessEngineJob::setWorkerThreadStartHook(void (*hook)())
{
    CGlobalTaskPoolThread::setStartHook(hook);
}

void CProcessEngineJob::runTask(CBaseTask *task, Orvane::Testable *runnerCancel)
{
    if (!task)
        return;
    CUnionCancel cancel(d.get(), task->cancelable(), runnerCancel);
    try {
        if (cancel.isCancelled())
            return;
        Orvane::Progress progress(&cancel);
        {
            std::lock_guard<std::mutex> locker(d->receiverLock);
            task->connectReceiver(d->receiver);
        }
        if (cancel.isCancelled())
            return;
        task->run(this, &progress);
    } catch (const Orvane::Exception &e) {
        ORVANE_NAMESPACE::logLine('W', QStringLiteral("exception of Orvane framework (%1) occurred: %2 ")
                                           .arg(QString::fromUtf8(e.where()), QString::fromUtf8(e.what())));
    } catch (const std::exception &e) {
        // Out of memory on a hostile file, or a library's own error: that task failed, the
        // worker goes on with the next one.
        ORVANE_NAMESPACE::logError(QStringLiteral("Task pool: task \"%1\" failed: %2")
                                       .arg(task->taskId(), QString::fromUtf8(e.what())));
    } catch (...) {
        ORVANE_NAMESPACE::logError(QStringLiteral("Task pool: task \"%1\" failed: unknown exception").arg(task->taskId()));
    }
}
