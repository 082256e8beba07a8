#pragma once

// The owners of an image's engine agent, which hand it to tasks in a
// controlled way:
// - CSequentialAgentProvider: an agent used by one thread at a time; no lock.
// - CParallelAgentProvider: an agent shared by the GUI thread and the pool's
//   worker thread; every use holds its mutex, and a calibration module is
//   installed by a pool task, between two renderings.
// - CCachedTargetsAgentProvider: wraps another provider and keeps, per
//   calling thread, the targets it created, so that renderings of the same
//   kind reuse a prepared target.

#include "IOrvaneAgentProvider.h"

#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QSharedPointer>
#include <QtCore/QString>

#include <memory>
#include <mutex>
#include <shared_mutex>

class COrvaneImageWrapper;
class CProcessEngineJob;
class QThread;

namespace Orvane {
class Agent;
class Exif;
class Filter;
} // namespace Orvane

// Whoever acquires the agent must release it.
class IOrvaneAgentRawAccess
{
public:
    // Possibly null.
    virtual Orvane::Agent *acquireAgent() = 0;
    virtual void releaseAgent(Orvane::Agent *agent) = 0;

protected:
    ~IOrvaneAgentRawAccess() = default;
};

// Sets a calibration module (null removes it) on the agent of rawAccess,
// with the image's EXIF record when there is one; true when the agent's
// module changed to the given one.
bool applyProfileWithImageInfo(IOrvaneAgentRawAccess *rawAccess, Orvane::CalibrationModule *module,
                               const Orvane::Exif *exif);

// Implements every operation by acquiring the agent, calling it and
// releasing it; without an agent each answers its default.
class CAgentProvider : public IOrvaneAgentProvider, protected IOrvaneAgentRawAccess
{
public:
    // image: not owned; its EXIF record is used when a module is set (may be null).
    CAgentProvider(COrvaneImageWrapper *image, const QSharedPointer<Orvane::Agent> &agent);
    ~CAgentProvider() override;

    void removeTarget(Orvane::Target *target, CBaseTask *task) override;
    Orvane::Target *addTarget(unsigned mode, const Orvane::Dictionary &parameters, CBaseTask *task) override;
    bool scheduleProcess(const std::string &targetName, unsigned scale, Orvane::Region *in, Orvane::Region *out,
                         const std::string &output, Orvane::ThreadGraph graph) override;
    Orvane::Dictionary outputParameters(const std::string &targetName, unsigned scale) override;
    bool hasProfile(Orvane::CalibrationModule *module) override;

    IOrvaneAgentRawAccess *rawAccess() { return this; }
    COrvaneImageWrapper *image() const { return m_image; }

protected:
    Orvane::Agent *acquireAgent() override;
    // Releasing an agent other than the held one is an assertion.
    void releaseAgent(Orvane::Agent *agent) override;

private:
    COrvaneImageWrapper *m_image;
    QSharedPointer<Orvane::Agent> m_agent;
    // Passed to every target addition; left empty by the creators.
    std::shared_ptr<const Orvane::Filter> m_filter;
};

class CSequentialAgentProvider : public CAgentProvider
{
public:
    using CAgentProvider::CAgentProvider;
    // On the calling thread, with the image's EXIF record in use.
    bool setProfile(Orvane::CalibrationModule *module) override;
};

class CParallelAgentProvider : public CAgentProvider
{
public:
    // job: the job through which modules are installed; not owned (a null
    // job is an assertion, and setProfile then answers false).
    CParallelAgentProvider(COrvaneImageWrapper *image, const QSharedPointer<Orvane::Agent> &agent,
                           CProcessEngineJob *job);

    // Queues a CCAFInstallerTask on the job and waits for it while processing
    // events; false when the module was already set, or the task was
    // replaced, cancelled or dropped. GUI thread only: it waits for the pool.
    bool setProfile(Orvane::CalibrationModule *module) override;

protected:
    // Lock and unlock the mutex: every operation runs with it held.
    Orvane::Agent *acquireAgent() override;
    void releaseAgent(Orvane::Agent *agent) override;

private:
    QPointer<CProcessEngineJob> m_job; // read on the GUI thread only
    // Standard locks, not Qt's: ThreadSanitizer sees through them.
    std::mutex m_mutex;
};

// The identity of a cached target: its correction mode with either the
// requesting task's priority or a text. Compared whole, so two kinds of
// rendering never share a target.
struct CCachedTargetKey
{
    unsigned mode = 0;
    bool byText = false;
    unsigned priority = 0;
    QString text;

    static CCachedTargetKey forTask(unsigned mode, unsigned priority);
    static CCachedTargetKey forText(unsigned mode, const QString &text);
    bool operator<(const CCachedTargetKey &other) const;
    bool operator==(const CCachedTargetKey &other) const;
};

class CCachedTargetsAgentProvider : public IOrvaneAgentProvider
{
public:
    // Takes ownership of provider (null is an assertion).
    explicit CCachedTargetsAgentProvider(IOrvaneAgentProvider *provider);
    // Removes every cached target through the wrapped provider, then deletes it.
    ~CCachedTargetsAgentProvider() override;

    Orvane::Target *addTarget(unsigned mode, const Orvane::Dictionary &parameters, CBaseTask *task) override;
    // A task's cached target stays, unless its last preparation or rendering
    // failed: then it leaves the cache and the agent.
    void removeTarget(Orvane::Target *target, CBaseTask *task) override;
    bool scheduleProcess(const std::string &targetName, unsigned scale, Orvane::Region *in, Orvane::Region *out,
                         const std::string &output, Orvane::ThreadGraph graph) override;
    Orvane::Dictionary outputParameters(const std::string &targetName, unsigned scale) override;
    // Empties the cache (its targets were prepared with the old module), then sets it.
    bool setProfile(Orvane::CalibrationModule *module) override;
    bool hasProfile(Orvane::CalibrationModule *module) override;

    virtual bool shouldCacheTargets(const CBaseTask *task) const;

    // For targets the owner caches under a text key: the calling thread's
    // cached one stays (unless it failed), any other is removed.
    void releaseTarget(Orvane::Target *target, const QString &textKey);
    // The calling thread's target under the key, or null.
    Orvane::Target *targetForCurrentThread(const CCachedTargetKey &key) const;
    void cacheTarget(const CCachedTargetKey &key, Orvane::Target *target);
    // Whether the target can keep its parameters: equal once "EngineUseCPU"
    // is left out of both.
    static bool sameParameters(const Orvane::Dictionary &parameters, const Orvane::Target *target);

    IOrvaneAgentProvider *wrappedProvider() const { return m_provider.get(); }

private:
    void handBack(Orvane::Target *target, const CCachedTargetKey &key);
    void clearCache();

    std::unique_ptr<IOrvaneAgentProvider> m_provider;
    QMap<QThread *, QMap<CCachedTargetKey, Orvane::Target *>> m_cache;
    // Never taken twice by one thread; the agent's lock may be taken under it, never the reverse.
    mutable std::shared_mutex m_cacheLock;
};
