#pragma once

// Shared by the performance-logger tests: a logger double that keeps every
// line, and reading a report back.

#include "Log.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>

class CLinesLogger : public ORVANE_NAMESPACE::ILoggerInterface
{
public:
    CLinesLogger() { ORVANE_NAMESPACE::g_logger = this; }
    ~CLinesLogger() override { ORVANE_NAMESPACE::g_logger = nullptr; }

    void flush() override {}
    void init(const std::string &, const std::string &, char) override {}
    void write(char level, const char *text) override
    {
        lines.append(QString(QLatin1Char(level)) + QLatin1Char(' ') + QString::fromUtf8(text));
    }
    QSharedPointer<ORVANE_NAMESPACE::ILoggerTrace> trace(const char *, const char *, int) override { return {}; }

    QStringList lines; // GUI thread only in these tests
};

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
