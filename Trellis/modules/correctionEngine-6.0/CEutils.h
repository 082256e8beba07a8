#pragma once

// Process-wide hooks every parameter dictionary passes through: the main
// program installs its defaults (processing hook) and its clean-up (state
// hook) at start-up.

#include <OrvaneFramework/Value.h>

namespace CEutils {

// dictionary, raw kind, image capability flags, camera orientation (quarter turns).
typedef Orvane::Dictionary (*DictionaryHook)(const Orvane::Dictionary &, int, int, int);

// Null removes a hook. Any thread; callers read the hook under a lock.
void setProcessingHook(DictionaryHook hook);
void setStateHook(DictionaryHook hook);

// A copy of the dictionary passed through the processing hook (a plain copy without one).
Orvane::Dictionary filteredDictionary(const Orvane::Dictionary &dictionary, int rawKind, int flags, int rotation);
// The same through the state hook.
Orvane::Dictionary filteredStateDictionary(const Orvane::Dictionary &dictionary, int rawKind, int flags,
                                           int rotation);

} // namespace CEutils
