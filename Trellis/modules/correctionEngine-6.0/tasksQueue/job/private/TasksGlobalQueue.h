#pragma once

// The global queue: tasks ordered by unsigned priority, first in first out
// among equals. It has no lock of its own: every call is made under the
// pool's state lock, the same lock that guards the registered jobs and the
// running task, so a task is never invisible between "queued" and "running".

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QPair>
#include <QtCore/QVariant>

#include <map>

class CBaseTask;
class CProcessEngineJob;
class ITasksListPredicate;

// What the pool keeps beside a queued task: the job it was pushed through and
// the caller's data. The job is identified by address and registration serial;
// it is only ever dereferenced while it is registered (under the state lock).
class CTaskExtraData
{
public:
    CTaskExtraData() = default;
    CTaskExtraData(CProcessEngineJob *job, quint64 jobSerial, const QVariant &callerData)
        : m_job(job), m_jobSerial(jobSerial), m_callerData(callerData)
    {
    }

    CProcessEngineJob *job() const { return m_job; }
    quint64 jobSerial() const { return m_jobSerial; }
    const QVariant &callerData() const { return m_callerData; }
    bool belongsTo(const CProcessEngineJob *job) const { return job && m_job == job; }
    void clear() { *this = CTaskExtraData(); }

private:
    CProcessEngineJob *m_job = nullptr;
    quint64 m_jobSerial = 0;
    QVariant m_callerData;
};
Q_DECLARE_METATYPE(CTaskExtraData)

typedef QList<QPair<CBaseTask *, QVariant>> CTaskPairList;

class CTasksList
{
public:
    struct TaskData
    {
        CBaseTask *task = nullptr;
        CTaskExtraData extra;
    };

    CTasksList() = default;
    CTasksList(const CTasksList &) = delete;
    CTasksList &operator=(const CTasksList &) = delete;

    // Queues the task after every entry of lower or equal priority. The first
    // queued entry that is the same task (CBaseTask::sameTask) is taken out and
    // returned for the caller to delete once it released the lock (null when
    // none). Nothing happens for a null task.
    CBaseTask *push(CBaseTask *task, const CTaskExtraData &extra);
    // The first entry, taken out of the queue; a null task when it is empty.
    TaskData takeFirst();
    bool isEmpty() const { return m_entries.empty(); }
    bool containsJobTasks(const CProcessEngineJob *job) const;
    bool contains(const CBaseTask *task) const;
    // Takes out the job's entries the predicate matches (all of the job's
    // without a predicate) and returns their tasks, in queue order.
    QList<CBaseTask *> takeJobTasks(const CProcessEngineJob *job, const ITasksListPredicate *predicate);
    // Takes out one given task; whether it was queued.
    bool take(const CBaseTask *task);
    // Every entry, emptying the queue.
    QList<CBaseTask *> takeAll();

    // Deletes every task of the list (a null one is an assertion) and empties it.
    static void deleteTasks(CTaskPairList &tasks);
    static void deleteTasks(const QList<CBaseTask *> &tasks);

private:
    // std::multimap keeps equal keys in insertion order.
    std::multimap<unsigned int, TaskData> m_entries;
};
