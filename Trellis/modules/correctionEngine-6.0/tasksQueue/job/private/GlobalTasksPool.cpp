#include "GlobalTasksPool.h"

#include "../../BaseProcessEngineTask.h"
#include "../ProcessEngineJob.h"
#include "../TasksListPredicate.h"
#include "DelayedCall.h"
#include "Log.h"
#include "Wait.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QHash>
#include <QtCore/QSharedPointer>
#include <QtCore/QThreadPool>

#include <atomic>
#include <mutex>

using ORVANE_NAMESPACE::logError;

namespace {

QAtomicInt s_waitTimeoutMs(CGlobalTasksPool::kDefaultWaitTimeoutMs);

// Done when the inner condition holds or the backstop expired.
class CDeadlineWaitPredicate : public ICustomWaitPredicate
{
public:
    CDeadlineWaitPredicate(const ICustomWaitPredicate &inner, int nMsec) : m_inner(inner), m_deadline(nMsec) {}
    bool done() const override { return m_inner.done() || m_deadline.hasExpired(); }

private:
    const ICustomWaitPredicate &m_inner;
    QDeadlineTimer m_deadline;
};

// Waits for the condition up to the backstop; whether it holds. The
// non-blocking form keeps the calling thread's events flowing.
bool waitWithBackstop(const ICustomWaitPredicate &condition, bool bNonBlocking, bool bExcludeUserInput)
{
    CDeadlineWaitPredicate bounded(condition, CGlobalTasksPool::waitTimeout());
    if (bNonBlocking)
        waitNonBlocking(bounded, bExcludeUserInput);
    else
        waitBlocking(bounded);
    return condition.done();
}

bool useNonBlockingWait()
{
    return QCoreApplication::instance() && !QCoreApplication::closingDown();
}

// Set by the task's own destroyed() signal, on whatever thread deletes it:
// the waiting thread never touches the task object itself.
class CTaskWaitPredicate : public ICustomWaitPredicate
{
public:
    explicit CTaskWaitPredicate(CBaseTask *task) : m_gone(QSharedPointer<QAtomicInt>::create(0))
    {
        QSharedPointer<QAtomicInt> gone = m_gone;
        QObject::connect(task, &QObject::destroyed, [gone]() { gone->storeRelease(1); });
    }
    bool done() const override { return m_gone->loadAcquire() != 0; }

private:
    QSharedPointer<QAtomicInt> m_gone;
};

void stopWithTheApplication()
{
    CGlobalTasksPool::instance().shutdown();
}

} // namespace

class CGlobalTasksPool::pimpl : public IProcessingRunnableDataProvider
{
public:
    // Queue, registered jobs, running mark and the active flag. Standard
    // locks rather than Qt's, so that ThreadSanitizer sees them.
    mutable std::recursive_mutex lock;
    QAtomicInt active{1};
    CTasksList queue;
    QHash<const CProcessEngineJob *, quint64> jobs;
    quint64 nextJobSerial = 1;
    CBaseTask *runningTask = nullptr;
    CTaskExtraData runningExtra;

    std::mutex threadLock;
    CGlobalTaskPoolThread *thread = nullptr;
    bool threadStopped = false;
    QAtomicPointer<QThread> workerThread;
    bool appQuitConnected = false;

    bool isRegistered(const CTaskExtraData &extra) const
    {
        return extra.job() && extra.jobSerial() != 0 && jobs.value(extra.job(), 0) == extra.jobSerial();
    }

    TakenTask takeTaskToRun() override
    {
        std::lock_guard<std::recursive_mutex> locker(lock);
        CTasksList::TaskData data = queue.takeFirst();
        TakenTask taken;
        taken.task = data.task;
        taken.job = data.extra.job();
        if (!data.task || !active.loadAcquire() || !isRegistered(data.extra))
            return taken;
        ASSERT_X_RETURN_VALUE(!runningTask, QStringLiteral("another task is still marked running"), taken);
        runningTask = data.task;
        runningExtra = data.extra;
        taken.running = true;
        return taken;
    }

    void endRunningTask(std::unique_ptr<CBaseTask> &task) override
    {
        std::lock_guard<std::recursive_mutex> locker(lock);
        ASSERT_X(runningTask == task.get(), QStringLiteral("ending the mark of a task that is not running"));
        task.reset();
        runningTask = nullptr;
        runningExtra.clear();
    }

    bool isActive() const override { return active.loadAcquire() != 0; }
};


namespace {

// Done when the job has nothing queued and nothing running.
class CJobIdlePredicate : public ICustomWaitPredicate
{
public:
    CJobIdlePredicate(const CGlobalTasksPool &pool, const CProcessEngineJob *job) : m_pool(pool), m_job(job) {}
    bool done() const override { return m_pool.isJobIdle(m_job); }

private:
    const CGlobalTasksPool &m_pool;
    const CProcessEngineJob *m_job;
};

class CJobNotRunningPredicate : public ICustomWaitPredicate
{
public:
    CJobNotRunningPredicate(const CGlobalTasksPool &pool, const CProcessEngineJob *job) : m_pool(pool), m_job(job) {}
    bool done() const override { return !m_pool.isJobRunning(m_job); }

private:
    const CGlobalTasksPool &m_pool;
    const CProcessEngineJob *m_job;
};

} // namespace

CGlobalTasksPool::CGlobalTasksPool() : d(new pimpl)
{
    qRegisterMetaType<CTaskExtraData>("CTaskExtraData");
    connectAppQuit();
}

CGlobalTasksPool::~CGlobalTasksPool()
{
    shutdown();
}

void CGlobalTasksPool::setWaitTimeout(int nMsec)
{
    s_waitTimeoutMs.storeRelease(nMsec);
}

int CGlobalTasksPool::waitTimeout()
{
    return s_waitTimeoutMs.loadAcquire();
}

void CGlobalTasksPool::connectAppQuit()
{
    // Direct: the pool may have been created on a thread without an event loop.
    QCoreApplication *app = QCoreApplication::instance();
    if (d->appQuitConnected || !app)
        return;
    connect(app, &QCoreApplication::aboutToQuit, this, &CGlobalTasksPool::onAppQuit, Qt::DirectConnection);
    // A program that never runs the event loop gets no aboutToQuit (a test, a scripted run): the
    // pool stops as the application object goes all the same. Left to the exit, the worker would
    // still run while the libraries' own objects are destroyed around it.
    qAddPostRoutine(&stopWithTheApplication);
    d->appQuitConnected = true;
}

void CGlobalTasksPool::onAppQuit()
{
    shutdown();
}

void CGlobalTasksPool::registerJob(CProcessEngineJob *job)
{
    ASSERT_X_RETURN(job, QStringLiteral("null job"));
    std::lock_guard<std::recursive_mutex> locker(d->lock);
    d->jobs.insert(job, d->nextJobSerial++);
}

void CGlobalTasksPool::unregisterJob(CProcessEngineJob *job)
{
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> locker(d->lock);
            if (!d->runningExtra.belongsTo(job)) {
                ASSERT_X(d->jobs.remove(job) == 1, QStringLiteral("job was not registered"));
                return;
            }
            if (isWorkerThread()) {
                // The job's running task is further up this very stack.
                ASSERT_X(false, QStringLiteral("job destroyed by its own running task"));
                d->jobs.remove(job);
                return;
            }
        }
        // Never give up here: freeing the job under its running task would be
        // a use after free. The backstop only makes the hang visible. No events
        // meanwhile: they would reach the job's owner, which is being destroyed.
        CJobNotRunningPredicate notRunning(*this, job);
        if (!waitWithBackstop(notRunning, false, true))
            logError(QStringLiteral("Task pool: a destroyed job's task still runs after %1 ms; waiting for it")
                         .arg(waitTimeout()));
    }
}

bool CGlobalTasksPool::pushTask(CProcessEngineJob *job, CBaseTask *task, const QVariant &callerData,
                                unsigned waitMode)
{
    if (!task)
        return false;
    if (waitMode > WaitNonBlocking) {
        ASSERT_X(false, QStringLiteral("unknown wait mode %1").arg(waitMode));
        waitMode = WaitNonBlocking;
    }
    const bool refuseWait = waitMode != NoWait && isWorkerThread();
    ASSERT_X(!refuseWait, QStringLiteral("waiting push on the worker thread refused: it would deadlock"));
    std::unique_ptr<CTaskWaitPredicate> gone;
    if (waitMode != NoWait && !refuseWait)
        gone.reset(new CTaskWaitPredicate(task));

    bool queued = false;
    CBaseTask *replaced = nullptr;
    {
        std::lock_guard<std::recursive_mutex> locker(d->lock);
        const quint64 serial = d->jobs.value(job, 0);
        if (d->isActive() && serial != 0) {
            replaced = d->queue.push(task, CTaskExtraData(job, serial, callerData));
            queued = true;
        }
    }
    if (!queued) {
        delete task;
        return false;
    }
    delete replaced;
    wakeWorker();

    if (refuseWait)
        return false;
    if (!gone)
        return true;
    if (waitWithBackstop(*gone, waitMode == WaitNonBlocking, true))
        return true;

    bool withdrawn = false;
    {
        std::lock_guard<std::recursive_mutex> locker(d->lock);
        // The task is removed from the queue before it is ever deleted, so a
        // task that is not gone yet and still queued is really this one.
        if (gone->done())
            return true;
        withdrawn = d->queue.take(task);
    }
    if (withdrawn)
        delete task;
    logError(QStringLiteral("Task pool: waiting push of \"%1\" timed out after %2 ms (%3)")
                 .arg(withdrawn ? QStringLiteral("a queued task") : QStringLiteral("a running task"))
                 .arg(waitTimeout())
                 .arg(withdrawn ? QStringLiteral("withdrawn") : QStringLiteral("still running")));
    return false;
}

bool CGlobalTasksPool::pushTasks(CProcessEngineJob *job, CTaskPairList &tasks)
{
    if (tasks.isEmpty())
        return true;
    QList<CBaseTask *> replaced;
    bool queued = false;
    {
        std::lock_guard<std::recursive_mutex> locker(d->lock);
        const quint64 serial = d->jobs.value(job, 0);
        if (d->isActive() && serial != 0) {
            for (const auto &pair : qAsConst(tasks)) {
                if (CBaseTask *old = d->queue.push(pair.first, CTaskExtraData(job, serial, pair.second)))
                    replaced.append(old);
            }
            tasks.clear();
            queued = true;
        }
    }
    if (!queued) {
        CTasksList::deleteTasks(tasks);
        return false;
    }
    CTasksList::deleteTasks(replaced);
    wakeWorker();
    return true;
}

void CGlobalTasksPool::removeQueuedTasks(CProcessEngineJob *job, const ITasksListPredicate *predicate)
{
    if (!job)
        return;
    QList<CBaseTask *> removed;
    {
        std::lock_guard<std::recursive_mutex> locker(d->lock);
        removed = d->queue.takeJobTasks(job, predicate);
    }
    CTasksList::deleteTasks(removed);
}

void CGlobalTasksPool::cancelRunningTask(CProcessEngineJob *job, const ITasksListPredicate *predicate)
{
    if (!job)
        return;
    // The runner unmarks under this lock before it deletes the task, so the
    // task is alive while we hold it.
    std::lock_guard<std::recursive_mutex> locker(d->lock);
    if (d->runningTask && d->runningExtra.belongsTo(job)
        && (!predicate || predicate->matches(d->runningTask, d->runningExtra.callerData())))
        d->runningTask->cancel();
}

bool CGlobalTasksPool::waitJob(CProcessEngineJob *job, bool bExcludeUserInput, bool bProcessEvents)
{
    if (!job)
        return true;
    CJobIdlePredicate idle(*this, job);
    if (idle.done())
        return true;
    if (isWorkerThread()) {
        ASSERT_X(false, QStringLiteral("job wait on the worker thread refused: it would deadlock"));
        return false;
    }
    if (waitWithBackstop(idle, bProcessEvents && isActive() && useNonBlockingWait(), bExcludeUserInput))
        return true;
    logError(QStringLiteral("Task pool: job wait timed out after %1 ms").arg(waitTimeout()));
    return false;
}

bool CGlobalTasksPool::isJobRunning(const CProcessEngineJob *job) const
{
    std::lock_guard<std::recursive_mutex> locker(d->lock);
    return d->runningTask && d->runningExtra.belongsTo(job);
}

bool CGlobalTasksPool::isJobIdle(const CProcessEngineJob *job) const
{
    // One look under one lock: a task is either queued or marked running.
    std::lock_guard<std::recursive_mutex> locker(d->lock);
    return !d->queue.containsJobTasks(job) && !(d->runningTask && d->runningExtra.belongsTo(job));
}

bool CGlobalTasksPool::hasQueuedTasks(const CProcessEngineJob *job) const
{
    std::lock_guard<std::recursive_mutex> locker(d->lock);
    return d->queue.containsJobTasks(job);
}

bool CGlobalTasksPool::isActive() const
{
    return d->isActive();
}

bool CGlobalTasksPool::isWorkerThread() const
{
    QThread *worker = d->workerThread.loadAcquire();
    return worker && worker == QThread::currentThread();
}

void CGlobalTasksPool::wakeWorker()
{
    std::lock_guard<std::mutex> locker(d->threadLock);
    // Checked under the thread lock: shutdown clears the flag before it takes
    // this lock, so no thread is started or signalled once it took the thread.
    if (!d->isActive() || d->threadStopped)
        return;
    if (d->thread) {
        emit d->thread->needToQueueProcessing();
        return;
    }
    connectAppQuit();
    d->thread = new CGlobalTaskPoolThread(d.get());
    d->workerThread.storeRelease(d->thread);
    // A new thread drains the queue as it starts.
    d->thread->start(QThread::InheritPriority);
}

void CGlobalTasksPool::shutdown()
{
    {
        std::lock_guard<std::recursive_mutex> locker(d->lock);
        if (!d->active.testAndSetOrdered(1, 0))
            return;
    }
    CGlobalTaskPoolThread *thread = nullptr;
    {
        std::lock_guard<std::mutex> locker(d->threadLock);
        thread = d->thread;
        d->thread = nullptr;
        d->threadStopped = true;
    }
    if (thread) {
        thread->requestInterruption();
        thread->quit();
        if (isWorkerThread()) {
            ASSERT_X(false, QStringLiteral("task pool shut down from its own worker thread"));
        } else if (thread->wait(static_cast<unsigned long>(waitTimeout())) && thread->hasRunEnded()) {
            delete thread;
        } else {
            // Deleting a running QThread aborts the process; leave it to the exit.
            logError(QStringLiteral("Task pool: worker thread did not stop within %1 ms").arg(waitTimeout()));
        }
    }
    QList<CBaseTask *> leftovers;
    {
        std::lock_guard<std::recursive_mutex> locker(d->lock);
        leftovers = d->queue.takeAll();
    }
    CTasksList::deleteTasks(leftovers);
}

CGlobalTaskPoolThread::CGlobalTaskPoolThread(IProcessingRunnableDataProvider *provider) : m_provider(provider) {}

CGlobalTaskPoolThread::~CGlobalTaskPoolThread() = default;

namespace {
std::atomic<void (*)()> s_threadStartHook{nullptr};
}

void CGlobalTaskPoolThread::setStartHook(void (*hook)())
{
    s_threadStartHook.store(hook);
}

void CGlobalTaskPoolThread::run()
{
    if (void (*hook)() = s_threadStartHook.load())
        hook();
    {
        CProcessingRunnable runner(m_provider);
        connect(this, &CGlobalTaskPoolThread::needToQueueProcessing, &runner, &CProcessingRunnable::processQueue);
        runner.processQueue();
        exec();
    }
    m_runEnded.store(true, std::memory_order_release);
}

CProcessingRunnable::CProcessingRunnable(IProcessingRunnableDataProvider *provider) : m_provider(provider) {}

CProcessingRunnable::~CProcessingRunnable()
{
    CDelayedCall::discard(this);
}

void CProcessingRunnable::processQueue()
{
    QThread *self = QThread::currentThread();
    if (!m_provider->isActive() || self->isInterruptionRequested())
        return;
    if (m_busy) {
        // Re-entered from a running task (a push on the worker thread): the
        // drain below picks the new task up; come back in case it did not.
        CDelayedCall::invoke(100, this, "processQueue", true);
        return;
    }
    CRunnableDataProviderCancelFlag runnerCancel(m_provider, self);
    struct ReservedThread
    {
        // Null once the process's own pool is destroyed at the exit.
        QThreadPool *pool = QThreadPool::globalInstance();
        ReservedThread()
        {
            if (pool)
                pool->reserveThread();
        }
        ~ReservedThread()
        {
            if (pool)
                pool->releaseThread();
        }
    } reserved;

    while (m_provider->isActive() && !self->isInterruptionRequested()) {
        IProcessingRunnableDataProvider::TakenTask taken = m_provider->takeTaskToRun();
        if (!taken.task)
            break;
        std::unique_ptr<CBaseTask> owned(taken.task);
        if (!taken.running)
            continue;
        // The task is deleted while still marked running, whether it ran to
        // the end or threw: its destructor may touch its job, which waits for
        // the mark to clear before it goes.
        struct RunningMark
        {
            CProcessingRunnable *runner;
            std::unique_ptr<CBaseTask> &task;
            ~RunningMark()
            {
                runner->m_busy = false;
                runner->m_provider->endRunningTask(task);
            }
        } mark{this, owned};
        m_busy = true;
        taken.job->runTask(taken.task, &runnerCancel);
    }
}

bool CRunnableDataProviderCancelFlag::isCancelled()
{
    return !m_provider->isActive() || (m_thread && m_thread->isInterruptionRequested());
}
