/*
 * Each object adds its lifetime to a per-name record in one write() call and prints it beside the
 * new average, while the static functions read or zero that same record.
 */
#include "PerformanceMeauser.h"

namespace ORVANE_NAMESPACE {

ThreadSafeVariable<QHash<QString, CPerformanceMeauser::avg>> CPerformanceMeauser::m_averageData;

CPerformanceMeauser::CPerformanceMeauser(const QString &name)
    : CPerformanceMeauser(QMessageLogger(nullptr, 0, nullptr, "default").debug(), name)
{
}

CPerformanceMeauser::CPerformanceMeauser(const QDebug &debug, const QString &name)
    : m_name(name), m_debug(debug)
{
    // Started last, after the members are built, so copying the stream and the name isn't
    // measured.
    m_timer.start();
}

CPerformanceMeauser::~CPerformanceMeauser()
{
    const quint64 elapsed = quint64(m_timer.elapsed());
    const quint64 average = m_averageData.write([&](QHash<QString, avg> &table) {
        // A new name starts with a zero record, and count is raised before the division, so the
        // divisor is at least 1. Runs of 10, 20 and 31 ms give 61 / 3 = 20.
        avg &record = table[m_name];
        record.count += 1;
        record.sumMs += elapsed;
        return record.sumMs / record.count;
    });
    const QString text = QStringLiteral("elapsed time (in milliseconds) of %1 = %2, avg time = %3")
                             .arg(m_name.isEmpty() ? QStringLiteral("unknown") : m_name)
                             .arg(elapsed)
                             .arg(average);
    // The stream hands the line on when its last copy, this member, goes.
    m_debug << text;
}

quint64 CPerformanceMeauser::avgElapsedTime(const QString &name)
{
    return m_averageData.read([&](const QHash<QString, avg> &table) -> quint64 {
        const auto it = table.constFind(name);
        if (it == table.constEnd())
            return 0;
        // A reset record has count 0; the divisor 1 then gives 0.
        return it->sumMs / (it->count ? it->count : 1);
    });
}

void CPerformanceMeauser::resetAvgElapsedTime(const QString &name)
{
    m_averageData.write([&](QHash<QString, avg> &table) {
        const auto it = table.find(name);
        if (it != table.end())
            *it = avg();
    });
}

} // namespace ORVANE_NAMESPACE
