#pragma once

#include <ILoggerInterface.h>

#include <atomic>
#include <mutex>
#include <string>

namespace ORVANE_NAMESPACE {

// Rank of a level character: higher is more severe (see ILoggerInterface).
int levelRank(char level);

// The process-wide file logger. Each line is formatted completely and handed
// to the kernel in one write(2) on an O_APPEND descriptor while the lock is
// held, so lines of different threads never interleave and nothing waits in
// a user-space buffer when the process dies.
//
// Line format: "<UTC time, ISO 8601 with ms>Z [<thread id>] <level> <text>";
// line breaks inside the text continue on lines that start with a tab.
class CFileLogger final : public ILoggerInterface
{
public:
    CFileLogger();
    ~CFileLogger() override;
    CFileLogger(const CFileLogger &) = delete;
    CFileLogger &operator=(const CFileLogger &) = delete;

    void flush() override;
    void init(const std::string &folder, const std::string &name, char level) override;
    void write(char level, const char *text) override;
    QSharedPointer<ILoggerTrace> trace(const char *file, const char *function, int line) override;

    // The file written to; empty before a successful init.
    std::string filePath() const;

private:
    mutable std::mutex m_mutex;
    int m_fd = -1;           // guarded by m_mutex
    std::string m_filePath;  // guarded by m_mutex
    std::atomic<int> m_minRank;
};

} // namespace ORVANE_NAMESPACE
