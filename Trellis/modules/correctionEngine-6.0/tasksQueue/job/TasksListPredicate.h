#pragma once

// Chooses tasks of a job's pending list or of the global queue. Called with
// the pool's lock held: it must not call back into the pool or the job.

#include <QtCore/QVariant>

class CBaseTask;

class ITasksListPredicate
{
public:
    virtual ~ITasksListPredicate() = default;
    // callerData is what the caller pushed with the task.
    virtual bool matches(CBaseTask *task, const QVariant &callerData) const = 0;
};
