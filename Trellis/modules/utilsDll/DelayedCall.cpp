/*
 * Runs methods by name after a delay, with one timer for each pending call. The static entry
 * points get the shared pimpl from storage(), which leads to the calling thread's own
 * CDelayedInvoker; scheduling creates that invoker, while cancelling and querying only look for
 * it. The invoker keeps two tables that must agree: timer id to call, and target address to timer
 * ids. When a timer fires, timerEvent() copies the call, removes it if it is finished and invokes
 * the method. The tables need no lock because an invoker is used only by its own thread.
 */
#include "DelayedCall.h"

#include "Log.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QThreadStorage>
#include <QtCore/QTimerEvent>

#include <map>

namespace {

// Set when the process-wide instance is gone (static destruction at exit), so
// late callers do nothing instead of touching a destroyed storage.
QAtomicInt s_instanceDestroyed;

// Tied to the args[0] to args[8] list in callSlot() and to the longest invokeWithArgs() overload;
// the three must change together.
constexpr int kMaxArguments = 9;

// The pending calls of one thread. Created in that thread on its first
// scheduling, it lives there and its timers are that thread's timers.
class CDelayedInvoker : public QObject
{
public:
    struct methodData
    {
        // Becomes null when the target is destroyed, so a late timer does not call into freed
        // memory and a new object at the same address does not inherit the old call.
        QPointer<QObject> object;
        QObject *address = nullptr; // the m_objects key, valid after the target is gone
        QByteArray method;
        bool singleShot = true;
        QList<QVariant> arguments;
    };

    // Both pointers must be non-null, which pimpl::invoke() checks: a null name would make the
    // discard() below cancel every call of the target.
    void schedule(int nMsec, QObject *object, const char *slotName, bool bSingleShot,
                  const QList<QVariant> &arguments)
    {
        // Replacing restarts the delay: a 500 ms call requested again after 300 ms fires about 800
        // ms after the first request.
        discard(object, slotName);
        const int id = startTimer(nMsec, Qt::CoarseTimer);
        // startTimer() returns 0 on failure. Nothing is recorded then, so neither table holds an
        // entry whose timer does not exist.
        if (id < 1)
            return;
        methodData &data = m_methods[id];
        data.object = object;
        data.address = object;
        data.method = slotName;
        data.singleShot = bSingleShot;
        data.arguments = arguments;
        // multimap::insert puts equal keys behind the existing ones.
        m_objects.insert({object, id});
    }

    // Looks up the target's timer ids by address, then lets matches() confirm each one. A null
    // name removes all calls of the target.
    void discard(QObject *object, const char *slotName)
    {
        auto range = m_objects.equal_range(object);
        for (auto it = range.first; it != range.second;) {
            auto method = m_methods.find(it->second);
            // An entry left by a destroyed object that had this address does not match. It stays
            // until its own timer fires and timerEvent() drops it.
            if (!matches(method, object, slotName)) {
                ++it;
                continue;
            }
            // The timer is stopped first because its id is read from the entry that the next line
            // erases.
            killTimer(method->first);
            m_methods.erase(method);
            // Erasing from a multimap invalidates only the erased iterator, so range.second stays
            // usable and the returned iterator continues the walk.
            it = m_objects.erase(it);
            // schedule() discards before it inserts, so a target has at most one call per name and
            // the search can stop here.
            if (slotName)
                return;
        }
    }

    // A repeating call counts as active until it is discarded or its target is destroyed.
    bool isActive(QObject *object, const char *slotName) const
    {
        auto range = m_objects.equal_range(object);
        for (auto it = range.first; it != range.second; ++it) {
            if (matches(m_methods.find(it->second), object, slotName))
                return true;
        }
        return false;
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        // A timer id without an entry is not a pending call and is left to the base class.
        auto found = event ? m_methods.find(event->timerId()) : m_methods.end();
        if (found == m_methods.end()) {
            QObject::timerEvent(event);
            return;
        }
        // Kept apart from the iterator, which forget() invalidates before the timer is killed
        // below.
        const int id = found->first;
        // The slot may schedule or discard calls, so work on a copy.
        const methodData call = found->second;
        // A single-shot call is gone before its slot runs: the slot may schedule
        // itself again, and isActive() already answers false. Its timer keeps
        // running until after the call so that a new call cannot reuse the id.
        // A repeating call of a destroyed target can never be discarded: drop it.
        const bool drop = call.singleShot || call.object.isNull();
        if (drop)
            forget(found);

        if (QObject *target = call.object.data())
            callSlot(target, call);

        // The slot cannot have stopped this timer through discard(), since its entry was already
        // gone, so it is killed here exactly once.
        if (drop)
            killTimer(id);
    }

private:
    using Methods = std::map<int, methodData>;

    // Accepts end(), so callers can pass the result of find() unchecked. The target is compared
    // through the QPointer, so a call whose target is destroyed matches no live object.
    bool matches(Methods::const_iterator method, QObject *object, const char *slotName) const
    {
        if (method == m_methods.end() || method->second.object.data() != object)
            return false;
        return !slotName || qstrcmp(method->second.method.constData(), slotName) == 0;
    }

    // Removes a call from both tables but leaves its timer running; timerEvent() kills that
    // afterwards. The lookup uses the stored address because the QPointer may already be null.
    void forget(Methods::iterator method)
    {
        auto range = m_objects.equal_range(method->second.address);
        for (auto it = range.first; it != range.second; ++it) {
            // Several calls can share one address, so the timer id picks the right pair.
            if (it->second == method->first) {
                m_objects.erase(it);
                break;
            }
        }
        m_methods.erase(method);
    }

    // The generic arguments only point into call.arguments, so `call` must outlive the invocation.
    // timerEvent() passes its local copy, which stays intact even if the slot reschedules itself.
    static void callSlot(QObject *target, const methodData &call)
    {
        if (call.arguments.size() > kMaxArguments) {
            ASSERT(call.arguments.size() <= kMaxArguments);
            return;
        }
        // An invalid value has no type name and so ends the argument list.
        QGenericArgument args[kMaxArguments];
        for (int i = 0; i < call.arguments.size(); ++i)
            args[i] = QGenericArgument(call.arguments.at(i).typeName(), call.arguments.at(i).constData());
        // With AutoConnection a target living in this thread runs before invokeMethod() returns;
        // for a target in another thread the call is queued there with copies of the arguments.
        QMetaObject::invokeMethod(target, call.method.constData(), Qt::AutoConnection, args[0], args[1],
                                  args[2], args[3], args[4], args[5], args[6], args[7], args[8]);
    }

    // Keyed by timer id. Each id here has exactly one pair in m_objects, and code that changes one
    // table must change the other.
    Methods m_methods;
    std::multimap<QObject *, int> m_objects;
};

} // namespace

class CDelayedCall::pimpl
{
public:
    // The calling thread's invoker; created on request only.
    CDelayedInvoker *invoker(bool create)
    {
        // Asked first because localData() would itself create an empty entry for a thread that has
        // none.
        if (m_invokers.hasLocalData())
            return m_invokers.localData();
        if (!create)
            return nullptr;
        auto *invoker = new CDelayedInvoker;
        m_invokers.setLocalData(invoker);
        return invoker;
    }

    void invoke(int nMsec, QObject *object, const char *slotName, bool bSingleShot,
                const QList<QVariant> &arguments)
    {
        // Checked before the invoker is requested, so a rejected call does not create one.
        if (!object || !slotName)
            return;
        invoker(true)->schedule(nMsec, object, slotName, bSingleShot, arguments);
    }

private:
    // Deletes a thread's invoker (and so its timers) when the thread ends.
    QThreadStorage<CDelayedInvoker *> m_invokers;
};

CDelayedCall::CDelayedCall() : d(new pimpl) {}

// The body runs before the member d is destroyed, so storage() already answers null when the
// thread storage goes away.
CDelayedCall::~CDelayedCall()
{
    s_instanceDestroyed.storeRelease(1);
}

CDelayedCall::pimpl *CDelayedCall::storage()
{
    // The flag is tested before the singleton is touched; the acquire pairs with the release in
    // the destructor.
    if (s_instanceDestroyed.loadAcquire())
        return nullptr;
    return Singleton<CDelayedCall>::instance().d.get();
}

void CDelayedCall::invoke(int nMsec, QObject *object, const char *slotName, bool bSingleShot)
{
    if (pimpl *p = storage())
        p->invoke(nMsec, object, slotName, bSingleShot, {});
}

// Works only inside functions that have parameters named nMsec, object, slotName and bSingleShot.
// The values keep their order, so a1 becomes the slot's first parameter.
#define LNVO3_INVOKE_WITH(...)                                                                      \
    do {                                                                                            \
        if (pimpl *p = storage())                                                                   \
            p->invoke(nMsec, object, slotName, bSingleShot, QList<QVariant>{__VA_ARGS__});          \
    } while (false)

// The number of values selects the overload and the last parameter is the repeat mode: (100, w,
// "f", 5, true) passes the single value 5 to a single-shot call.
void CDelayedCall::invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                                  bool bSingleShot)
{
    LNVO3_INVOKE_WITH(a1);
}

void CDelayedCall::invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                                  const QVariant &a2, bool bSingleShot)
{
    LNVO3_INVOKE_WITH(a1, a2);
}

void CDelayedCall::invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                                  const QVariant &a2, const QVariant &a3, bool bSingleShot)
{
    LNVO3_INVOKE_WITH(a1, a2, a3);
}

void CDelayedCall::invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                                  const QVariant &a2, const QVariant &a3, const QVariant &a4,
                                  bool bSingleShot)
{
    LNVO3_INVOKE_WITH(a1, a2, a3, a4);
}

void CDelayedCall::invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                                  const QVariant &a2, const QVariant &a3, const QVariant &a4,
                                  const QVariant &a5, bool bSingleShot)
{
    LNVO3_INVOKE_WITH(a1, a2, a3, a4, a5);
}

void CDelayedCall::invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                                  const QVariant &a2, const QVariant &a3, const QVariant &a4,
                                  const QVariant &a5, const QVariant &a6, bool bSingleShot)
{
    LNVO3_INVOKE_WITH(a1, a2, a3, a4, a5, a6);
}

void CDelayedCall::invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                                  const QVariant &a2, const QVariant &a3, const QVariant &a4,
                                  const QVariant &a5, const QVariant &a6, const QVariant &a7,
                                  bool bSingleShot)
{
    LNVO3_INVOKE_WITH(a1, a2, a3, a4, a5, a6, a7);
}

void CDelayedCall::invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                                  const QVariant &a2, const QVariant &a3, const QVariant &a4,
                                  const QVariant &a5, const QVariant &a6, const QVariant &a7,
                                  const QVariant &a8, bool bSingleShot)
{
    LNVO3_INVOKE_WITH(a1, a2, a3, a4, a5, a6, a7, a8);
}

void CDelayedCall::invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                                  const QVariant &a2, const QVariant &a3, const QVariant &a4,
                                  const QVariant &a5, const QVariant &a6, const QVariant &a7,
                                  const QVariant &a8, const QVariant &a9, bool bSingleShot)
{
    LNVO3_INVOKE_WITH(a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

#undef LNVO3_INVOKE_WITH

void CDelayedCall::discard(QObject *object, const char *slotName)
{
    if (!object)
        return;
    if (pimpl *p = storage()) {
        // A thread that never scheduled anything has nothing to cancel, so no invoker is created
        // for it.
        if (CDelayedInvoker *invoker = p->invoker(false))
            invoker->discard(object, slotName);
    }
}

bool CDelayedCall::isActive(QObject *object, const char *slotName)
{
    // A null name gives false here, whereas in discard() it stands for all calls of the target.
    if (!object || !slotName)
        return false;
    pimpl *p = storage();
    CDelayedInvoker *invoker = p ? p->invoker(false) : nullptr;
    return invoker && invoker->isActive(object, slotName);
}
