#pragma once

// Drawing helpers shared by widgets and on-image tools. GUI thread, except
// compareImages, which touches no widget.

#include "utilsDll_global.h"

#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtGui/QIcon>

class QImage;
class QPainter;
class QPixmap;
class QWidget;

// The on-image cursors; the values are shared with the correction tools.
enum ToolCursorType {
    ToolCursorArrowDiagonalLeft = 0,
    ToolCursorArrowDiagonalRight = 1,
    ToolCursorArrowHorizontal = 2,
    ToolCursorArrowSquare = 3,
    ToolCursorArrowVertical = 4,
    ToolCursorRotationTop = 5,
    ToolCursorRotationBottom = 6,
};

namespace ORVANE_NAMESPACE {

// Results of compareImages. As bits: bit 0 = the images differ, bit 1 = the
// pixels were compared.
enum ImageCompareResult {
    ImageCompareNullImage = 0,
    ImageCompareSizeDiffers = 1,
    ImageCompareEqual = 2,
    ImageCompareDifferent = 3,
};

// Compares the colours of two images of any pixel format. `difference` (may
// be null) receives the mean absolute RGB difference in percent when the
// pixels were compared; the images count as equal when it is below
// `threshold`.
UTILSDLL_EXPORT int compareImages(const QImage &first, const QImage &second, double *difference, double threshold);

// Makes the background roles of the widget's palette transparent.
UTILSDLL_EXPORT void setWidgetFullTransparency(QWidget *widget);

// Centres a top-level window on its parent's screen (or the primary one) and
// raises it on the next pass of the event loop.
UTILSDLL_EXPORT void moveWindowToScreenCenter(QWidget *window, QWidget *parent);

// Evaluates the widget's style sheet again (after a dynamic property changed).
UTILSDLL_EXPORT void reapplyWidgetQss(QWidget &widget);

// The largest device pixel ratio among the screens, at least 1.0; computed
// once per process.
UTILSDLL_EXPORT double systemScalingFactor();

} // namespace ORVANE_NAMESPACE

// Draws a guide line from `start` to `end` of copies of `pixmap` (or of one
// copy stretched over the length), in device coordinates, clipped to `clip`
// when that has an area. Never upside down: lines pointing left are drawn
// from their other end.
UTILSDLL_EXPORT void drawToolLine(const QPointF &start, const QPointF &end, const QPixmap &pixmap, bool stretch,
                                  QPainter *painter, const QRectF &clip);

// The 23 x 24 pixmap of a tool cursor; null for an unknown type.
UTILSDLL_EXPORT QPixmap toolCursorPixmap(ToolCursorType type);

// Paints the icon into `rect`, keeping its aspect ratio unless `aspect` is
// Qt::IgnoreAspectRatio.
UTILSDLL_EXPORT void paintIcon(QPainter *painter, const QIcon &icon, const QRect &rect, Qt::AspectRatioMode aspect,
                               QIcon::Mode mode, QIcon::State state);

// The largest width and the largest height among the icon's sizes.
UTILSDLL_EXPORT QSize sizeOfIcon(const QIcon &icon, QIcon::Mode mode, QIcon::State state);
