#pragma once
// Relates a point of a view widget to the points of the images it can show
// and back, so that the same image point stays under the mouse when the zoom
// changes, when a view switches between the initial and the result image and
// when several views move together.
//
// Frames: the initial image (the "before" scene, never cropped) and the
// result as shown (the "after" scene, cropped). The engine converts between
// the uncropped result and the initial image and gives the crop rectangle as
// fractions of the uncropped result (empty when cropping is off). Widget
// sizes are those of the view widget, not of its viewport.
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

class IProcessEngine;
class IViewInterface;

namespace ViewCoordinatesConverter {

// For a point in the view widget: its offset from the widget centre and the
// corresponding points of the initial image and of the shown result image.
// Without an engine or a view nothing is written.
void anchorPoints(IProcessEngine *engine, IViewInterface *view, const QPointF &widgetPoint, QSizeF *offset,
                  QPointF *beforePoint, QPointF *afterPoint);

// The point of the view's whole scene under a widget point (for an after
// view, crop is where its shown image starts; empty: none), and the point's
// offset from the widget centre.
QPointF scenePointUnder(IViewInterface *view, const QPointF &widgetPoint, const QRectF &crop, QSizeF *offset);
// A point of the uncropped result in the shown (cropped) frame of a result
// scene: moved by the crop and kept at 0 or more.
QPointF shownPoint(const QPointF &point, const QRectF &sceneRect, const QRectF &crop);

// The scroll ratios that put scenePoint at the widget centre shifted by
// offset, at zoomPercent; each within 0..1, 0.5 where the image fits.
QPointF relativeCenter(IViewInterface *view, const QRectF &sceneRect, const QPointF &scenePoint, QSizeF offset,
                       double zoomPercent);

// x rounded to the nearest integer, halves upwards (-2.5 gives -2).
double roundHalfUp(double x);

} // namespace ViewCoordinatesConverter
