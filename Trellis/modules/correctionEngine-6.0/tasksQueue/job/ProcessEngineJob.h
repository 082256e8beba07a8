#pragma once

// A caller's handle on the global task pool. The tasks pushed through one job
// share its cancel flag, its agent provider and its receiver, to which they
// report start, errors and end (queued into the receiver's thread).
//
// Used from the thread that owns it. The waits (waiting pushes, wait(),
// stop(true), waiting removals, the destructor) must not run on the pool's
// worker thread: there they are refused (logged) instead of deadlocking.

#include <QtCore/QObject>
#include <QtCore/QVariant>

#include <memory>

class CBaseTask;
class IOrvaneAgentProvider;
class ITasksListPredicate;

namespace Orvane {
class Testable;
}

class CProcessEngineJob : public QObject
{
    Q_OBJECT
public:
    enum PushMode : unsigned {
        PushAsync = 0,
        PushWaitBlocking = 1,
        PushWaitNonBlocking = 2, // processes events, user input excluded
        PushDeferred = 3         // coalesced, queued kDeferredPushDelayMs after the last one
    };
    static constexpr int kDeferredPushDelayMs = 50;

    // Called first on the pool's worker thread when it starts (e.g. to give it an alternate
    // signal stack for crash reports); null for none. Set before the first task is pushed.
    static void setWorkerThreadStartHook(void (*hook)());

    // receiver may be null; it is not owned.
    explicit CProcessEngineJob(QObject *receiver = nullptr);
    // Stops the job and waits until none of its tasks runs, processing no
    // events: results not yet delivered to the receiver are left to it.
    ~CProcessEngineJob() override;

    // Takes ownership; the previous provider is deleted, or kept until the
    // job is idle when one of its tasks runs now.
    void setAgentProvider(IOrvaneAgentProvider *provider);
    IOrvaneAgentProvider *agentProvider() const;
    QObject *receiver() const;

    // Takes ownership of the task. Returns false when the task was refused
    // (deleted at once: the pool was shut down) or a waiting push did not see
    // the task finish (refused on the worker thread, or timed out).
    bool pushTask(CBaseTask *task, const QVariant &callerData = QVariant(), unsigned mode = PushAsync);

    // Removes (and deletes) pending and queued tasks that match, cancels the
    // running one when it matches and, with bWait, waits for it.
    bool removeTasks(const ITasksListPredicate *predicate, bool bWait);
    void removePendingTasks(const ITasksListPredicate *predicate);

    // Cancels and clears everything of the job; with bWait returns once none of
    // its tasks runs (false when that wait failed). The job is usable again
    // afterwards.
    bool stop(bool bWait);

    bool isTaskRunning() const;
    bool hasQueuedTasks() const;

    // Runs one task on the calling thread under the job's, the task's and the
    // runner's cancel tests; the caller keeps the task.
    void runTask(CBaseTask *task, Orvane::Testable *runnerCancel = nullptr);

signals:
    void stopped();

public slots:
    // Returns once nothing of the job is queued or running; false when the
    // wait was refused or timed out.
    bool wait(bool bBlockUserInput = true);
    void clearPendingTasks();

private slots:
    void pushPendingTasksToPool();

private:
    class pimpl;
    std::unique_ptr<pimpl> d;
};
