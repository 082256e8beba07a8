/*
 * Computes the geometry for levelling by a drawn line, as free functions that keep no state. One
 * scales a point by the engine's stretch settings, one turns two points into a signed tilt in
 * degrees, one adds an angle change within a limit, and one cuts or moves a line to fit a
 * rectangle. Points too close together and non-finite sums are caught here, so they do not become
 * an angle.
 */
#include "HorizonGeometry.h"

#include "CEParameterKeys.h"

#include <OrvaneFramework/Value.h>

#include <QtCore/QLineF>
#include <QtCore/QVector>

#include <cmath>

namespace HorizonGeometry {

namespace {

int intParameter(const Orvane::Dictionary &result, const CCEDualString &key, int absent)
{
    bool ok = false;
    const int value = result.GetValueForKey(key.toStdString()).AsInt(&ok);
    return ok ? value : absent;
}

bool contains(const QRectF &rect, const QPointF &p)
{
    return p.x() >= rect.left() && p.x() <= rect.right() && p.y() >= rect.top() && p.y() <= rect.bottom();
}

// Bounded crossings of the segment a-b with the rectangle's sides, walked
// top-left, top-right, bottom-right, bottom-left, ends included.
QVector<QPointF> borderCrossings(const QPointF &a, const QPointF &b, const QRectF &rect)
{
    const QPointF corners[] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    const QLineF segment(a, b);
    QVector<QPointF> crossings;
    for (int i = 0; i < 4; ++i) {
        QPointF at;
        if (segment.intersects(QLineF(corners[i], corners[(i + 1) % 4]), &at) != QLineF::BoundedIntersection)
            continue;
        // A crossing at a corner lies on two sides; it counts once.
        bool known = false;
        for (const QPointF &p : crossings)
            known = known || QLineF(p, at).length() < kDegenerateLength;
        if (!known)
            crossings.append(at);
    }
    return crossings;
}

} // namespace

QPointF compensateKeystoningStretch(const Orvane::Dictionary &result, const QPointF &point)
{
    // A missing or non-integer ratio reads as 0, which returns the point unchanged.
    const int h = intParameter(result, kCEKeystoningHVRatio, 0);
    const int i = intParameter(result, kCEKeystoningBlendingIntensity, 100);
    int s = intParameter(result, kCEKeystoningScale, 100);
    if (h == 0 || i == 0)
        return point;
    if (s <= 0)
        s = 100;
    // Opposite ratios give reciprocal factors: 50 gives 1.5 and -50 gives 1/1.5. At intensity and
    // scale 100, x stays as it is and y is divided by r.
    double r = 1.0 + std::abs(h) / 100.0;
    if (h < 0)
        r = 1.0 / r;
    const double intensity = i;
    const double scale = s;
    return QPointF(point.x() * (intensity / scale + 1.0 - intensity / 100.0),
                   point.y() * (intensity / (r * scale) + 1.0 - intensity / 100.0));
}

double lineTilt(int mode, const QPointF &p1, const QPointF &p2)
{
    QPointF a = p1;
    QPointF b = p2;
    // Ordering the ends left to right, or top to bottom, makes the result independent of the
    // direction the line was drawn in.
    if ((mode == 1 && p1.x() > p2.x()) || (mode == 2 && p1.y() > p2.y()))
        std::swap(a, b);
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN length also returns 0.
    if (!(length >= kDegenerateLength))
        return 0.0;
    // t is the unsigned angle to the horizontal, 0 to 90. In mode 1, (0,0) to (100,10) gives about
    // -5.7; in mode 2, (0,0) to (-10,100) has t near 84.3 and also gives about -5.7.
    const double t = std::acos(std::min(1.0, std::abs(dx) / length)) * 180.0 / M_PI;
    if (mode == 1)
        return dy > 0 ? -t : t;
    if (mode == 2)
        return dx < 0 ? -(90.0 - t) : 90.0 - t;
    return t;
}

double limitedAngle(double current, double delta)
{
    const double sum = current + delta;
    if (!std::isfinite(sum))
        return current;
    return std::max(-kAngleLimit, std::min(kAngleLimit, sum));
}

bool fitLineIntoRect(QPointF &a, QPointF &b, const QRectF &rect)
{
    const bool aInside = contains(rect, a);
    const bool bInside = contains(rect, b);
    if (aInside && bInside)
        return true;
    const QVector<QPointF> crossings = borderCrossings(a, b, rect);
    if (crossings.size() == 2) {
        // The ends follow the order of the side walk, so a and b may trade places.
        a = crossings.first();
        b = crossings.last();
        return true;
    }
    if (crossings.size() == 1) {
        (aInside ? b : a) = crossings.first();
        return true;
    }
    // Through the centre in the same direction, reaching past every border.
    const QPointF c = rect.center();
    QPointF from;
    QPointF to;
    if (a.y() == b.y()) {
        from = QPointF(rect.right(), c.y());
        to = QPointF(rect.left(), c.y());
    } else if (a.x() == b.x()) {
        from = QPointF(c.x(), rect.bottom());
        to = QPointF(c.x(), rect.top());
    } else {
        const double k = (a.y() - b.y()) / (a.x() - b.x());
        // Far enough out that both crossings are bounded.
        const double reach = rect.width() + rect.height() / std::max(std::abs(k), 1e-12);
        from = QPointF(c.x() + reach, c.y() + k * reach);
        to = QPointF(c.x() - reach, c.y() - k * reach);
    }
    const QVector<QPointF> through = borderCrossings(from, to, rect);
    // On failure a and b keep their old values.
    if (through.size() < 2 || QLineF(through[0], through[1]).length() < kDegenerateLength)
        return false;
    a = through[0];
    b = through[1];
    return true;
}

} // namespace HorizonGeometry
