#pragma once

// A scoped timer for ad-hoc measurements: the time from construction to
// destruction is added to a process-wide table of averages kept per name, and
// "elapsed time (in milliseconds) of <name> = <ms>, avg time = <ms>" goes to a
// debug stream. Belongs to the thread that made it; the table is shared.

#include "ThreadSafeVariable.h"
#include "utilsDll_global.h"

#include <QtCore/QDebug>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QString>

namespace ORVANE_NAMESPACE {

class UTILSDLL_EXPORT CPerformanceMeauser
{
public:
    // Writes to a plain debug message stream (category "default").
    explicit CPerformanceMeauser(const QString &name);
    CPerformanceMeauser(const QDebug &debug, const QString &name);
    ~CPerformanceMeauser();
    CPerformanceMeauser(const CPerformanceMeauser &) = delete;
    CPerformanceMeauser &operator=(const CPerformanceMeauser &) = delete;

    // The name's average in ms, rounded down; 0 for a name never measured.
    static quint64 avgElapsedTime(const QString &name);
    // Clears the name's record (it stays, with no measurement).
    static void resetAvgElapsedTime(const QString &name);

    struct avg
    {
        quint64 count = 0;
        quint64 sumMs = 0;
    };

private:
    static ThreadSafeVariable<QHash<QString, avg>> m_averageData;

    QString m_name;
    QDebug m_debug;
    QElapsedTimer m_timer;
};

} // namespace ORVANE_NAMESPACE
