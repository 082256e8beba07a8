#pragma once

// A logger double for the tests of every module: keeps every line as
// "<level> <text>" and installs itself as the library's logger for its
// lifetime. Safe to write from any thread.

#include "Log.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>

class CRecordingLogger : public ORVANE_NAMESPACE::ILoggerInterface
{
public:
    CRecordingLogger() { ORVANE_NAMESPACE::g_logger = this; }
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
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }
    // How many lines contain `part`.
    int count(const QString &part) const
    {
        int n = 0;
        for (const QString &line : lines())
            n += line.contains(part) ? 1 : 0;
        return n;
    }
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList found;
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
