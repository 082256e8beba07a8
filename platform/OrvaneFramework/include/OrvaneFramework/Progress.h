#pragma once

#include <atomic>

namespace Orvane {

class Testable
{
public:
    virtual bool isCancelled() = 0;
    virtual ~Testable();
};

// Progress and cancellation of one call. Poll TestCancel() only on the calling thread; worker
// threads read IsCancelRequested(), which reads an atomic flag.
class Progress
{
public:
    explicit Progress(Testable *test = nullptr);
    virtual ~Progress();

    virtual void Cancel();
    virtual Testable *GetCancellationTest();
    // The internal flag, or the Testable's answer (which then also sets the flag).
    virtual bool TestCancel();
    virtual void AddCurrentProgress(double increment);
    virtual void SetCurrentStep(double stepFraction);
    virtual void EndCurrentStep();

    // In 0..1.
    double ProgressValue() const;
    bool IsCancelRequested() const { return m_cancelled.load(std::memory_order_acquire); }

private:
    Testable *m_test;
    std::atomic<bool> m_cancelled{false};
    std::atomic<double> m_value{0.0};
};

} // namespace Orvane
