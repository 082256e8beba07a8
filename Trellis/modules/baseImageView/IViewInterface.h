#pragma once
// An image view as the zoom controller, the hand tool, the position controller,
// the gesture manager and the main window see it. The concrete view is
// CBaseGraphicsView; its signals (zoomIn, mousePressSignal, updateCenters, ...)
// are reached by name on the object that graphicsView() returns.
//
// GUI thread only.
#include <QtWidgets/QGraphicsView>

class QCursor;
class QPoint;
class QRectF;

class IViewInterface : public QGraphicsView
{
    Q_OBJECT
public:
    using QGraphicsView::QGraphicsView;
    ~IViewInterface() override = default;

    // Percentage at which the whole scene fits in the view (at most 100).
    virtual double fitToViewZoom() = 0;
    // Current zoom percentage (scale factor x 100).
    virtual double zoom() const = 0;
    virtual void setZoom(double percent) = 0;
    virtual bool isViewVisible() const = 0;
    // True while the view shows the initial ("Before") image.
    virtual bool isBeforeView() const = 0;
    // Scroll bar positions as fractions 0..1 of their ranges.
    virtual void setScrollRatios(double h, double v) = 0;
    virtual void scrollRatios(double *h, double *v) const = 0;
    virtual void scrollBy(int dx, int dy) = 0;
    // A positive duration shows the cursor for that long, then restores the previous one.
    virtual void setViewCursor(const QCursor &cursor, int durationMs) = 0;
    virtual bool isSliderItemAt(const QPoint &viewPos) const = 0;
    // While frozen, high-resolution requests are held back; unfreezing sends one if any was held.
    virtual void setHiResUpdatesFrozen(bool frozen) = 0;
    // Another visible view of the same window, or null.
    virtual IViewInterface *otherVisibleView() const = 0;
    // Scene area covered by the viewport at the last visible-rect check.
    virtual const QRectF &visibleSceneRect() const = 0;
    virtual QGraphicsView *graphicsView() = 0;
};

#define IViewInterface_iid "640E5901-EAD8-4865-8645-ECBAAB9902D2"
Q_DECLARE_INTERFACE(IViewInterface, IViewInterface_iid)
