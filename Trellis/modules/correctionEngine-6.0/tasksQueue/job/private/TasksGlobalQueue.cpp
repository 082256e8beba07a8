/*
 * Holds the waiting tasks in a multimap keyed by priority, so the front entry is the next to be
 * taken. A push swaps out an equal task, and the take methods unlink entries and pass their tasks
 * to the caller. Removal deletes nothing; deleteTasks does that afterwards, from the lists the
 * caller got.
 */
#include "TasksGlobalQueue.h"

#include "../../BaseProcessEngineTask.h"
#include "../TasksListPredicate.h"
#include "Log.h"

CBaseTask *CTasksList::push(CBaseTask *task, const CTaskExtraData &extra)
{
    if (!task)
        return nullptr;
    CBaseTask *replaced = nullptr;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->second.task && it->second.task->sameTask(task)) {
            replaced = it->second.task;
            m_entries.erase(it);
            break;
        }
    }
    // The cast puts negative priorities last: -1 becomes 4294967295 and sorts behind 600. The key
    // is fixed here, so a priority that changes later does not move the entry.
    const unsigned int key = static_cast<unsigned int>(task->priority());
    m_entries.emplace(key, TaskData{task, extra});
    return replaced;
}

CTasksList::TaskData CTasksList::takeFirst()
{
    if (m_entries.empty())
        return TaskData();
    auto it = m_entries.begin();
    TaskData data = it->second;
    m_entries.erase(it);
    return data;
}

bool CTasksList::containsJobTasks(const CProcessEngineJob *job) const
{
    if (!job)
        return false;
    for (const auto &entry : m_entries) {
        if (entry.second.extra.belongsTo(job))
            return true;
    }
    return false;
}

bool CTasksList::contains(const CBaseTask *task) const
{
    for (const auto &entry : m_entries) {
        // Compares addresses only and never reads the task, unlike push, which asks sameTask.
        if (entry.second.task == task)
            return true;
    }
    return false;
}

QList<CBaseTask *> CTasksList::takeJobTasks(const CProcessEngineJob *job, const ITasksListPredicate *predicate)
{
    QList<CBaseTask *> taken;
    if (!job)
        return taken;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const TaskData &data = it->second;
        if (data.extra.belongsTo(job) && (!predicate || predicate->matches(data.task, data.extra.callerData()))) {
            // data refers into the map node, so the task is appended before erase destroys that
            // node; erase then yields the next entry.
            taken.append(data.task);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

bool CTasksList::take(const CBaseTask *task)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->second.task == task) {
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

QList<CBaseTask *> CTasksList::takeAll()
{
    QList<CBaseTask *> taken;
    for (const auto &entry : m_entries)
        taken.append(entry.second.task);
    m_entries.clear();
    return taken;
}

void CTasksList::deleteTasks(CTaskPairList &tasks)
{
    for (const auto &pair : qAsConst(tasks)) {
        ASSERT(pair.first);
        delete pair.first;
    }
    tasks.clear();
}

void CTasksList::deleteTasks(const QList<CBaseTask *> &tasks)
{
    for (CBaseTask *task : tasks)
        delete task;
}
