/*
 * Turns a proposed handle position into one that keeps the crop rectangle at a fixed ratio of
 * width to height. calculate derives the smallest size, then passes corners to a helper each and
 * handles edges itself. A corner moves along the diagonal through the opposite corner, which stays
 * fixed; an edge keeps the opposite edge and the centre of the other axis. Only the size of the
 * bounds is used, so positions count from 0.
 */
#include "CropAspectRatioCalculator.h"

#include <Log.h>

#include <QtCore/QtMath>

namespace {

// The guide line through the proposed point along which top-left and
// bottom-right corners are projected onto the ratio diagonal.
const double kShallowSlope = 0.7;

struct Limits
{
    double minW;
    double minH;
};

// The shorter side gets m: 10 gives 20 x 10 at ratio 2 and 10 x 20 at ratio 0.5. In both cases
// minW is r times minH, so the corner helpers need to test the height only.
Limits minimumSizes(int m, double r)
{
    if (r > 1)
        return {m * r, double(m)};
    return {double(m), m / r};
}

QPointF topLeft(double r, const Limits &lim, const QRectF &rect, double W, const QPointF &p)
{
    Q_UNUSED(W)
    const double k = 1 / r, right = rect.x() + rect.width(), bottom = rect.y() + rect.height();
    // Where the guide line meets the diagonal. With right 120, bottom 60, ratio 2 and p (44, 10),
    // x is 40.8 / 1.2 = 34 and y is 17.
    double x = (p.y() + kShallowSlope * p.x() - (bottom - right * k)) / (kShallowSlope + k);
    double y = bottom - (right - x) * k;
    if (x < 0) {
        x = 0;
        y = bottom - right * k;
    }
    // Tested after x, since moving the corner to x = 0 can still leave it above the top; sliding
    // on along the diagonal then makes x positive.
    if (y < 0) {
        y = 0;
        x = right - r * bottom;
    } else if (x < 0) {
        x = 0;
    }
    // Also catches a pointer dragged past the fixed corner, where the height turns negative.
    // Coming last, the minimum takes precedence over the borders.
    if (bottom - y <= lim.minH)
        return QPointF(right - lim.minW, bottom - lim.minH);
    return QPointF(x, y);
}

QPointF topRight(double r, const Limits &lim, const QRectF &rect, double W, const QPointF &p)
{
    const double k = 1 / r, left = rect.x(), bottom = rect.y() + rect.height();
    // The guide line has slope 1 here, because this diagonal falls the other way.
    double x = (p.x() - p.y() + bottom + left * k) / (1 + k);
    double y = p.y() + (x - p.x());
    if (x > W) {
        x = W;
        y = bottom - (W - left) * k;
    }
    if (y < 0) {
        x = left + r * bottom;
        y = 0;
    }
    if (bottom - y <= lim.minH)
        return QPointF(left + lim.minW, bottom - lim.minH);
    return QPointF(x, y);
}

QPointF bottomLeft(double r, const Limits &lim, const QRectF &rect, double H, const QPointF &p)
{
    const double k = 1 / r, right = rect.x() + rect.width(), top = rect.y();
    // The same guide line as in topRight, with the top right corner fixed.
    double x = (p.x() - p.y() + top + right * k) / (1 + k);
    double y = p.y() + (x - p.x());
    if (x < 0) {
        x = 0;
        y = top + right * k;
    }
    if (y > H) {
        x = right - r * (H - top);
        y = H;
    } else if (x < 0) {
        x = 0;
    }
    if (y - top <= lim.minH)
        return QPointF(right - lim.minW, top + lim.minH);
    return QPointF(x, y);
}

QPointF bottomRight(double r, const Limits &lim, const QRectF &rect, double W, double H, const QPointF &p)
{
    const double k = 1 / r, left = rect.x(), top = rect.y();
    // Mirrors topLeft with the top left corner fixed and the limits at W and H.
    double x = (p.y() + kShallowSlope * p.x() - (top - left * k)) / (kShallowSlope + k);
    double y = top + (x - left) * k;
    if (x > W) {
        x = W;
        y = top + (W - left) * k;
    }
    if (y > H) {
        x = left + r * (H - top);
        y = H;
    }
    if (y - top <= lim.minH)
        return QPointF(left + lim.minW, top + lim.minH);
    return QPointF(x, y);
}

// The widest extent centred on c that stays inside [0, limit].
double centredExtent(double c, double limit)
{
    // Twice the distance to the nearer border: in a limit of 100, centre 30 gives 60 and centre 80
    // gives 40.
    const double d = limit - c;
    return qAbs(d) > c ? 2 * c : 2 * d;
}

} // namespace

QPointF CCropAspectRatioCalculator::calculate(int handle, double ratio, int minimumSize, const QRectF &rect,
                                              const QRectF &bounds, const QPointF &point)
{
    // Relies on TopLeft being the lowest and Left the highest handle value.
    ASSERT_X_RETURN_VALUE(handle >= TopLeft && handle <= Left, QStringLiteral("Bug!!!"), QPointF(0, 0));
    ASSERT(ratio > 0);

    const double r = ratio;
    const Limits lim = minimumSizes(minimumSize, r);
    const double W = bounds.width(), H = bounds.height();
    const double left = rect.x(), top = rect.y();
    const double right = left + rect.width(), bottom = top + rect.height();
    const double cx = left + rect.width() / 2, cy = top + rect.height() / 2;

    switch (handle) {
    case TopLeft:
        return topLeft(r, lim, rect, W, point);
    case TopRight:
        return topRight(r, lim, rect, W, point);
    case BottomLeft:
        return bottomLeft(r, lim, rect, H, point);
    case BottomRight:
        return bottomRight(r, lim, rect, W, H, point);
    case Top:
    case Bottom: {
        // The proposed coordinate is the new edge itself, so a pointer that
        // jumps past the top border still stops on it.
        double edge = point.y();
        double height;
        if (handle == Top) {
            edge = qMax(edge, 0.0);
            if (edge + lim.minH > bottom)
                edge = bottom - lim.minH;
            height = bottom - edge;
        } else {
            edge = qMin(edge, H);
            if (edge - lim.minH < top)
                edge = top + lim.minH;
            height = edge - top;
        }
        double width = height * r;
        // The width grows to both sides of cx, so the nearer border decides. At ratio 1 with cx
        // 70, W 100 and bottom 80, dragging Top to 0 asks for 80 but gets 60, and the edge stops
        // at 20.
        if (cx + width / 2 > W || cx - width / 2 < 0) {
            width = centredExtent(cx, W);
            height = width / r;
        }
        return handle == Top ? QPointF(cx, bottom - height) : QPointF(cx, top + height);
    }
    case Left:
    case Right: {
        double edge = point.x();
        double width;
        if (handle == Left) {
            edge = qMax(edge, 0.0);
            if (edge + lim.minW > right)
                edge = right - lim.minW;
            width = right - edge;
        } else {
            edge = qMin(edge, W);
            if (edge - lim.minW < left)
                edge = left + lim.minW;
            width = edge - left;
        }
        // The same steps as for Top and Bottom with the axes exchanged.
        double height = width / r;
        if (cy + height / 2 > H || cy - height / 2 < 0) {
            height = centredExtent(cy, H);
            width = r * height;
        }
        return handle == Left ? QPointF(right - width, cy) : QPointF(left + width, cy);
    }
    }
    return QPointF(0, 0);
}
