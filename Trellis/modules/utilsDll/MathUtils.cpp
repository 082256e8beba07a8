#include "MathUtils.h"

#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>

namespace {
// Below this a difference or length counts as nothing.
constexpr double kEpsilon = 1e-12;
// The relative tolerance of fuzzyEqual: 12 significant digits.
constexpr double kRelativeTolerance = 1e12;
} // namespace

bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * kRelativeTolerance <= std::min(std::abs(a), std::abs(b));
}

int roundHalfUp(double value)
{
    return int(std::floor(value + 0.5));
}

QRect roundHalfUp(const QRectF &rect)
{
    return QRect(roundHalfUp(rect.x()), roundHalfUp(rect.y()), roundHalfUp(rect.width()), roundHalfUp(rect.height()));
}

QList<QPointF> lineAndCircleIntersectionPoints(double x1, double y1, double x2, double y2, double cx,
                                               double cy, double r)
{
    const QPointF start(x1, y1);
    const QPointF delta(x2 - x1, y2 - y1);
    const double length = std::hypot(delta.x(), delta.y());
    if (std::abs(length) <= kEpsilon)
        return {};
    const QPointF u = delta / length;
    const double t = u.x() * (cx - x1) + u.y() * (cy - y1);
    const QPointF foot = start + t * u;
    const double h = std::hypot(foot.x() - cx, foot.y() - cy);
    if (r > h) {
        const double s = std::sqrt(r * r - h * h);
        return {start + (t - s) * u, start + (t + s) * u};
    }
    if (fuzzyEqual(h, r))
        return {foot};
    return {};
}

double roundWithPrecision(double value, int precision)
{
    if (precision <= 0 || value == 0.0)
        return double(qRound(value));
    const double p = std::pow(10.0, precision);
    double integral = 0.0;
    const double fraction = std::modf(value * p, &integral);
    if (std::abs(fraction) <= kEpsilon)
        return value;
    const double rounded = (integral + qRound(fraction)) / p;
    return fuzzyEqual(value, rounded) ? value : rounded;
}
