#pragma once

// Test doubles of the pool tests: a task that records what happens to it and
// can be held on a gate while it runs.

#include "BaseProcessEngineTask.h"
#include "IOrvaneAgentProvider.h"
#include "ProcessEngineJob.h"
#include "TestLogger.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Progress.h>
#include <OrvaneFramework/Value.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Thread-safe list of "what:name" events with their time in ms.
class CRecorder
{
public:
    CRecorder() { m_clock.start(); }
    void add(const QString &event)
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_events.append(event);
        m_times.append(m_clock.elapsed());
    }
    QStringList events() const
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        return m_events;
    }
    bool has(const QString &event) const { return events().contains(event); }
    qint64 timeOf(const QString &event) const
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        const int i = m_events.indexOf(event);
        return i < 0 ? -1 : m_times.at(i);
    }
    qint64 now() const { return m_clock.elapsed(); }
    // The names of the events of one kind ("run", "start", "deleted"), in order.
    QStringList names(const QString &kind) const
    {
        QStringList found;
        const QString prefix = kind + QLatin1Char(':');
        for (const QString &e : events()) {
            if (e.startsWith(prefix))
                found.append(e.mid(prefix.size()));
        }
        return found;
    }

private:
    mutable std::mutex m_mutex;
    QElapsedTimer m_clock;
    QStringList m_events;
    QList<qint64> m_times;
};

// Holds the tasks that wait on it until it is opened.
class CGate
{
public:
    void open()
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_open = true;
        m_cond.notify_all();
    }
    // Waits until open or, when progress is given, until it reports
    // cancellation; whether the gate was opened.
    bool pass(Orvane::Progress *progress)
    {
        std::unique_lock<std::mutex> locker(m_mutex);
        while (!m_open) {
            if (progress && progress->TestCancel())
                return false;
            m_cond.wait_for(locker, std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_open = false;
};

class CTestTask : public CBaseTask
{
    Q_OBJECT
public:
    typedef std::function<void(CProcessEngineJob *, Orvane::Progress *)> Body;

    CTestTask(CRecorder *recorder, const QString &name, int priority, const QString &taskId = QString())
        : CBaseTask(taskId.isEmpty() ? name : taskId), m_recorder(recorder), m_name(name), m_priority(priority)
    {
    }
    ~CTestTask() override { m_recorder->add(QStringLiteral("deleted:") + m_name); }

    // Held on the gate while running; with honourCancel the wait ends on cancellation.
    CTestTask *withGate(CGate *gate, bool honourCancel = true)
    {
        m_gate = gate;
        m_honourCancel = honourCancel;
        return this;
    }
    // Reads the job's agent provider as it starts and uses it after the gate.
    CTestTask *usingProvider()
    {
        m_usesProvider = true;
        return this;
    }
    CTestTask *withBody(Body body)
    {
        m_body = std::move(body);
        return this;
    }

    void run(CProcessEngineJob *job, Orvane::Progress *progress) override
    {
        // Taken before the start is told: a provider replaced once the task
        // has started is the one the task holds.
        IOrvaneAgentProvider *provider = m_usesProvider ? job->agentProvider() : nullptr;
        m_recorder->add(QStringLiteral("start:") + m_name);
        if (m_gate && !m_gate->pass(m_honourCancel ? progress : nullptr))
            m_recorder->add(QStringLiteral("cancelled:") + m_name);
        if (provider)
            provider->hasProfile(nullptr);
        if (m_body)
            m_body(job, progress);
        m_recorder->add(QStringLiteral("run:") + m_name);
        emit ran(m_name);
    }
    int priority() const override { return m_priority; }
    void connectReceiver(QObject *receiver) override
    {
        if (receiver)
            connect(this, SIGNAL(ran(QString)), receiver, SLOT(onRan(QString)));
    }

signals:
    void ran(const QString &name);

private:
    CRecorder *m_recorder;
    QString m_name;
    int m_priority;
    CGate *m_gate = nullptr;
    bool m_honourCancel = true;
    bool m_usesProvider = false;
    Body m_body;
};

// A provider without an engine behind it; records its use and its end.
class CRecordingProvider : public IOrvaneAgentProvider
{
public:
    CRecordingProvider(CRecorder *recorder, const QString &name) : m_recorder(recorder), m_name(name) {}
    ~CRecordingProvider() override { m_recorder->add(QStringLiteral("providerDeleted:") + m_name); }
    void removeTarget(Orvane::Target *, CBaseTask *) override {}
    Orvane::Target *addTarget(unsigned, const Orvane::Dictionary &, CBaseTask *) override { return nullptr; }
    bool scheduleProcess(const std::string &, unsigned, Orvane::Region *, Orvane::Region *, const std::string &,
                         Orvane::ThreadGraph) override
    {
        return false;
    }
    Orvane::Dictionary outputParameters(const std::string &, unsigned) override { return Orvane::Dictionary(); }
    bool setProfile(Orvane::CalibrationModule *) override { return false; }
    bool hasProfile(Orvane::CalibrationModule *) override
    {
        m_recorder->add(QStringLiteral("providerUsed:") + m_name);
        return false;
    }

private:
    CRecorder *m_recorder;
    QString m_name;
};

// A receiver living on the test's thread.
class CTestReceiver : public QObject
{
    Q_OBJECT
public:
    QStringList received;
public slots:
    void onRan(const QString &name) { received.append(name); }
};

