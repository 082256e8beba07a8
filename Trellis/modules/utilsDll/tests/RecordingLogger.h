/*
 * Captures what the library logs through its global logger pointer, for a test to read back.
 * Writing and reading share one list behind a mutex.
 */
#pragma once

// A logger double for tests: keeps every line and installs itself as the
// library's logger for its lifetime.

#include "Log.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>

class CRecordingLogger : public ORVANE_NAMESPACE::ILoggerInterface
{
public:
    CRecordingLogger() { ORVANE_NAMESPACE::g_logger = this; }
    // Sets the pointer to null, not to the logger before it, so two instances must not overlap.
    ~CRecordingLogger() override { ORVANE_NAMESPACE::g_logger = nullptr; }

    void flush() override {}
    void init(const std::string &, const std::string &, char) override {}
    void write(char level, const char *text) override
    {
        QMutexLocker lock(&m_mutex);
        m_lines.append(QString(QLatin1Char(level)) + QLatin1Char(' ') + QString::fromUtf8(text));
    }
    QSharedPointer<ORVANE_NAMESPACE::ILoggerTrace> trace(const char *, const char *, int) override { return {}; }

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList found;
        // lines() hands out a copy, so the search runs without the lock and a write() meanwhile
        // cannot disturb it.
        for (const QString &line : lines()) {
            if (line.startsWith(prefix))
                found.append(line);
        }
        return found;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};
