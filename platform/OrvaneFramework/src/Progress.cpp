#include "OrvaneFramework/OrvaneTypes.h"
#include "OrvaneFramework/Progress.h"

#include <algorithm>

namespace Orvane {

Rect Rect::Intersect(const Rect &o) const
{
    const long long l = std::max<long long>(left, o.left);
    const long long t = std::max<long long>(top, o.top);
    const long long r = std::min<long long>(static_cast<long long>(left) + width, static_cast<long long>(o.left) + o.width);
    const long long b = std::min<long long>(static_cast<long long>(top) + height, static_cast<long long>(o.top) + o.height);
    if (r <= l || b <= t)
        return Rect();
    return Rect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t));
}

Testable::~Testable() = default;

Progress::Progress(Testable *test) : m_test(test) {}
Progress::~Progress() = default;

void Progress::Cancel() { m_cancelled.store(true, std::memory_order_release); }
Testable *Progress::GetCancellationTest() { return m_test; }

bool Progress::TestCancel()
{
    if (m_cancelled.load(std::memory_order_acquire))
        return true;
    if (m_test && m_test->isCancelled()) {
        Cancel();
        return true;
    }
    return false;
}

void Progress::AddCurrentProgress(double increment)
{
    if (!(increment > 0.0))
        return;
    double cur = m_value.load(std::memory_order_relaxed);
    while (!m_value.compare_exchange_weak(cur, std::min(1.0, cur + increment), std::memory_order_relaxed)) {
    }
}

void Progress::SetCurrentStep(double stepFraction) { (void)stepFraction; }
void Progress::EndCurrentStep() {}

double Progress::ProgressValue() const { return std::clamp(m_value.load(std::memory_order_relaxed), 0.0, 1.0); }

} // namespace Orvane
