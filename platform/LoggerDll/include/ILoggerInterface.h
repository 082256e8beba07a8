#pragma once

#include <QtCore/QSharedPointer>

#include <string>

namespace ORVANE_NAMESPACE {

// A trace object: lives from construction to destruction of the shared
// pointer that trace() returns, and logs both ends.
class ILoggerTrace
{
public:
    virtual ~ILoggerTrace() = default;
};

// What the logger library implements; the library owns the object, which
// lives until the process ends. Every operation is thread-safe.
class ILoggerInterface
{
public:
    virtual ~ILoggerInterface() = default;
    // Flushes everything written so far to the log file.
    virtual void flush() = 0;

    // Starts logging into `folder` (created when missing) under the file name
    // `name`; only lines at `level` or more severe are kept.
    virtual void init(const std::string &folder, const std::string &name, char level) = 0;
    // Writes one line. `text` is UTF-8 and valid only during the call.
    virtual void write(char level, const char *text) = 0;
    virtual QSharedPointer<ILoggerTrace> trace(const char *file, const char *function, int line) = 0;
};

} // namespace ORVANE_NAMESPACE

// The logger library's one export: returns its process-wide logger.
extern "C" typedef ORVANE_NAMESPACE::ILoggerInterface *(*LoggerInstanceFunction)();
