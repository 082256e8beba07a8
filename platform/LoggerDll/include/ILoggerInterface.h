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
//
// Levels are single characters, from the most verbose to the most severe:
// 'T' trace, 'D' debug/information, 'I' info, 'W' warning, 'E' error,
// 'F' fatal (either case). Any other character counts as 'D'.
class ILoggerInterface
{
public:
    virtual ~ILoggerInterface() = default;
    // Makes everything written so far durable in the log file.
    virtual void flush() = 0;

    // Starts logging into `folder` (created when missing) into the file
    // `name` + ".log", appending; only lines at `level` or more severe are
    // kept. A later call switches to the new file. Lines written before the
    // first call are dropped.
    virtual void init(const std::string &folder, const std::string &name, char level) = 0;
    // Writes one line. `text` is UTF-8 and valid only during the call.
    virtual void write(char level, const char *text) = 0;
    // Logs the entry now and the exit when the last reference goes (level 'T').
    virtual QSharedPointer<ILoggerTrace> trace(const char *file, const char *function, int line) = 0;
};

} // namespace ORVANE_NAMESPACE

// The logger library's one export: returns its process-wide logger.
extern "C" typedef ORVANE_NAMESPACE::ILoggerInterface *(*LoggerInstanceFunction)();
