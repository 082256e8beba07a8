#pragma once
// Plane geometry of the on-image tools: the tolerant inside test, the nearest
// point of a rectangle's border, and the whole-line drag that keeps both ends
// of a line on the picture. Plain values in, plain values out.
#include <QtCore/QPointF>
#include <QtCore/QRectF>

#include <functional>
#include <optional>
#include <utility>

namespace ToolGeometry {

// Distance within which a point counts as lying on a rectangle's border.
constexpr double kBorderTolerance = 0.1;

// Inside the rectangle, or within kBorderTolerance of one of its sides.
bool pointInsideOrOnBorder(const QRectF &rect, const QPointF &p);

// The point of the rectangle's border nearest to p (p itself, projected, when
// it lies on a side). None for a rectangle without area.
std::optional<QPointF> nearestPointOnRectBorder(const QRectF &rect, const QPointF &p);

using PointMap = std::function<QPointF(const QPointF &)>;

// Targets for the two ends of a line dragged to the candidates c1 and c2 so
// that both stay inside imageRect, which lies in the frame reached by toImage
// (toScene maps back). A candidate outside is pulled onto the nearest border
// point and the other end shifted by the same amount; when both are outside,
// the first end's correction wins if it keeps the second inside, else the
// second's if it keeps the first inside. None: the step is dropped.
std::optional<std::pair<QPointF, QPointF>> restrictedLineTargets(const QPointF &c1, const QPointF &c2,
                                                                const QRectF &imageRect, const PointMap &toImage,
                                                                const PointMap &toScene);

} // namespace ToolGeometry
