#pragma once

// The one process-wide task pool: a priority queue drained by a single worker
// thread. Callers reach it only through a CProcessEngineJob.
//
// Thread-safety rules the pool keeps:
// - One state lock covers the queue, the registered jobs and the running-task
//   mark. A task is taken and marked running in one step, so a job wait never
//   sees a task that is neither queued nor running, and a job that is being
//   unregistered can never get a task started.
// - A job is freed only after unregisterJob(), which returns only when none of
//   the job's tasks runs.
// - Waits made on the worker thread are refused (they could only deadlock);
//   every other wait has a time-out backstop (waitTimeout()) and reports
//   whether it saw its condition.

#include "Singleton.h"
#include "TasksGlobalQueue.h"

#include <OrvaneFramework/Progress.h>

#include <QtCore/QObject>
#include <QtCore/QThread>

#include <atomic>
#include <memory>

class CBaseTask;
class CProcessEngineJob;
class ITasksListPredicate;

// What the queue runner sees of the pool.
class IProcessingRunnableDataProvider
{
public:
    struct TakenTask
    {
        CBaseTask *task = nullptr;      // owned by the caller from now on
        CProcessEngineJob *job = nullptr;
        bool running = false;           // marked running: run it, then end the mark
    };

    // Takes the first queued task and, in the same step, marks it running when
    // its job is registered and the pool active. A task that is not marked must
    // be deleted unrun.
    virtual TakenTask takeTaskToRun() = 0;
    // Deletes the running task and clears its mark in one step under the
    // pool's lock, so neither a job waiting for the mark nor a canceller
    // reading the running task can see it half gone.
    virtual void endRunningTask(std::unique_ptr<CBaseTask> &task) = 0;
    virtual bool isActive() const = 0;
    virtual ~IProcessingRunnableDataProvider() = default;
};

class CGlobalTasksPool : public QObject, public Singleton<CGlobalTasksPool>
{
    Q_OBJECT
    friend class Singleton<CGlobalTasksPool>;

public:
    enum WaitMode : unsigned { NoWait = 0, WaitBlocking = 1, WaitNonBlocking = 2 };

    // The backstop of every wait, in milliseconds. Long enough for a full-size
    // rendering; a wait that reaches it logs an error and reports failure.
    static constexpr int kDefaultWaitTimeoutMs = 120000;
    static void setWaitTimeout(int nMsec);
    static int waitTimeout();

    void registerJob(CProcessEngineJob *job);
    // Returns once no task of the job runs (never earlier: the job is freed
    // next); after it no task of the job can start. Processes no events.
    void unregisterJob(CProcessEngineJob *job);

    // Queues one task (the pool owns it from now on) and wakes the worker. With
    // a wait mode, returns once the pool deleted the task: true then; false
    // when the task was refused (pool shut down, job unknown), when the wait
    // was refused on the worker thread (the task stays queued), or at the
    // backstop (a still queued task is withdrawn and deleted; a running one
    // keeps running).
    bool pushTask(CProcessEngineJob *job, CBaseTask *task, const QVariant &callerData, unsigned waitMode);
    // Queues the list in order and empties it; refused lists are deleted.
    bool pushTasks(CProcessEngineJob *job, CTaskPairList &tasks);
    // Removes and deletes the job's queued tasks that match (all without a predicate).
    void removeQueuedTasks(CProcessEngineJob *job, const ITasksListPredicate *predicate);
    // Sets the running task's cancel flag when it is the job's and matches.
    void cancelRunningTask(CProcessEngineJob *job, const ITasksListPredicate *predicate);
    // Returns once the job has nothing queued and nothing running (true), or
    // false when refused on the worker thread or at the backstop. With
    // bProcessEvents false no event is processed meanwhile (a job being
    // destroyed: its owner is half gone).
    bool waitJob(CProcessEngineJob *job, bool bExcludeUserInput, bool bProcessEvents = true);

    bool isJobRunning(const CProcessEngineJob *job) const;
    bool hasQueuedTasks(const CProcessEngineJob *job) const;
    // Nothing of the job queued and nothing running.
    bool isJobIdle(const CProcessEngineJob *job) const;
    bool isActive() const;
    bool isWorkerThread() const;

    // Stops for good: refuses pushes, stops the worker, deletes queued tasks.
    void shutdown();

private slots:
    void onAppQuit();

private:
    CGlobalTasksPool();
    ~CGlobalTasksPool() override;

    void wakeWorker();
    void connectAppQuit();

    class pimpl;
    std::unique_ptr<pimpl> d;
};

// The worker thread. Lives (as an object) in the thread that created it.
class CGlobalTaskPoolThread : public QThread
{
    Q_OBJECT
public:
    explicit CGlobalTaskPoolThread(IProcessingRunnableDataProvider *provider);
    ~CGlobalTaskPoolThread() override;

    // Whether run() is over (set last in run(); the owner may delete the
    // thread object once it also saw wait() succeed).
    bool hasRunEnded() const { return m_runEnded.load(std::memory_order_acquire); }
    // Called first in run().
    static void setStartHook(void (*hook)());

signals:
    void needToQueueProcessing();

public slots:
    void processQueue() { emit needToQueueProcessing(); }

protected:
    void run() override;

private:
    IProcessingRunnableDataProvider *m_provider;
    std::atomic<bool> m_runEnded{false};
};

// Drains the queue; lives in the worker thread.
class CProcessingRunnable : public QObject
{
    Q_OBJECT
public:
    explicit CProcessingRunnable(IProcessingRunnableDataProvider *provider);
    ~CProcessingRunnable() override;

public slots:
    void processQueue();

private:
    IProcessingRunnableDataProvider *m_provider;
    bool m_busy = false;
};

// The runner's cancel test: the pool shut down or the worker asked to stop.
class CRunnableDataProviderCancelFlag : public Orvane::Testable
{
public:
    CRunnableDataProviderCancelFlag(const IProcessingRunnableDataProvider *provider, QThread *thread)
        : m_provider(provider), m_thread(thread)
    {
    }
    bool isCancelled() override;

private:
    const IProcessingRunnableDataProvider *m_provider;
    QThread *m_thread;
};
