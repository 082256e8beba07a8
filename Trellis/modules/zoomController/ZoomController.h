#pragma once
// The one zoom of all image views. Views report wheel steps, double clicks
// and changes of their fit-to-view zoom and visibility; the controller picks
// one zoom percentage, sets it on every registered view, keeps the image
// point under the mouse where it was (through the position controller) and
// announces the result with zoomChanged.
//
// Roles: 0 (primary) views supply the fit zoom and are the ones the window's
// zoom actions centre on; every visible view bounds the minimum zoom.
// Views and the process engine are not owned; a destroyed view is dropped.
// GUI thread only.
#include <Singleton.h>

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QVector>

#include <memory>

class IProcessEngine;
class IViewInterface;
class QMouseEvent;
class QPointF;
class QSizeF;

class CZoomController : public QObject, public Singleton<CZoomController>
{
    Q_OBJECT
public:
    enum ViewRole : int { PrimaryView = 0, SecondaryView = 1 };

    // Public for Singleton<CZoomController>; the program uses instance().
    CZoomController();
    ~CZoomController() override;

    // The 38 fixed zoom levels in percent, ascending.
    static const QVector<double> &zoomLevels();

    // Stores the role (replacing an earlier one) and connects the view's
    // signals once; null views are ignored.
    void registerView(IViewInterface *view, int role);
    void setAllowZoomBelowFit(bool allow);
    // Only handed to the coordinate conversions of the views.
    void setProcessEngine(IProcessEngine *engine);
    IProcessEngine *processEngine() const;

    // Current zoom in percent.
    double zoom() const;
    // Fit-to-view zoom of the visible primary view, percent.
    double fitZoom() const;
    double minimumZoom() const;

signals:
    // bIsUserInput is false only for the automatic corrections of the limits.
    void zoomChanged(double zoom, bool bIsUserInput);

public slots:
    void onFitToViewZoomIsChanged(IViewInterface *pView);
    void onViewActivityChanged(IViewInterface *pView);
    // Records for every view the scroll ratios that keep the given image
    // points at the same proportional place under the mouse.
    void onUpdateCenters(IViewInterface *pView, QSizeF &offset, QPointF &beforeMousePoint,
                         QPointF &afterMousePoint, bool isUpdateViewPosition);
    void onUpdateCenters(IViewInterface *pView, QSizeF &offset, QPointF &beforeMousePoint,
                         QPointF &afterMousePoint);
    void onZoomIn(IViewInterface *pView, QPoint mousePoint);
    void onZoomOut(IViewInterface *pView, QPoint mousePoint);
    void onZoomDefault();
    void onFit();
    // Toggles between fit and 100 % while the hand tool is on.
    void onMouseDoubleClickEvent(QMouseEvent *mEvent, IViewInterface *view);

private slots:
    void onZoomMinus();
    void onZoomPlus();

private:
    void updateZoomLimits(IViewInterface *view);
    void applyZoomToViews(bool applyPositions);
    void stepZoom(IViewInterface *view, const QPoint &mousePoint, bool zoomIn);
    void stepZoomOnPrimaryView(bool zoomIn);
    // onZoomDefault and onFit: zoom, keeping the image point shown at the
    // primary view's centre before the zoom at its centre.
    void zoomAndCentreOnPrimaryView(double zoom);
    // Records for every view the position that keeps the image points under
    // this point of `view` in place; false (reported) without an engine.
    bool recordCentresAt(IViewInterface *view, const QPointF &widgetPoint);

    class Private;
    std::unique_ptr<Private> d;
};
