/*
 * Keeps two process-wide function pointers and passes parameter dictionaries through them. The
 * setters replace a pointer under the exclusive lock, and both filter functions go through
 * throughHook(), which reads the pointer under the shared lock and calls it afterwards.
 */
#include "CEutils.h"

#include <mutex>
#include <shared_mutex>

namespace {

std::shared_mutex &hooksLock()
{
    static std::shared_mutex s_lock;
    return s_lock;
}
CEutils::DictionaryHook s_processingHook = nullptr;
CEutils::DictionaryHook s_stateHook = nullptr;

// The slot comes by reference so that the pointer is read under the lock; passed by value, it
// would be read before the lock is taken.
Orvane::Dictionary throughHook(CEutils::DictionaryHook const &slot, const Orvane::Dictionary &dictionary,
                               int rawKind, int flags, int rotation)
{
    CEutils::DictionaryHook hook = nullptr;
    {
        std::shared_lock<std::shared_mutex> locker(hooksLock());
        hook = slot;
    }
    // Called with the lock released, so a hook may itself install or remove hooks without
    // deadlock. A hook that was just replaced can therefore still be running when its setter
    // returns.
    return hook ? hook(dictionary, rawKind, flags, rotation) : dictionary;
}

} // namespace

namespace CEutils {

void setProcessingHook(DictionaryHook hook)
{
    std::unique_lock<std::shared_mutex> locker(hooksLock());
    s_processingHook = hook;
}

void setStateHook(DictionaryHook hook)
{
    std::unique_lock<std::shared_mutex> locker(hooksLock());
    s_stateHook = hook;
}

Orvane::Dictionary filteredDictionary(const Orvane::Dictionary &dictionary, int rawKind, int flags, int rotation)
{
    return throughHook(s_processingHook, dictionary, rawKind, flags, rotation);
}

Orvane::Dictionary filteredStateDictionary(const Orvane::Dictionary &dictionary, int rawKind, int flags,
                                           int rotation)
{
    return throughHook(s_stateHook, dictionary, rawKind, flags, rotation);
}

} // namespace CEutils
