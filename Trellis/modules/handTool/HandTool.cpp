/*
 * Turns left-button drags into scroll ratios for a set of registered views. A press stores a scene
 * point per view as its anchor; each move works out the pressed view's ratios from its anchor and
 * the pointer's offset, scrolls it, and then centres the other views on the image point at its
 * centre. The ratios also go to the position controller, which a restarted single-shot timer asks
 * to apply them again. Press and move ignore views that were not registered, and a press also
 * needs the tool switched on and unblocked.
 */
#include "HandTool.h"

#include "PositionController.h"

#include <IProcessEngine.h>
#include <IViewInterface.h>
#include <Log.h>
#include <MathUtils.h>
#include <ViewCoordinatesConverter.h>
#include <ZoomController.h>

#include <QtCore/QMap>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// Positions are applied once more this long after the last pan step.
constexpr int kSettleMs = 500;

// Hot spot at the pixmap's centre.
QCursor cursorFromPixmap(const char *path)
{
    return QCursor(QPixmap(QString::fromLatin1(path)), -1, -1);
}

// Built on the first call and then kept, because a QPixmap needs a running GUI application and a
// global object would be created before there is one.
const QCursor &openHandCursor()
{
    static const QCursor cursor = cursorFromPixmap(":/icons/cursors/hand.png");
    return cursor;
}

const QCursor &closedHandCursor()
{
    static const QCursor cursor = cursorFromPixmap(":/icons/cursors/draging.png");
    return cursor;
}

QPoint widgetCentre(const IViewInterface *view)
{
    return QPoint(qRound(view->width() * 0.5), qRound(view->height() * 0.5));
}

} // namespace

class CHandTool::Private
{
public:
    IProcessEngine *engine = nullptr;
    // View -> drag anchor, a point of the view's own scene.
    QMap<IViewInterface *, QPointF> views;
    bool active = false;
    // Starts as true, so presses do nothing until setBlocked(false) is called, even with the tool
    // switched on.
    bool blocked = true;
    bool dragging = false;
    QTimer *updateTimer = nullptr; // child of the tool

    // A press freezes and a release or switching the tool off thaws. A new way to end a drag has
    // to thaw as well, or the views stay without high-resolution updates.
    void freezeAll(bool frozen) const
    {
        for (auto it = views.cbegin(); it != views.cend(); ++it)
            it.key()->setHiResUpdatesFrozen(frozen);
    }

    void setCursorOnAll(const QCursor &cursor) const
    {
        for (auto it = views.cbegin(); it != views.cend(); ++it)
            it.key()->setViewCursor(cursor, 0);
    }

    void setInteractiveOnAll(bool interactive) const
    {
        for (auto it = views.cbegin(); it != views.cend(); ++it)
            it.key()->setInteractive(interactive);
    }

    // The zero offset asks for the point to lie exactly at the view's centre; a drag passes the
    // pointer's distance from the centre instead.
    static QPointF centreOn(IViewInterface *view, const QPointF &scenePoint)
    {
        return ViewCoordinatesConverter::relativeCenter(view, view->sceneRect(), scenePoint, QSizeF(0, 0),
                                                        view->zoom());
    }

    // Only records the ratios; the view itself moves when the controller next applies its map.
    static void store(IViewInterface *view, const QPointF &ratios)
    {
        CPositionController::instance()->setRelativeCenter(view, ratios);
    }

    // Scrolling and recording use the same ratios, so the later update by the timer does not pull
    // the view back to an older position.
    static void scrollAndStore(IViewInterface *view, const QPointF &ratios)
    {
        view->setScrollRatios(ratios.x(), ratios.y());
        store(view, ratios);
    }

    // The image point under the widget centre of `view`, in the before and
    // the after image. False without an engine: nothing can be converted.
    bool centrePoints(IViewInterface *view, QPointF *before, QPointF *after) const
    {
        ASSERT_X_RETURN_VALUE(engine, QStringLiteral("no process engine"), false);
        QSizeF offset;
        ViewCoordinatesConverter::anchorPoints(engine, view, QPointF(widgetCentre(view)), &offset, before, after);
        return true;
    }

    // Every view but `leader` is moved (scroll) or only recorded so that its
    // centre shows the image point of the leader's centre; records the
    // matching anchors when `setAnchors`.
    void followLeader(IViewInterface *leader, bool scroll, bool setAnchors)
    {
        QPointF before;
        QPointF after;
        if (!centrePoints(leader, &before, &after))
            return;
        for (auto it = views.begin(); it != views.end(); ++it) {
            IViewInterface *view = it.key();
            if (view == leader)
                continue;
            // The two images have different coordinates, so each view gets the point that was
            // converted for its own kind.
            const QPointF anchor = view->isBeforeView() ? before : after;
            if (setAnchors)
                it.value() = anchor;
            const QPointF ratios = centreOn(view, anchor);
            if (scroll)
                scrollAndStore(view, ratios);
            else
                store(view, ratios);
        }
    }

    QPointF pressAnchor(IViewInterface *view, const QPoint &point, QSizeF *offset) const;
};

// The scene point of `view` under the widget point, in the view's own scene
// (the shown, cropped frame for an after view), and the point's offset from
// the widget centre.
QPointF CHandTool::Private::pressAnchor(IViewInterface *view, const QPoint &point, QSizeF *offset) const
{
    // Without an engine there is no crop: the pressed view still pans.
    ASSERT_X(engine, QStringLiteral("no process engine"));
    const QRectF crop = engine ? engine->getEffectiveCropRect() : QRectF();
    const QPointF p = ViewCoordinatesConverter::scenePointUnder(view, point, crop, offset);
    // The caller turns this point into ratios against the view's scene rectangle, which for an
    // after view is the cropped frame, so the point has to be moved into that frame first.
    return view->isBeforeView() ? p : ViewCoordinatesConverter::shownPoint(p, view->sceneRect(), crop);
}

CHandTool::CHandTool() : d(new Private)
{
    // Starting a running single-shot timer begins its interval anew, so a series of steps ends in
    // one update: steps at 0, 200 and 400 ms lead to a single one at 900 ms.
    d->updateTimer = new QTimer(this);
    d->updateTimer->setSingleShot(true);
    d->updateTimer->setInterval(kSettleMs);
    connect(d->updateTimer, &QTimer::timeout, CPositionController::instance(),
            &CPositionController::onUpdateViewPosition);
}

// Defined here, where Private is a complete type; the unique_ptr in the header could not delete it
// there.
CHandTool::~CHandTool() = default;

void CHandTool::registerView(IViewInterface *view)
{
    if (!view || !view->graphicsView()) {
        ASSERT(false);
        return;
    }
    if (!d->views.contains(view)) {
        // Only the key is used once the view is gone.
        connect(view, &QObject::destroyed, this, [this, view] { d->views.remove(view); });
    }
    d->views.insert(view, QPointF(0, 0));
    // Ratios of one half stand for the middle of the scroll range, so a view has a stored position
    // before its first drag.
    Private::store(view, QPointF(0.5, 0.5));

    QObject *source = view->graphicsView();
    // These connections are made by name and checked only at run time. Renaming a slot or changing
    // its parameters still compiles, but the mouse events then no longer arrive.
    connect(source, SIGNAL(mouseMoveWithButtonsPressedSignal(QMouseEvent *, IViewInterface *)), this,
            SLOT(onMouseMoveEvent(QMouseEvent *, IViewInterface *)));
    connect(source, SIGNAL(mousePressSignal(QMouseEvent *, IViewInterface *)), this,
            SLOT(onMouseButtonPressEvent(QMouseEvent *, IViewInterface *)));
    connect(source, SIGNAL(mouseReleaseSignal(QMouseEvent *, IViewInterface *)), this,
            SLOT(onMouseButtonReleaseEvent(QMouseEvent *, IViewInterface *)));
    connect(source, SIGNAL(mouseDoubleClickSignal(QMouseEvent *, IViewInterface *)), this,
            SLOT(onMouseDoubleClickEvent(QMouseEvent *, IViewInterface *)));
}

bool CHandTool::isActive() const
{
    return d->active;
}

void CHandTool::setBlocked(bool blocked)
{
    // Read only when a button is pressed, so blocking in the middle of a drag does not stop that
    // drag.
    d->blocked = blocked;
}

void CHandTool::setProcessEngine(IProcessEngine *engine)
{
    if (!d->engine)
        d->engine = engine;
}

void CHandTool::onHandTool()
{
    d->active = true;
    d->setInteractiveOnAll(false);
    d->setCursorOnAll(openHandCursor());
}

void CHandTool::onFastPreview()
{
    // Once the tool is off, the release handler returns at its first check, so a drag cut short
    // here has to lift the freeze itself.
    if (d->dragging)
        d->freezeAll(false);
    d->active = false;
    d->setInteractiveOnAll(true);
    d->setCursorOnAll(QCursor(Qt::ArrowCursor));
}

void CHandTool::onSpacebarEvent(const QKeyEvent *kEvent, bool insideTool)
{
    // A held key produces repeated events, which would otherwise switch the tool on and off for as
    // long as the space bar is down.
    if (!kEvent || kEvent->isAutoRepeat())
        return;
    if (kEvent->type() == QEvent::KeyPress) {
        if (insideTool && !d->active)
            onHandTool();
    } else if (insideTool && d->active) {
        onFastPreview();
    }
}

void CHandTool::onMouseButtonPressEvent(QMouseEvent *mEvent, IViewInterface *view)
{
    if (!mEvent || !view || d->blocked || !mEvent->buttons().testFlag(Qt::LeftButton) || !d->active)
        return;
    if (!d->views.contains(view))
        return;
    d->freezeAll(true);
    const CZoomController &zoom = CZoomController::instance();
    // At fit zoom the open hand stays, otherwise the closed one shows the grab. The zoom values
    // are floating point, hence the tolerant comparison; the drag starts in both cases.
    view->setViewCursor(fuzzyEqual(zoom.zoom(), zoom.fitZoom()) ? openHandCursor() : closedHandCursor(), 0);
    d->dragging = true;

    const QPoint point(qRound(mEvent->localPos().x()), qRound(mEvent->localPos().y()));
    QSizeF offset;
    const QPointF anchor = d->pressAnchor(view, point, &offset);
    // The anchor stays fixed for the whole drag. Each move is worked out from it and not from the
    // previous move, so rounding errors do not add up.
    d->views[view] = anchor;
    Private::store(view, ViewCoordinatesConverter::relativeCenter(view, view->sceneRect(), anchor, offset,
                                                                  view->zoom()));
    // Records the other views' anchors and ratios without scrolling them. They move with the first
    // mouse move or, if none comes, when the timer fires.
    d->followLeader(view, false, true);
    d->updateTimer->start();
}

void CHandTool::onMouseMoveEvent(QMouseEvent *mEvent, IViewInterface *view)
{
    if (!mEvent || !view || !d->active || !mEvent->buttons().testFlag(Qt::LeftButton))
        return;
    if (!d->views.contains(view))
        return;
    // The pointer's distance from the view's centre: in a view of 800 x 600, a pointer at (500,
    // 250) gives (100, -50).
    const QSizeF offset(qRound(mEvent->localPos().x()) - view->width() / 2,
                        qRound(mEvent->localPos().y()) - view->height() / 2);
    Private::scrollAndStore(view, ViewCoordinatesConverter::relativeCenter(view, view->sceneRect(),
                                                                           d->views.value(view), offset,
                                                                           view->zoom()));
    // Has to come after the pressed view was scrolled, because the other views are placed by the
    // point now under its centre.
    d->followLeader(view, true, false);
    d->updateTimer->start();
}

void CHandTool::onMouseButtonReleaseEvent(QMouseEvent *mEvent, IViewInterface *view)
{
    if (!d->active)
        return;
    // Done for every release while the tool is on, with or without a drag, whereas the cursor
    // changes back only after a drag.
    d->freezeAll(false);
    if (d->dragging) {
        d->dragging = false;
        if (view)
            view->setViewCursor(openHandCursor(), 0);
    }
}

void CHandTool::onMouseDoubleClickEvent(QMouseEvent *mEvent, IViewInterface *view)
{
    // The press that begins a double click has already started the timer. Stopping it keeps the
    // recorded positions from being applied over whatever the double click does to the views.
    d->updateTimer->stop();
}

void CHandTool::onMoveCentersToPointOfScene(IViewInterface *view, QPointF pointPos)
{
    if (!view)
        return;
    QPointF before;
    QPointF after;
    // Without an engine the converted point stays (0, 0).
    ASSERT_X(d->engine, QStringLiteral("no process engine"));
    if (view->isBeforeView()) {
        before = pointPos;
        if (d->engine)
            after = d->engine->convertPoint(pointPos, BeforeToAfter);
    } else {
        after = pointPos;
        if (d->engine)
            before = d->engine->convertPoint(pointPos, AfterToBefore);
    }
    // Includes the sending view if it is registered, so it is centred on the point too. The drag
    // anchors are left alone.
    for (auto it = d->views.cbegin(); it != d->views.cend(); ++it) {
        IViewInterface *target = it.key();
        Private::scrollAndStore(target, Private::centreOn(target, target->isBeforeView() ? before : after));
    }
    d->updateTimer->start();
}

void CHandTool::onZoomChanged()
{
    // Replaces a closed hand left from a press, as the choice between the two cursors depends on
    // the zoom and is made anew at the next press.
    if (d->active)
        d->setCursorOnAll(openHandCursor());
}
