#pragma once
// Start and shutdown of the correction engine, once per process. The state
// word is held under one recursive lock for the whole start and the whole
// shutdown, so the two never interleave.
#include <QtCore/QtGlobal>

class QVariant;

namespace EngineStart {

// Memory pools in MB: a value that is not a positive number gives the
// default; large values are bounded so the byte count cannot overflow.
constexpr quint64 kDefaultPoolMB = 2048;
constexpr quint64 kMaxPoolMB = quint64(1) << 20; // 1 TB
quint64 poolSizeMB(const QVariant &stored);
// Engine log level (1 debug ... 4 error, higher silences); `fallback` when
// absent, 0 when not a number.
int logLevel(const QVariant &stored, int fallback);

// 0 not initialised, 1 initialised without a readable blur-shape package,
// 3 initialised with it.
int engineState();
// Starts the engine unless it runs, with the memory sizes and log levels of
// the settings store and no user interface; the state word afterwards.
// `initialiseFailed` (optional) is set when the engine refused to start.
int initialiseCorrectionEngine(bool *initialiseFailed = nullptr);
// Finalises the engine when it is initialised; any thread.
void shutdownCorrectionEngine();

// Thresholds of the engine's log records (engine levels; 4 = error).
int fileLogLevel();
int consoleLogLevel();

} // namespace EngineStart
