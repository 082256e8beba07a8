#pragma once

// Reference points between the program and the correction engine: flat
// engine arrays of normalised doubles (x0, y0, x1, y1, ...) on one side,
// QPointF lists on the image on the other; the fixed order of keystoning
// lines; and the process-wide default keystoning point lists.
//
// Everything here may run on any thread. The default lists are refilled on
// the GUI thread while worker-thread tasks compare against them: a reader
// always gets one complete set (the set is swapped whole under a lock).

#include <OrvaneFramework/Value.h>

#include <QtCore/QPointF>
#include <QtCore/QSize>
#include <QtCore/QVector>

class IProcessEngine;

namespace CEutils {

// The three default lists of one set (upright or quarter-turned).
struct DefaultKeystoningPoints
{
    Orvane::ValueArray quadClockwise;
    Orvane::ValueArray quadCounterClockwise;
    Orvane::ValueArray eightPoints;
};

// The first call in the process fills the lists with the upright set.
void ensureDefaultKeystoningPoints();
// Remainders 1 and 3 of the rotation (quarter turns) take the quarter-turn set.
void setDefaultKeystoningPoints(int rotation);
// Copies of the lists in force; the snapshot gives all three of one set.
DefaultKeystoningPoints defaultKeystoningPoints();
Orvane::ValueArray defaultQuadPointsClockwise();
Orvane::ValueArray defaultQuadPointsCounterClockwise();
Orvane::ValueArray defaultEightPoints();
// Whether the points are one of the three lists in force.
bool isDefaultKeystoningPoints(const Orvane::ValueArray &points);

// Points outside 0..1 are written all the same, with an assertion.
Orvane::ValueArray normalizedPointsToValueArray(const QVector<QPointF> &points);
// Empty for an odd count; a pair that does not read as numbers is skipped.
QVector<QPointF> valueArrayToPoints(const Orvane::ValueArray &values);
// Empty for an empty size or list.
QVector<QPointF> normalizePoints(const QVector<QPointF> &pixelPoints, const QSize &imageSize);

// Eight points (four lines): the two vertical lines first, right then left,
// the first running upwards and the second downwards; then the upper and the
// lower line, each left to right. Four points: corners repaired pairwise.
// Any other count gives an empty list.
QVector<QPointF> orderKeystoningLinePoints(const QVector<QPointF> &points);

// The four corners (pixels of the uncorrected view) of the eight points of
// the keystoning tool (pixels of the corrected view) for the engine's
// keystoning mode 1, 2 or 3; empty on any failure.
QVector<QPointF> convert8To4KeystoningPoints(const QVector<QPointF> &points, int keystoningMode,
                                             IProcessEngine *engine);

} // namespace CEutils
