#pragma once

#include "OrvaneTypes.h"

#include <cstdarg>

namespace Orvane {

typedef void (*LogCallback)(const char *origin, LogLevel level, const char *format, va_list args);

// The callback may be called from any thread, concurrently.
void SetLoggingToUseCallback(LogCallback callback);
// Records below `level` are dropped, for the callback and the default (stderr) logger.
void SetDefaultLoggerMinimumLevel(int level);
int GetDefaultLoggerMinimumLevel();
// Back to stderr; the callback is never called after this returns.
void ResetToDefaultLogger();

void Log(const char *origin, LogLevel level, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
void LogV(const char *origin, LogLevel level, const char *format, va_list args);

} // namespace Orvane
