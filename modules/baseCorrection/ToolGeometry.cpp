/*
 * Answers where a point stands relative to a rectangle and moves a dragged line back onto it. The
 * tests work side by side: a point is projected onto a side's line, then the foot is checked
 * against the side's ends. The line drag builds on both point functions, testing in the
 * rectangle's frame and shifting in the scene's.
 */
#include "ToolGeometry.h"

#include <QtGui/QPolygonF>

#include <array>
#include <cmath>

namespace ToolGeometry {
namespace {

constexpr double kFlat = 1e-7;

struct Side
{
    QPointF from;
    QPointF to;
};

// Left, top, right, bottom.
std::array<Side, 4> sidesOf(const QRectF &r)
{
    return {{{r.bottomLeft(), r.topLeft()},
             {r.topLeft(), r.topRight()},
             {r.topRight(), r.bottomRight()},
             {r.bottomLeft(), r.bottomRight()}}};
}

double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The foot of the perpendicular from p on the side's line.
QPointF footOn(const Side &side, const QPointF &p)
{
    // The two flat cases cover the sides of a rectangle. They also keep the division below from
    // meeting a zero length, as a side with equal ends returns here.
    if (std::abs(side.to.y() - side.from.y()) < kFlat)
        return QPointF(p.x(), side.from.y());
    if (std::abs(side.to.x() - side.from.x()) < kFlat)
        return QPointF(side.from.x(), p.y());
    const QPointF d = side.to - side.from;
    // The fraction of the way from `from` (0) to `to` (1). It is not clamped, so the foot can lie
    // beyond the ends; callers check that with withinExtent().
    const double t = QPointF::dotProduct(p - side.from, d) / QPointF::dotProduct(d, d);
    return side.from + t * d;
}

bool withinExtent(const Side &side, const QPointF &q, double margin)
{
    const double minX = std::min(side.from.x(), side.to.x()) - margin;
    const double maxX = std::max(side.from.x(), side.to.x()) + margin;
    const double minY = std::min(side.from.y(), side.to.y()) - margin;
    const double maxY = std::max(side.from.y(), side.to.y()) + margin;
    return q.x() >= minX && q.x() <= maxX && q.y() >= minY && q.y() <= maxY;
}

bool liesOnSide(const Side &side, const QPointF &p)
{
    const QPointF foot = footOn(side, p);
    return distance(p, foot) < kBorderTolerance && withinExtent(side, foot, kBorderTolerance);
}

} // namespace

bool pointInsideOrOnBorder(const QRectF &rect, const QPointF &p)
{
    const QPolygonF corners({rect.bottomLeft(), rect.topLeft(), rect.topRight(), rect.bottomRight()});
    if (corners.containsPoint(p, Qt::OddEvenFill))
        return true;
    // Catches points just outside: for a 200 by 100 rectangle at the origin, (200.05, 50) has its
    // foot at (200, 50), 0.05 away and within the tolerance.
    for (const Side &side : sidesOf(rect))
        if (liesOnSide(side, p))
            return true;
    return false;
}

std::optional<QPointF> nearestPointOnRectBorder(const QRectF &rect, const QPointF &p)
{
    // Written as negations so that a NaN size is refused too.
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return std::nullopt;
    const auto sides = sidesOf(rect);
    for (const Side &side : sides)
        if (liesOnSide(side, p))
            return footOn(side, p);

    std::optional<QPointF> best;
    for (const Side &side : sides) {
        const QPointF foot = footOn(side, p);
        // Only a foot on the side itself counts. From (250, 40) to that 200 by 100 rectangle, the
        // top and bottom feet fall past the ends, and (200, 40) at distance 50 beats (0, 40) at
        // 250. On a tie the earlier side stays.
        if (withinExtent(side, foot, 0.0) && (!best || distance(p, foot) < distance(p, *best)))
            best = foot;
    }
    if (best)
        return best;

    // No foot fits when p lies diagonally off a corner, as (230, 120) does; the nearest corner,
    // here (200, 100), is the answer.
    QPointF corner = rect.bottomLeft();
    for (const QPointF &c : {rect.topLeft(), rect.topRight(), rect.bottomRight()})
        if (distance(p, c) < distance(p, corner))
            corner = c;
    return corner;
}

std::optional<std::pair<QPointF, QPointF>> restrictedLineTargets(const QPointF &c1, const QPointF &c2,
                                                                const QRectF &imageRect, const PointMap &toImage,
                                                                const PointMap &toScene)
{
    const bool firstInside = pointInsideOrOnBorder(imageRect, toImage(c1));
    const bool secondInside = pointInsideOrOnBorder(imageRect, toImage(c2));
    if (firstInside && secondInside)
        return std::make_pair(c1, c2);

    std::pair<QPointF, QPointF> byFirst;
    if (!firstInside) {
        const auto k1 = nearestPointOnRectBorder(imageRect, toImage(c1));
        if (!k1)
            return std::nullopt;
        const QPointF s1 = toScene(*k1);
        // The shift is added in scene coordinates, so the line keeps its length and direction
        // there.
        byFirst = {s1, s1 + (c2 - c1)};
        if (secondInside)
            return byFirst;
    }
    const auto k2 = nearestPointOnRectBorder(imageRect, toImage(c2));
    if (!k2)
        return std::nullopt;
    const QPointF s2 = toScene(*k2);
    const std::pair<QPointF, QPointF> bySecond{s2 + (c1 - c2), s2};
    if (firstInside)
        return bySecond;
    // Both ends are outside from here on. With identity maps, (-20, 50) and (-10, 80) become (0,
    // 50) and (10, 80), which fits, so the first correction is taken.
    if (pointInsideOrOnBorder(imageRect, toImage(byFirst.second)))
        return byFirst;
    if (pointInsideOrOnBorder(imageRect, toImage(bySecond.first)))
        return bySecond;
    return std::nullopt;
}

} // namespace ToolGeometry
