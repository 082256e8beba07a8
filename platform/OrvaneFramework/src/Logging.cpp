#include "OrvaneFramework/Logging.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

namespace Orvane {

namespace {

// The shared lock is held around every callback call, so ResetToDefaultLogger (exclusive)
// returns only after calls in flight have finished.
std::shared_mutex g_lock;
LogCallback g_callback = nullptr;
std::atomic<int> g_minLevel{kLogLevelInfo};
std::mutex g_stderrLock;

const char *levelName(LogLevel level)
{
    switch (level) {
    case kLogLevelDebug: return "debug";
    case kLogLevelInfo: return "info";
    case kLogLevelWarning: return "warning";
    default: return "error";
    }
}

} // namespace

void SetLoggingToUseCallback(LogCallback callback)
{
    std::unique_lock<std::shared_mutex> lock(g_lock);
    g_callback = callback;
}

void SetDefaultLoggerMinimumLevel(int level) { g_minLevel.store(level, std::memory_order_relaxed); }
int GetDefaultLoggerMinimumLevel() { return g_minLevel.load(std::memory_order_relaxed); }

void ResetToDefaultLogger()
{
    std::unique_lock<std::shared_mutex> lock(g_lock);
    g_callback = nullptr;
}

void LogV(const char *origin, LogLevel level, const char *format, va_list args)
{
    if (level < g_minLevel.load(std::memory_order_relaxed) || !format)
        return;
    if (!origin)
        origin = "OrvaneFramework";
    std::shared_lock<std::shared_mutex> lock(g_lock);
    if (g_callback) {
        va_list copy;
        va_copy(copy, args);
        g_callback(origin, level, format, copy);
        va_end(copy);
        return;
    }
    lock.unlock();
    char buf[2048];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(buf, sizeof buf, format, copy);
    va_end(copy);
    std::lock_guard<std::mutex> out(g_stderrLock);
    std::fprintf(stderr, "[%s] %s: %s\n", levelName(level), origin, buf);
}

void Log(const char *origin, LogLevel level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(origin, level, format, args);
    va_end(args);
}

} // namespace Orvane
