// A test's hold on the task pool's single worker.
#pragma once

#include <BaseProcessEngineTask.h>
#include <ProcessEngineJob.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// Holds the pool's single worker on a task of its own job until opened, so that what the
// engine pushes meanwhile stays queued and the order of events is the test's.
class CWorkerGate
{
public:
    CWorkerGate()
    {
        m_job.pushTask(new Task(m_state));
        while (!m_state->started.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CWorkerGate() { open(); }
    void open() { m_state->open.store(true); }

private:
    struct State
    {
        std::atomic<bool> started{false};
        std::atomic<bool> open{false};
    };
    class Task : public CBaseTask
    {
    public:
        explicit Task(std::shared_ptr<State> state) : CBaseTask(QStringLiteral("WorkerGate")), m_state(std::move(state)) {}
        void run(CProcessEngineJob *, Orvane::Progress *) override
        {
            m_state->started.store(true);
            while (!m_state->open.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        int priority() const override { return 0; }

    private:
        std::shared_ptr<State> m_state;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    CProcessEngineJob m_job;
};
