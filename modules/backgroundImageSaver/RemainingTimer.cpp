/*
 * Estimates the time left from the elapsed milliseconds per percent and words it in seconds,
 * minutes or hours. start() sets the first percentage and the clock, setPercent() keeps the
 * progress current, and remainingTimeText() smooths the speed and passes the result to the text
 * functions, which hand a value on when rounding lifts it into the next unit.
 */
#include "RemainingTimer.h"

#include <Log.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QVarLengthArray>

namespace {
constexpr qint64 kMinute = 60000;
constexpr qint64 kHour = 3600000;
} // namespace

struct CRemainingTimer::Data
{
    double lastPercent = 0.0;
    // Milliseconds per percent; the next estimate uses only the last value and the count.
    QVarLengthArray<double, 100> samples;
    std::unique_ptr<QElapsedTimer> elapsed;

    double rawSpeed() const
    {
        if (!elapsed || lastPercent == 0.0)
            return 0.0;
        return double(elapsed->elapsed()) / lastPercent;
    }
};

CRemainingTimer::CRemainingTimer()
    : d(std::make_unique<Data>())
{
}

CRemainingTimer::~CRemainingTimer() = default;

int CRemainingTimer::sampleCount() const
{
    return d->samples.size();
}

double CRemainingTimer::lastPercent() const
{
    return d->lastPercent;
}

void CRemainingTimer::start(double percent)
{
    if (d->elapsed)
        return;
    d->lastPercent = 0.0;
    // Runs before the clock exists, so setPercent records no sample.
    setPercent(percent);
    d->samples.clear();
    d->elapsed = std::make_unique<QElapsedTimer>();
    d->elapsed->start();
}

void CRemainingTimer::setPercent(double percent)
{
    const double p = qBound(0.0, percent, 100.0);
    // qFuzzyCompare is unsuitable for comparing with zero, so zeros are left to the exact test.
    if (p == d->lastPercent || (d->lastPercent != 0.0 && p != 0.0 && qFuzzyCompare(p, d->lastPercent)))
        return;
    if (d->elapsed && p < d->lastPercent) {
        d->samples.clear();
        // Taken before lastPercent changes, so the old speed seeds the new smoothing: 30 s at 60%
        // gives 500.
        const double sample = d->rawSpeed();
        if (sample != 0.0)
            d->samples.append(sample);
    }
    d->lastPercent = p;
}

// Each call that finds a speed adds a sample, so calling it more often changes the smoothing. With
// that seed of 500 and a drop to 40%, the raw speed is 750, w is 2/3, the smoothed speed about
// 667, and the remaining 60% takes 40 seconds.
QString CRemainingTimer::remainingTimeText()
{
    if (d->lastPercent == 0.0)
        return QString();
    double s = d->rawSpeed();
    qint64 remaining = 0;
    if (s != 0.0) {
        const int n = d->samples.size();
        if (n > 0) {
            const double w = 2.0 / (n + 2);
            s = w * s + (1.0 - w) * d->samples.last();
        }
        d->samples.append(s);
        remaining = qRound64((100.0 - d->lastPercent) * d->samples.last());
    }
    return textForRemaining(remaining);
}

QString CRemainingTimer::textForRemaining(qint64 r)
{
    if (r < 0)
        return QString();
    if (r < kMinute) {
        const qint64 seconds = r / 1000 + (r % 1000 > 499 ? 1 : 0);
        if (seconds < 2)
            return QCoreApplication::translate("CRemainingTimer", "About 1 second remaining");
        // From 59500 ms the rounding gives 60 seconds, which reads as one minute.
        if (seconds * 1000 > kMinute - 1)
            return minutesText(kMinute);
        return QCoreApplication::translate("CRemainingTimer", "About %1 seconds remaining").arg(seconds);
    }
    const QString minutes = minutesText(r);
    return minutes.isEmpty() ? hoursText(r) : minutes;
}

QString CRemainingTimer::minutesText(qint64 ms)
{
    ASSERT_X(ms >= kMinute, QStringLiteral("less than a minute"));
    if (ms > kHour - 1)
        return QString();
    const qint64 minutes = ms / kMinute + (ms % kMinute >= 30000 ? 1 : 0);
    ASSERT_X(minutes >= 1, QStringLiteral("less than a minute"));
    if (minutes < 2)
        return QCoreApplication::translate("CRemainingTimer", "About 1 minute remaining");
    // From 3570000 ms the rounding gives 60 minutes, which reads as one hour.
    if (minutes * kMinute > kHour - 1)
        return hoursText(kHour);
    return QCoreApplication::translate("CRemainingTimer", "About %1 minutes remaining").arg(minutes);
}

QString CRemainingTimer::hoursText(qint64 ms)
{
    ASSERT_X_RETURN_VALUE(ms > kHour - 1, QStringLiteral("less than an hour"), QString());
    const qint64 hours = ms / kHour;
    const qint64 rest = ms % kHour;
    // From the half hour on the next full hour becomes the upper bound: 5400000 ms reads "Less
    // than 2 hours remaining".
    if (rest > kHour / 2 - 1)
        return QCoreApplication::translate("CRemainingTimer", "Less than %1 hours remaining").arg(hours + 1);
    if (ms >= 2 * kHour)
        return QCoreApplication::translate("CRemainingTimer", "About %1 hours remaining").arg(hours);
    return QCoreApplication::translate("CRemainingTimer", "About 1 hour remaining");
}
