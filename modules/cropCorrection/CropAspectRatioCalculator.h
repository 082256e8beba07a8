#pragma once
// Where a dragged crop handle goes when the crop keeps a fixed aspect ratio
// and the pointer has left the result image: the opposite corner (or edge)
// stays, the ratio stays, the rectangle stays inside the bounds and never
// drops below the minimum size. Pure geometry, any thread.
#include <QtCore/QPointF>
#include <QtCore/QRectF>

class CCropAspectRatioCalculator
{
public:
    // Calculator handle numbers: 1 top-left, 2 top, 3 top-right, 4 right,
    // 5 bottom-left, 6 bottom, 7 bottom-right, 8 left.
    enum Handle { TopLeft = 1, Top, TopRight, Right, BottomLeft, Bottom, BottomRight, Left };

    // ratio: width / height, > 0. rect: the current crop; bounds: the result
    // image (only its width and height are read; the lower limits are 0).
    // point: the proposed handle position. Returns the new corner for a corner
    // handle, the new edge midpoint for an edge handle, (0, 0) for an unknown
    // handle.
    static QPointF calculate(int handle, double ratio, int minimumSize, const QRectF &rect,
                             const QRectF &bounds, const QPointF &point);
};
