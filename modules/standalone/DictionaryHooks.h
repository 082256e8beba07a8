#pragma once
// The product's two filters of engine parameter dictionaries, installed by
// `main` in the engine adapter: the fixed engine settings every rendering
// gets, and the clean-up before a dictionary is compared or stored as state.
// Any thread; they only read their arguments.
#include <OrvaneFramework/Value.h>

Orvane::Dictionary applyDefaultParameters(const Orvane::Dictionary &dictionary, int rawKind, int imageFlags,
                                          int rotation);
Orvane::Dictionary cleanupStateParameters(const Orvane::Dictionary &dictionary, int rawKind, int imageFlags,
                                          int rotation);
