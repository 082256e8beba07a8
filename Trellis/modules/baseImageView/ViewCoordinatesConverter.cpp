/*
 * Converts a point in a view widget to scene points of the Before and After images, and a scene
 * point back to scroll ratios. anchorPoints finds the scene point under the widget point, has the
 * engine convert it to the other image, and takes the crop shift off the After point.
 * relativeCenter takes a scene point, an offset from the widget's centre and a zoom, and gives the
 * ratios that put the point at that offset.
 */
#include "ViewCoordinatesConverter.h"

#include "IProcessEngine.h"
#include "IViewInterface.h"
#include "Log.h"

#include <cmath>

namespace ViewCoordinatesConverter {

namespace {

bool hasArea(const QRectF &r)
{
    return r.width() > 0 && r.height() > 0;
}

// Where the shown (cropped) image starts inside the uncropped scene, in scene units.
QPointF cropShift(const QRectF &scene, const QRectF &crop)
{
    if (!hasArea(crop))
        return QPointF();
    // With a scene 1000 wide and a crop at x 50 that is 500 wide, the shift is 1000 / 500 * 50 =
    // 100.
    return QPointF(scene.width() / crop.width() * crop.x(), scene.height() / crop.height() * crop.y());
}

// Position along one axis in view pixels of the whole image.
double scenePixel(double sceneExtent, double z, double widgetExtent, double ratio, double shift, double offset)
{
    if (sceneExtent * z - widgetExtent <= 0)
        return sceneExtent * z * 0.5 + z * shift + offset; // narrower than the view: centred
    // The ratio picks the view's centre: a scene of 2000 at z 0.5 in a 600-pixel widget with ratio
    // 0.25 gives (1000 - 600) * 0.25 + 300 = 400, before shift and offset.
    return (sceneExtent * z - widgetExtent) * ratio + widgetExtent * 0.5 + z * shift + offset;
}

double clampedShown(double value, double shift)
{
    // A point before the crop's left or top edge becomes 0.
    const double d = value - shift;
    return d > 0 ? roundHalfUp(d) : 0.0;
}

} // namespace

double roundHalfUp(double x)
{
    // Halves go up for negative values too: -2.5 gives -2, where std::round gives -3.
    return std::floor(x + 0.5);
}

QPointF scenePointUnder(IViewInterface *view, const QPointF &widgetPoint, const QRectF &crop, QSizeF *offset)
{
    double rx = 0.5;
    double ry = 0.5;
    view->scrollRatios(&rx, &ry);
    const double z = view->zoom() / 100.0;
    const QRectF s = view->sceneRect();
    const double w = view->width();
    const double h = view->height();
    const QSizeF off(widgetPoint.x() - w * 0.5, widgetPoint.y() - h * 0.5);
    const QPointF shift = view->isBeforeView() ? QPointF() : cropShift(s, crop);
    const double sx = scenePixel(s.width(), z, w, rx, shift.x(), off.width());
    const double sy = scenePixel(s.height(), z, h, ry, shift.y(), off.height());
    if (offset)
        *offset = off;
    // Back from view pixels to scene units; the zoom must not be zero, which anchorPoints checks
    // before calling.
    return QPointF(roundHalfUp(sx / z), roundHalfUp(sy / z));
}

QPointF shownPoint(const QPointF &point, const QRectF &sceneRect, const QRectF &crop)
{
    const QPointF shift = cropShift(sceneRect, crop);
    return QPointF(clampedShown(point.x(), shift.x()), clampedShown(point.y(), shift.y()));
}

void anchorPoints(IProcessEngine *engine, IViewInterface *view, const QPointF &widgetPoint, QSizeF *offset,
                  QPointF *beforePoint, QPointF *afterPoint)
{
    ASSERT_X_RETURN(engine, QStringLiteral("no process engine"));
    ASSERT_X_RETURN(view, QStringLiteral("no view"));
    ASSERT_X_RETURN(view->zoom() > 0, QStringLiteral("zero zoom"));
    const QRectF crop = engine->getEffectiveCropRect();
    QSizeF off;
    const QPointF p = scenePointUnder(view, widgetPoint, crop, &off);

    QPointF b;
    QPointF a;
    QRectF shownScene;
    if (!view->isBeforeView()) {
        a = p;
        // The point still includes the crop shift when the engine converts it; the shift comes off
        // only afterwards, in shownPoint.
        b = engine->convertPoint(a, AfterToBefore);
        shownScene = view->sceneRect();
    } else {
        b = p;
        a = engine->convertPoint(b, BeforeToAfter);
        // Without another visible view the rectangle stays empty, so the shift is 0 and the After
        // point is only rounded and kept from going negative.
        if (const IViewInterface *other = view->otherVisibleView())
            shownScene = other->sceneRect();
    }
    a = shownPoint(a, shownScene, crop);
    if (offset)
        *offset = off;
    if (beforePoint)
        *beforePoint = b;
    if (afterPoint)
        *afterPoint = a;
}

QPointF relativeCenter(IViewInterface *view, const QRectF &sceneRect, const QPointF &scenePoint, QSizeF offset,
                       double zoomPercent)
{
    ASSERT_X_RETURN_VALUE(view, QStringLiteral("no view"), QPointF(0.5, 0.5));
    const double z = zoomPercent / 100.0;
    const int w = view->width();
    const int h = view->height();
    const int w2 = w / 2;
    const int h2 = h / 2;
    double hr = 0.5;
    double vr = 0.5;
    const double hRange = sceneRect.width() * z - w;
    // Reverses scenePixel for a point without crop shift: scene point 800 at z 0.5, width 600 and
    // no offset gives (400 - 300) / 400 = 0.25. A scene that fits the view keeps 0.5.
    if (hRange > 0)
        hr = qBound(0.0, (scenePoint.x() * z - offset.width() - w2) / hRange, 1.0);
    // One pixel less than the height for an odd height.
    const double vRange = sceneRect.height() * z - 2 * h2;
    if (vRange > 0)
        vr = qBound(0.0, (scenePoint.y() * z - offset.height() - h2) / vRange, 1.0);
    return QPointF(hr, vr);
}

} // namespace ViewCoordinatesConverter
