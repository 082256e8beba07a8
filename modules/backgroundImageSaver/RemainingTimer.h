#pragma once
// The remaining-time estimate of a saving batch: fed with the batch's
// overall percentage, it smooths the measured milliseconds per percent and
// says how long the rest should take ("About 3 minutes remaining").
// GUI thread only.

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <memory>

class CRemainingTimer
{
public:
    CRemainingTimer();
    ~CRemainingTimer();
    CRemainingTimer(const CRemainingTimer &) = delete;
    CRemainingTimer &operator=(const CRemainingTimer &) = delete;

    // Begins the measurement with the batch's first percentage; once only.
    void start(double percent);
    // A percentage below the last one (files were added) restarts the smoothing.
    void setPercent(double percent);
    // Takes one speed sample; empty while there is nothing to say.
    QString remainingTimeText();

    // The texts of estimates of at least a minute and at least an hour;
    // minutesText gives "" from an hour on.
    static QString minutesText(qint64 ms);
    static QString hoursText(qint64 ms);
    // The text for a remaining time of ms milliseconds; "" below 0.
    static QString textForRemaining(qint64 ms);

    int sampleCount() const;
    double lastPercent() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
