#pragma once

// The engine's log callback and the process-wide engine state around it: the
// two log thresholds, the engine-state word (whose lock is the engine lock,
// held for writing through a whole start or shutdown) and the shutdown.

#include "CLockedValue.h"

#include <OrvaneFramework/OrvaneTypes.h>

#include <cstdarg>

namespace CEutils {

// 0: the engine is not running; anything else: running (1 plus capability bits).
CLockedValue<int> &engineState();
// Records at or above it reach the logger and the script report (initially 4).
CLockedValue<int> &fileLogLevel();
// Records at or above it reach the Qt message output (initially 5: nothing).
CLockedValue<int> &consoleLogLevel();

// The smaller of the two thresholds: what the engine itself should let through.
int engineLogLevel();

// Handed to Orvane::SetLoggingToUseCallback; called from any engine thread.
void engineLogCallback(const char *origin, Orvane::LogLevel level, const char *format, va_list args);

// Ends the engine if it runs; safe when it never started and when called twice.
void shutdownCorrectionEngine();

} // namespace CEutils
