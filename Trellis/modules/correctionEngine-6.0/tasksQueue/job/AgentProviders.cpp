/*
 * Gives tasks access to an image's engine agent and keeps prepared targets for reuse.
 * CAgentProvider wraps each engine call in a CAgentLease, which acquires the agent and releases it
 * at scope end; the parallel provider overrides that pair to lock a mutex, so the inherited
 * operations become serialized without code of their own. CCachedTargetsAgentProvider never
 * touches the agent: it forwards to the provider it owns and remembers targets by thread and key.
 * A target travels from addTarget() into the cache, and comes back through removeTarget() or
 * releaseTarget() to handBack(), which keeps or removes it.
 */
#include "AgentProviders.h"

#include "../BaseProcessEngineTask.h"
#include "CAFInstallerTask.h"
#include "Log.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngineJob.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Exif.h>

#include <QtCore/QThread>

#include <atomic>

namespace {

// Holds the agent of a raw access for one scope; released on every path,
// exceptions of the framework included.
class CAgentLease
{
public:
    explicit CAgentLease(IOrvaneAgentRawAccess *access) : m_access(access), m_agent(access->acquireAgent()) {}
    // Releases even when the acquired agent was null: the parallel provider has locked its mutex
    // by then, and skipping the call would leave it locked.
    ~CAgentLease() { m_access->releaseAgent(m_agent); }
    // A copy would release the same acquisition a second time, which for the parallel provider
    // means unlocking a mutex it no longer holds.
    CAgentLease(const CAgentLease &) = delete;
    CAgentLease &operator=(const CAgentLease &) = delete;
    Orvane::Agent *agent() const { return m_agent; }

private:
    IOrvaneAgentRawAccess *m_access;
    Orvane::Agent *m_agent;
};

// The last preparation or rendering of the target failed (a cancel is no failure).
bool hasFailed(Orvane::Target *target)
{
    return target->GetError(0).code != 0;
}

} // namespace

bool applyProfileWithImageInfo(IOrvaneAgentRawAccess *rawAccess, Orvane::CalibrationModule *module,
                               const Orvane::Exif *exif)
{
    if (!rawAccess)
        return false;
    CAgentLease lease(rawAccess);
    Orvane::Agent *agent = lease.agent();
    // Setting the module that is already there counts as no change and answers false; this
    // includes a null module on an agent that has none.
    if (!agent || agent->GetProfile() == module)
        return false;
    if (module && exif)
        agent->SetProfileWithImageInfo(module, *exif, 1, Orvane::ImageOrientation::kNone);
    else
        agent->SetProfile(module);
    // Reads the module back instead of assuming success, so the answer is true only when the agent
    // really holds the requested one.
    return agent->GetProfile() == module;
}

// ---------------------------------------------------------------- CAgentProvider

CAgentProvider::CAgentProvider(COrvaneImageWrapper *image, const QSharedPointer<Orvane::Agent> &agent)
    : m_image(image), m_agent(agent)
{
}

CAgentProvider::~CAgentProvider() = default;

Orvane::Agent *CAgentProvider::acquireAgent()
{
    return m_agent.data();
}

void CAgentProvider::releaseAgent(Orvane::Agent *agent)
{
    ASSERT_X(agent == m_agent.data(), QStringLiteral("released an agent that is not the provider's"));
}

void CAgentProvider::removeTarget(Orvane::Target *target, CBaseTask *)
{
    if (!target)
        return;
    CAgentLease lease(this);
    // The engine removes targets by name, so the pointer must still be valid here; it is
    // dereferenced to get that name.
    if (lease.agent())
        lease.agent()->RemoveTarget(target->GetName());
}

Orvane::Target *CAgentProvider::addTarget(unsigned mode, const Orvane::Dictionary &parameters, CBaseTask *)
{
    CAgentLease lease(this);
    return lease.agent() ? lease.agent()->AddTarget(mode, parameters, m_filter) : nullptr;
}

bool CAgentProvider::scheduleProcess(const std::string &targetName, unsigned scale, Orvane::Region *in,
                                     Orvane::Region *out, const std::string &output, Orvane::ThreadGraph graph)
{
    if (targetName.empty())
        return false;
    CAgentLease lease(this);
    return lease.agent() && lease.agent()->ScheduleProcess(targetName, scale, in, out, output, graph);
}

Orvane::Dictionary CAgentProvider::outputParameters(const std::string &targetName, unsigned scale)
{
    if (targetName.empty())
        return Orvane::Dictionary();
    CAgentLease lease(this);
    return lease.agent() ? lease.agent()->GetOutputParameters(targetName, scale) : Orvane::Dictionary();
}

bool CAgentProvider::hasProfile(Orvane::CalibrationModule *module)
{
    CAgentLease lease(this);
    return lease.agent() && lease.agent()->GetProfile() == module;
}

// ---------------------------------------------------------------- CSequentialAgentProvider

bool CSequentialAgentProvider::setProfile(Orvane::CalibrationModule *module)
{
    // Holding the shared pointer in a local keeps the EXIF record alive while the raw pointer
    // taken from it is in use.
    const std::shared_ptr<Orvane::Exif> exif = image() ? image()->exif() : std::shared_ptr<Orvane::Exif>();
    return applyProfileWithImageInfo(rawAccess(), module, exif.get());
}

// ---------------------------------------------------------------- CParallelAgentProvider

CParallelAgentProvider::CParallelAgentProvider(COrvaneImageWrapper *image,
                                               const QSharedPointer<Orvane::Agent> &agent, CProcessEngineJob *job)
    : CAgentProvider(image, agent), m_job(job)
{
    ASSERT_X(job, QStringLiteral("a parallel agent provider needs a job"));
}

Orvane::Agent *CParallelAgentProvider::acquireAgent()
{
    // Locked before the agent is read and unlocked after the release check. The mutex is not
    // recursive, so a thread that holds a lease must not call another operation of this provider.
    m_mutex.lock();
    return CAgentProvider::acquireAgent();
}

void CParallelAgentProvider::releaseAgent(Orvane::Agent *agent)
{
    CAgentProvider::releaseAgent(agent);
    m_mutex.unlock();
}

bool CParallelAgentProvider::setProfile(Orvane::CalibrationModule *module)
{
    CProcessEngineJob *job = m_job.data();
    if (!job)
        return false;
    {
        // The lease ends with this block, before the task is pushed. The installer acquires the
        // same agent on the worker thread, so waiting with the mutex still held would block both
        // threads for good.
        CAgentLease lease(this);
        if (!lease.agent() || lease.agent()->GetProfile() == module)
            return false;
    }
    // Starts as false, so a task that never gets to run reads as "not installed".
    auto result = std::make_shared<std::atomic<bool>>(false);
    job->pushTask(new CCAFInstallerTask(rawAccess(), module, image(), result), QVariant(),
                  CProcessEngineJob::PushWaitNonBlocking);
    return result->load();
}

// ---------------------------------------------------------------- CCachedTargetKey

CCachedTargetKey CCachedTargetKey::forTask(unsigned mode, unsigned priority)
{
    // The fields of the other kind keep their defaults: a task key has an empty text, a text key
    // has priority 0.
    CCachedTargetKey key;
    key.mode = mode;
    key.priority = priority;
    return key;
}

CCachedTargetKey CCachedTargetKey::forText(unsigned mode, const QString &text)
{
    CCachedTargetKey key;
    key.mode = mode;
    key.byText = true;
    key.text = text;
    return key;
}

bool CCachedTargetKey::operator<(const CCachedTargetKey &other) const
{
    if (mode != other.mode)
        return mode < other.mode;
    // With equal modes, keys by priority sort before keys by text. For example, mode 3 with
    // priority 9 comes before mode 3 with text "a", whatever the priority or text. QMap needs this
    // strict order, and it covers the same four fields as operator==.
    if (byText != other.byText)
        return !byText;
    if (priority != other.priority)
        return priority < other.priority;
    return text < other.text;
}

bool CCachedTargetKey::operator==(const CCachedTargetKey &other) const
{
    return mode == other.mode && byText == other.byText && priority == other.priority && text == other.text;
}

// ---------------------------------------------------------------- CCachedTargetsAgentProvider

CCachedTargetsAgentProvider::CCachedTargetsAgentProvider(IOrvaneAgentProvider *provider) : m_provider(provider)
{
    ASSERT_X(provider, QStringLiteral("a cached-targets provider needs a provider to wrap"));
}

CCachedTargetsAgentProvider::~CCachedTargetsAgentProvider()
{
    // Must come before the reset: clearCache() removes the targets through m_provider and would
    // skip them if it were already gone.
    clearCache();
    m_provider.reset();
}

void CCachedTargetsAgentProvider::clearCache()
{
    // Covers the targets of all threads, not just the caller's. The exclusive lock stays held
    // until the map is empty, so no lookup can return a target that was just removed.
    std::unique_lock<std::shared_mutex> locker(m_cacheLock);
    for (const auto &targets : qAsConst(m_cache)) {
        for (Orvane::Target *target : targets) {
            ASSERT(target);
            if (target && m_provider)
                m_provider->removeTarget(target, nullptr);
        }
    }
    m_cache.clear();
}

bool CCachedTargetsAgentProvider::shouldCacheTargets(const CBaseTask *task) const
{
    return task != nullptr;
}

Orvane::Target *CCachedTargetsAgentProvider::addTarget(unsigned mode, const Orvane::Dictionary &parameters,
                                                       CBaseTask *task)
{
    if (!m_provider)
        return nullptr;
    // Requests without a task, or with one the virtual shouldCacheTargets() declines, bypass the
    // cache. removeTarget() makes the same test, so both ends must agree for a given task.
    if (!task || !shouldCacheTargets(task))
        return m_provider->addTarget(mode, parameters, task);
    const CCachedTargetKey key = CCachedTargetKey::forTask(mode, unsigned(task->priority()));
    if (Orvane::Target *cached = targetForCurrentThread(key)) {
        ASSERT_X(cached->GetCorrectionMode() == mode, QStringLiteral("cached target of another correction mode"));
        // A reused target gets new parameters only when they differ. If just "EngineUseCPU"
        // differs, the target keeps the value it already has.
        if (!sameParameters(parameters, cached))
            cached->SetParameters(parameters);
        return cached;
    }
    Orvane::Target *target = m_provider->addTarget(mode, parameters, task);
    // A null target is returned without being cached, so the next request asks the engine again.
    ASSERT_X_RETURN_VALUE(target, QStringLiteral("the engine gave no target"), nullptr);
    cacheTarget(key, target);
    return target;
}

void CCachedTargetsAgentProvider::removeTarget(Orvane::Target *target, CBaseTask *task)
{
    if (!target || !m_provider)
        return;
    if (!task || !shouldCacheTargets(task)) {
        m_provider->removeTarget(target, task);
        return;
    }
    // The key is rebuilt from the target's mode and the task's priority, so the priority must be
    // the same as when the target was added, or the lookup in handBack() misses it.
    const CCachedTargetKey key = CCachedTargetKey::forTask(target->GetCorrectionMode(), unsigned(task->priority()));
    handBack(target, key);
}

void CCachedTargetsAgentProvider::releaseTarget(Orvane::Target *target, const QString &textKey)
{
    if (!target || !m_provider)
        return;
    // An empty text stands for a target that was not cached, so it is removed at once.
    if (textKey.isEmpty()) {
        m_provider->removeTarget(target, nullptr);
        return;
    }
    const CCachedTargetKey key = CCachedTargetKey::forText(target->GetCorrectionMode(), textKey);
    handBack(target, key);
}

// A cached target is kept for the next rendering of its kind; one that failed
// is evicted, so the next request prepares a fresh one instead of being
// handed a target known not to work.
void CCachedTargetsAgentProvider::handBack(Orvane::Target *target, const CCachedTargetKey &key)
{
    {
        std::unique_lock<std::shared_mutex> locker(m_cacheLock);
        auto thread = m_cache.find(QThread::currentThread());
        if (thread != m_cache.end()) {
            auto entry = thread->find(key);
            // The pointer is compared as well as the key: another target handed back under the
            // same key is removed from the agent, while the cached one stays.
            if (entry != thread->end() && entry.value() == target) {
                if (!hasFailed(target))
                    return;
                thread->erase(entry);
            }
        }
    }
    // Reached by failed targets and by those not in this thread's cache. The cache lock is already
    // released, so other threads are not held up while the engine removes the target.
    m_provider->removeTarget(target, nullptr);
}

Orvane::Target *CCachedTargetsAgentProvider::targetForCurrentThread(const CCachedTargetKey &key) const
{
    // A shared lock is enough because constFind() neither detaches the map nor adds an entry for a
    // thread not seen before.
    std::shared_lock<std::shared_mutex> locker(m_cacheLock);
    const auto thread = m_cache.constFind(QThread::currentThread());
    return thread == m_cache.constEnd() ? nullptr : thread->value(key, nullptr);
}

void CCachedTargetsAgentProvider::cacheTarget(const CCachedTargetKey &key, Orvane::Target *target)
{
    std::unique_lock<std::shared_mutex> locker(m_cacheLock);
    // Creates the thread's inner map on first use. An entry already under the key would be
    // overwritten; addTarget() comes here only after its lookup found none.
    m_cache[QThread::currentThread()].insert(key, target);
}

bool CCachedTargetsAgentProvider::sameParameters(const Orvane::Dictionary &parameters, const Orvane::Target *target)
{
    if (!target)
        return false;
    // Equal dictionaries are the same whatever their size; only the CPU
    // choice may differ.
    Orvane::Dictionary a = parameters;
    Orvane::Dictionary b = target->GetParameters();
    a.RemoveValueForKey("EngineUseCPU");
    b.RemoveValueForKey("EngineUseCPU");
    return a == b;
}

bool CCachedTargetsAgentProvider::setProfile(Orvane::CalibrationModule *module)
{
    // The cache is emptied even when the wrapped provider then finds the module already set and
    // answers false; later requests prepare their targets anew.
    clearCache();
    return m_provider ? m_provider->setProfile(module) : false;
}

bool CCachedTargetsAgentProvider::scheduleProcess(const std::string &targetName, unsigned scale, Orvane::Region *in,
                                                  Orvane::Region *out, const std::string &output,
                                                  Orvane::ThreadGraph graph)
{
    return m_provider ? m_provider->scheduleProcess(targetName, scale, in, out, output, graph) : false;
}

Orvane::Dictionary CCachedTargetsAgentProvider::outputParameters(const std::string &targetName, unsigned scale)
{
    return m_provider ? m_provider->outputParameters(targetName, scale) : Orvane::Dictionary();
}

bool CCachedTargetsAgentProvider::hasProfile(Orvane::CalibrationModule *module)
{
    return m_provider ? m_provider->hasProfile(module) : false;
}
