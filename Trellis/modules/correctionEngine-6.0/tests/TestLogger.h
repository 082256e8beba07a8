/*
 * Collects log text in memory so that tests can count messages. Construction sets the global
 * logger pointer and destruction nulls it, without restoring an earlier logger. One mutex guards
 * the lines, so threads may write while a test reads.
 */
#pragma once

// A logger double: keeps every line ("level text") and is the process's
// logger for its lifetime. Install it before the first task runs.

#include "Log.h"

#include <QtCore/QStringList>

#include <mutex>

class CTestLogger : public ORVANE_NAMESPACE::ILoggerInterface
{
public:
    CTestLogger() { ORVANE_NAMESPACE::g_logger = this; }
    ~CTestLogger() override { ORVANE_NAMESPACE::g_logger = nullptr; }
    void flush() override {}
    void init(const std::string &, const std::string &, char) override {}
    void write(char level, const char *text) override
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_lines.append(QString(QLatin1Char(level)) + QLatin1Char(' ') + QString::fromUtf8(text));
    }
    QSharedPointer<ORVANE_NAMESPACE::ILoggerTrace> trace(const char *, const char *, int) override { return {}; }
    QStringList lines() const
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        return m_lines;
    }
    // Counts lines, not occurrences: a line holding the part twice adds one. It works on the copy
    // from lines() and takes no lock itself, since the mutex is not recursive.
    int count(const QString &part) const
    {
        int n = 0;
        for (const QString &line : lines())
            n += line.contains(part) ? 1 : 0;
        return n;
    }
    void clear()
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};
