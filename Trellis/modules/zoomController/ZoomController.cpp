/*
 * Keeps one zoom percentage for all registered views and moves it between fixed levels, the fit
 * zoom and 100 %. Signals from the views lead either to updateZoomLimits, which recomputes fit and
 * minimum, or to a user step or toggle. A change that keeps an image point in place reads that
 * point while the views still show the old zoom, but computes the new centres with the new zoom
 * already stored in Private. The position controller then applies those centres, so the order of
 * these steps matters.
 */
#include "ZoomController.h"

#include <HandTool.h>
#include <IViewInterface.h>
#include <Log.h>
#include <PositionController.h>
#include <ViewCoordinatesConverter.h>

#include <QtCore/QMap>
#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>

#include <set>

namespace {

constexpr double kInitialZoom = 25.0;
constexpr double kDefaultZoom = 100.0;
// With zoom below fit allowed, the minimum is this fraction of the fit zoom.
constexpr double kBelowFitDivisor = 5.0;
// How long the zoom cursor of a double click stays up.
constexpr int kDoubleClickCursorMs = 300;

// With -1, -1 Qt places the hot spot at the centre of the pixmap.
QCursor zoomCursor(const char *path)
{
    return QCursor(QPixmap(QString::fromLatin1(path)), -1, -1);
}

} // namespace

class CZoomController::Private
{
public:
    IProcessEngine *engine = nullptr;
    QMap<IViewInterface *, int> views;
    // Zoom and fit start equal on purpose: updateZoomLimits moves a zoom that equals the fit along
    // with it, so the first visible primary view brings the zoom to its own fit.
    double zoom = kInitialZoom;
    double fitZoom = kInitialZoom;
    double minimumZoom = kInitialZoom;
    bool allowZoomBelowFit = false;

    // The map is ordered by view pointer, so among several visible primary views the choice does
    // not follow the order of registration. Null when no primary view is visible.
    IViewInterface *visiblePrimaryView() const
    {
        for (auto it = views.cbegin(); it != views.cend(); ++it) {
            if (it.value() == PrimaryView && it.key()->isViewVisible())
                return it.key();
        }
        return nullptr;
    }
};

CZoomController::CZoomController() : d(new Private) {}

// Defaulted here and not in the header because unique_ptr needs the complete Private to delete it.
CZoomController::~CZoomController() = default;

const QVector<double> &CZoomController::zoomLevels()
{
    static const QVector<double> levels{1,  2,  3,  4,  5,  6,  7,   8,   9,   10,  12,  14,  16,
                                        18, 20, 22, 25, 28, 30, 35,  40,  45,  50,  55,  60,  70,
                                        80, 90, 100, 120, 140, 160, 180, 200, 250, 300, 350, 400};
    return levels;
}

void CZoomController::registerView(IViewInterface *view, int role)
{
    if (!view || !view->graphicsView())
        return;
    // A lambda connection cannot be made unique, so this check keeps a repeated registration from
    // adding a second one.
    if (!d->views.contains(view)) {
        // Only the key is used once the view is gone.
        connect(view, &QObject::destroyed, this, [this, view] { d->views.remove(view); });
    }
    d->views.insert(view, role);

    // Unique: registering again only changes the role, it must not double every step.
    QObject *source = view->graphicsView();
    // These connections are matched by their signature text at run time, so the strings must agree
    // with the signals of the graphics view; a mismatch compiles and only fails to connect.
    connect(source, SIGNAL(fitToViewZoomIsChanged(IViewInterface *)), this,
            SLOT(onFitToViewZoomIsChanged(IViewInterface *)), Qt::UniqueConnection);
    connect(source, SIGNAL(viewActivityChanged(IViewInterface *)), this,
            SLOT(onViewActivityChanged(IViewInterface *)), Qt::UniqueConnection);
    connect(source, SIGNAL(zoomIn(IViewInterface *, QPoint)), this, SLOT(onZoomIn(IViewInterface *, QPoint)),
            Qt::UniqueConnection);
    connect(source, SIGNAL(zoomOut(IViewInterface *, QPoint)), this, SLOT(onZoomOut(IViewInterface *, QPoint)),
            Qt::UniqueConnection);
    connect(source, SIGNAL(updateCenters(IViewInterface *, QSizeF &, QPointF &, QPointF &, bool)), this,
            SLOT(onUpdateCenters(IViewInterface *, QSizeF &, QPointF &, QPointF &, bool)), Qt::UniqueConnection);
    connect(source, SIGNAL(mouseDoubleClickSignal(QMouseEvent *, IViewInterface *)), this,
            SLOT(onMouseDoubleClickEvent(QMouseEvent *, IViewInterface *)), Qt::UniqueConnection);
}

void CZoomController::setAllowZoomBelowFit(bool allow)
{
    d->allowZoomBelowFit = allow;
    // The loop walks a copy of the keys, because updateZoomLimits can emit zoomChanged and the map
    // must be free to change meanwhile.
    const QList<IViewInterface *> views = d->views.keys();
    for (IViewInterface *view : views)
        updateZoomLimits(view);
}

void CZoomController::setProcessEngine(IProcessEngine *engine)
{
    d->engine = engine;
}

IProcessEngine *CZoomController::processEngine() const
{
    return d->engine;
}

double CZoomController::zoom() const
{
    return d->zoom;
}

double CZoomController::fitZoom() const
{
    return d->fitZoom;
}

double CZoomController::minimumZoom() const
{
    return d->minimumZoom;
}

void CZoomController::onFitToViewZoomIsChanged(IViewInterface *pView)
{
    updateZoomLimits(pView);
}

void CZoomController::onViewActivityChanged(IViewInterface *pView)
{
    updateZoomLimits(pView);
}

void CZoomController::onUpdateCenters(IViewInterface *pView, QSizeF &offset, QPointF &beforeMousePoint,
                                      QPointF &afterMousePoint, bool isUpdateViewPosition)
{
    if (!pView)
        return;
    // Proportional to the reporting view's size; a view without size gives no offset.
    const double widthRatio = pView->width() > 0 ? offset.width() / pView->width() : 0.0;
    // An offset of 300 in a reporting view 1000 wide gives 0.3, which becomes 150 in a view 500
    // wide.
    const double heightRatio = pView->height() > 0 ? offset.height() / pView->height() : 0.0;
    CPositionController *positions = CPositionController::instance();
    for (auto it = d->views.cbegin(); it != d->views.cend(); ++it) {
        IViewInterface *view = it.key();
        const QSizeF scaled(view->width() * widthRatio, view->height() * heightRatio);
        const QPointF &point = view->isBeforeView() ? beforeMousePoint : afterMousePoint;
        // d->zoom must already hold the new zoom here, even if the views still show the old one.
        positions->setRelativeCenter(
            view, ViewCoordinatesConverter::relativeCenter(view, view->sceneRect(), point, scaled, d->zoom));
    }
    if (isUpdateViewPosition)
        positions->onUpdateViewPosition();
}

void CZoomController::onUpdateCenters(IViewInterface *pView, QSizeF &offset, QPointF &beforeMousePoint,
                                      QPointF &afterMousePoint)
{
    // Only records the centres; the caller has to have the position controller apply them.
    onUpdateCenters(pView, offset, beforeMousePoint, afterMousePoint, false);
}

void CZoomController::onZoomIn(IViewInterface *pView, QPoint mousePoint)
{
    stepZoom(pView, mousePoint, true);
}

void CZoomController::onZoomOut(IViewInterface *pView, QPoint mousePoint)
{
    stepZoom(pView, mousePoint, false);
}

void CZoomController::onZoomDefault()
{
    zoomAndCentreOnPrimaryView(kDefaultZoom);
}

void CZoomController::onFit()
{
    zoomAndCentreOnPrimaryView(d->fitZoom);
}

void CZoomController::onMouseDoubleClickEvent(QMouseEvent *mEvent, IViewInterface *view)
{
    if (!mEvent || !view || mEvent->button() != Qt::LeftButton || !CHandTool::instance().isActive())
        return;
    const QPoint point(qRound(mEvent->localPos().x()), qRound(mEvent->localPos().y()));
    // A double click on a slider belongs to the slider and leaves the zoom alone.
    if (view->isSliderItemAt(point))
        return;

    bool applyPositions = false;
    QCursor cursor;
    // Any zoom other than the exact fit goes to fit first: with a fit of 25, a double click at 140
    // gives 25 and the next one gives 100.
    if (d->zoom != d->fitZoom) {
        d->zoom = d->fitZoom;
        cursor = zoomCursor(":/icons/cursors/zoom-out.png");
    } else {
        d->zoom = kDefaultZoom;
        // Runs after d->zoom is set and before the views are zoomed, as the centres need the new
        // zoom and the anchor points the old one.
        recordCentresAt(view, QPointF(point));
        cursor = zoomCursor(":/icons/cursors/zoom-in.png");
        applyPositions = true;
    }
    view->setViewCursor(cursor, kDoubleClickCursorMs);
    // Going to fit records no centres, so the stored positions are not applied in that case.
    applyZoomToViews(applyPositions);
    emit zoomChanged(d->zoom, true);
}

void CZoomController::onZoomMinus()
{
    stepZoomOnPrimaryView(false);
}

void CZoomController::onZoomPlus()
{
    stepZoomOnPrimaryView(true);
}

// Recomputes fit and minimum from the visible views after one of them reported a change, then
// corrects the zoom if it no longer suits them. A hidden reporting view changes nothing, so the
// last limits stay in force.
void CZoomController::updateZoomLimits(IViewInterface *view)
{
    if (!view) {
        ASSERT(false);
        return;
    }
    ASSERT(d->views.contains(view));
    if (!view->isViewVisible())
        return;

    const double previous = d->zoom;
    // The search for the minimum starts from the reporting view. With fits of 25 and 12.5 and zoom
    // below fit not allowed, the loop ends at 12.5.
    d->minimumZoom = view->fitToViewZoom();
    if (d->allowZoomBelowFit)
        d->minimumZoom /= kBelowFitDivisor;
    for (auto it = d->views.cbegin(); it != d->views.cend(); ++it) {
        IViewInterface *other = it.key();
        if (!other->isViewVisible())
            continue;
        const double fit = other->fitToViewZoom();
        if (it.value() == PrimaryView) {
            // A zoom that was at fit stays at fit.
            if (d->zoom == d->fitZoom)
                d->zoom = fit;
            // Stored after the comparison above, which needs the old fit. With several visible
            // primary views, the last one in map order supplies the fit.
            d->fitZoom = fit;
        }
        if (fit < d->minimumZoom)
            d->minimumZoom = fit;
    }
    if (d->zoom < d->minimumZoom)
        d->zoom = d->minimumZoom;
    // Nothing is emitted when only the limits moved, so listeners hear of a correction just when
    // the zoom itself changed.
    if (d->zoom != previous) {
        applyZoomToViews(true);
        emit zoomChanged(d->zoom, false);
    }
}

void CZoomController::applyZoomToViews(bool applyPositions)
{
    // Hidden views get the zoom too, so they already agree with the others when shown.
    for (auto it = d->views.cbegin(); it != d->views.cend(); ++it) {
        if (it.key()->zoom() != d->zoom)
            it.key()->setZoom(d->zoom);
    }
    if (applyPositions)
        CPositionController::instance()->onUpdateViewPosition();
}

// Moves the zoom to its neighbour in a sorted set made of the fit, the current zoom and the levels
// above the minimum. With a fit and minimum of 37.4, stepping down from 40 gives 37.4, and another
// step down finds no neighbour and returns without a signal.
void CZoomController::stepZoom(IViewInterface *view, const QPoint &mousePoint, bool zoomIn)
{
    if (!view || !d->views.contains(view)) {
        ASSERT(false);
        return;
    }
    std::set<double> candidates{d->fitZoom, d->zoom};
    for (double level : zoomLevels()) {
        if (level > d->minimumZoom)
            candidates.insert(level);
    }
    // Always found, because the current zoom was put into the set above, even when it is not a
    // fixed level.
    const auto current = candidates.find(d->zoom);
    double next = 0.0;
    if (zoomIn) {
        const auto above = std::next(current);
        if (above == candidates.end())
            return;
        next = *above;
    } else {
        if (current == candidates.begin())
            return;
        next = *std::prev(current);
    }
    // Stored before the centres are recorded, since onUpdateCenters passes it on as the zoom to
    // compute for.
    d->zoom = next;

    // The views still show the old zoom: these are the points under the mouse before the step.
    recordCentresAt(view, QPointF(mousePoint));
    applyZoomToViews(true);
    emit zoomChanged(d->zoom, true);
    CPositionController::instance()->onUpdateViewPosition();
}

void CZoomController::stepZoomOnPrimaryView(bool zoomIn)
{
    IViewInterface *view = d->visiblePrimaryView();
    if (!view)
        return;
    // The plus and minus actions have no mouse position, so the middle of the view stands in:
    // (506, 381) for a view of 1012 x 762.
    stepZoom(view, QPoint(qRound(view->width() * 0.5), qRound(view->height() * 0.5)), zoomIn);
}

void CZoomController::zoomAndCentreOnPrimaryView(double zoom)
{
    // The point at the centre is read while the views still show the old
    // zoom: once zoomed, a view re-centres on its last stored position, which
    // may be that of an earlier picture or of the last 100 % visit.
    IViewInterface *view = d->visiblePrimaryView();
    QSizeF offset;
    QPointF before;
    QPointF after;
    ASSERT_X(!view || d->engine, QStringLiteral("no process engine"));
    // Without a visible primary view, an engine or a positive old zoom there is no point to hold,
    // but the zoom is still set and announced.
    const bool anchored = view && d->engine && view->zoom() > 0;
    if (anchored) {
        ViewCoordinatesConverter::anchorPoints(d->engine, view, QPointF(view->width() * 0.5, view->height() * 0.5),
                                               &offset, &before, &after);
    }
    d->zoom = zoom;
    applyZoomToViews(false);
    emit zoomChanged(d->zoom, true);
    if (anchored) {
        // The centres are computed only now, when d->zoom holds the new value, from the anchor
        // points read before the change.
        onUpdateCenters(view, offset, before, after, false);
        CPositionController::instance()->onUpdateViewPosition();
    }
}

bool CZoomController::recordCentresAt(IViewInterface *view, const QPointF &widgetPoint)
{
    // The callers ignore the result: without an engine the zoom still changes, just without new
    // centres.
    ASSERT_X_RETURN_VALUE(d->engine, QStringLiteral("no process engine"), false);
    QSizeF offset;
    QPointF before;
    QPointF after;
    ViewCoordinatesConverter::anchorPoints(d->engine, view, widgetPoint, &offset, &before, &after);
    onUpdateCenters(view, offset, before, after, false);
    return true;
}
