#pragma once
// The measurement behind the horizon line tool, on plain values: the tilt of
// a reference line, the keystoning stretch taken out of its points, and the
// line fitted back into the visible scene after the picture changed.
// Angles are in degrees, clockwise positive (as the engine takes
// "KeystoningHorizon"): a horizontal line rising to the right measures > 0.
#include <QtCore/QPointF>
#include <QtCore/QRectF>

namespace Orvane {
class Dictionary;
}

namespace HorizonGeometry {

// A line shorter than this has no direction.
constexpr double kDegenerateLength = 1e-7;
constexpr double kAngleLimit = 90.0;

// Takes the keystoning stretch of the engine's result parameters
// ("KeystoningHVRatio", "KeystoningBlendingIntensity", "KeystoningScale") out
// of a scene point. A scale of 0 or below, which no valid state holds, reads
// as the default 100.
QPointF compensateKeystoningStretch(const Orvane::Dictionary &result, const QPointF &point);

// The angle the line p1-p2 adds to the current rotation: in mode 1 it is to
// become horizontal, in mode 2 vertical; any other mode gives its
// inclination from the horizontal. 0 for a line without direction.
double lineTilt(int mode, const QPointF &p1, const QPointF &p2);

// current + delta within -90..90; a non-finite sum keeps `current`.
double limitedAngle(double current, double delta);

// Pulls the line a-b into `rect`: an end outside moves to where the line
// crosses the border; a line that misses the rectangle is replaced by one
// through its centre in the same direction, from border to border. False,
// with a and b unchanged, when no such line exists (a rectangle without area).
bool fitLineIntoRect(QPointF &a, QPointF &b, const QRectF &rect);

} // namespace HorizonGeometry
