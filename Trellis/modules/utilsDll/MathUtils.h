#pragma once

// Stateless geometry and rounding helpers; any thread.

#include "utilsDll_global.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRect>

// The points where the (unbounded) line through (x1, y1) and (x2, y2) meets
// the circle of centre (cx, cy) and radius r: two points ordered from the
// first given point towards the second, one for a tangent, none otherwise or
// when the two points coincide.
UTILSDLL_EXPORT QList<QPointF> lineAndCircleIntersectionPoints(double x1, double y1, double x2, double y2,
                                                               double cx, double cy, double r);

// value rounded to precision decimals, halves upwards (towards +infinity).
// A precision of 0 or less rounds to a whole number through a 32-bit int.
UTILSDLL_EXPORT double roundWithPrecision(double value, int precision);

// |a - b| x 10^12 <= min(|a|, |b|): equal to 12 significant digits; 0 equals
// only exactly 0.
UTILSDLL_EXPORT bool fuzzyEqual(double a, double b);

// The nearest whole number, halves upwards.
UTILSDLL_EXPORT int roundHalfUp(double value);
// x, y, width and height each rounded that way.
UTILSDLL_EXPORT QRect roundHalfUp(const QRectF &rect);
