/*
 * Shows an image scene at a chosen zoom and tells the engine, through signals, which part of the
 * image is visible. Zooming, scrolling, resizing and scene changes all lead to
 * onVisibleRectChanged(), which works out the region and asks for a detail tile if it differs from
 * the last one; a freeze holds such requests back and merges them into one. Processing start and
 * finish drive a progress label, with a timer bridging short gaps between renderings. Input is
 * re-emitted as signals, so zoom steps from the wheel are requested here and take effect when
 * setZoom() is called. Grid and caption are painted over the scene in viewport pixels.
 */
#include "CBaseGraphicsView.h"

#include "CBaseGraphicsScene.h"
#include "CLoupeGraphicsItem.h"
#include "CProgressLabel.h"
#include "DrawingUtils.h"
#include "IImageViewWindow.h"
#include "IProcessEngine.h"
#include "ISceneItemInterface.h"
#include "Log.h"
#include "Settings.h"

#include <QtCore/QUuid>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QOpenGLWidget>
#include <QtWidgets/QScrollBar>

#include <cmath>

namespace {

// Successive small wheel steps (trackpads, high-resolution wheels), shared by
// all views: five in one direction make one zoom step.
int s_wheelUpCount = 0;
int s_wheelDownCount = 0;
// The angle delta of one notch on an ordinary mouse wheel.
constexpr int kWheelStep = 120;
constexpr int kSmallStepsPerZoomStep = 5;

// Grid spacing limits in viewport pixels, and the grid line's colour.
constexpr int kMinGridStep = 5;
constexpr int kMaxGridStep = 200;
// Largest scene extent the visible-region arithmetic takes (their difference stays in int).
constexpr int kMaxExtent = 1 << 29;
const QColor kGridColor(205, 205, 205, 180);

// Position of a scroll bar as 0 to 1. A bar with no range reports the middle, 0.5, which also
// avoids a division by zero.
double ratioOf(const QScrollBar *bar)
{
    if (bar->maximum() == bar->minimum())
        return 0.5;
    return (double(bar->value()) - bar->minimum()) / (double(bar->maximum()) - bar->minimum());
}

// The inverse of ratioOf(): on a bar from 0 to 200, a ratio of 0.25 gives 50. The subtraction is
// done in double because the range of a very large scene can exceed int.
void setRatio(QScrollBar *bar, double ratio)
{
    bar->setValue(int(bar->minimum() + (double(bar->maximum()) - bar->minimum()) * qBound(0.0, ratio, 1.0)));
}

// A scene extent in whole units; an empty or unbounded scene rectangle (one
// that grows with far-off items) stays within int.
int extentOf(double v)
{
    // Written as a negation so that NaN gives 0 as well as zero and negative values.
    if (!(v > 0))
        return 0;
    return v >= kMaxExtent ? kMaxExtent : int(v);
}

// Origin of the visible region along one axis, in scene units.
int visibleOrigin(const QScrollBar *bar, int sceneExtent, int visibleExtent)
{
    // The bar's position is scaled to the part of the scene that does not fit. A scene 1000 wide
    // seen through 800 pixels at factor 2 shows 400 units, so d is 600; at 300 on a bar from 0 to
    // 1200 the origin is 600 * 0.25 = 150.
    const int d = sceneExtent - visibleExtent;
    // In double: the range of an unbounded scene's bar does not fit an int.
    const double range = double(bar->maximum()) - bar->minimum();
    if (range <= 0 || d <= 0)
        return 0;
    return int(double(d) * ((double(bar->value()) - bar->minimum()) / range));
}

} // namespace

CBaseGraphicsView::CBaseGraphicsView(QWidget *parent)
    : IViewInterface(parent), m_captionPen(QColor(QStringLiteral("#ababab"))),
      m_captionBrush(QColor(30, 30, 30, 255), Qt::SolidPattern),
      m_viewId(QUuid::createUuid().toString())
{
    m_captionFont.setFamily(QStringLiteral("RobotoRegular"));
    m_captionFont.setPixelSize(14);

    // Started by each zoom. While it is active, onProcessingStarted() leaves the progress label
    // hidden.
    m_hiResTimer.setSingleShot(true);
    m_hiResTimer.setInterval(kHiResTimerMs);
    m_visibleRectTimer.setSingleShot(true);
    m_visibleRectTimer.setInterval(kVisibleRectDelayMs);
    connect(&m_visibleRectTimer, &QTimer::timeout, this, &CBaseGraphicsView::onVisibleRectTimer);
    m_stopProcessingTimer.setSingleShot(true);
    m_stopProcessingTimer.setInterval(kStopProcessingMs);
    connect(&m_stopProcessingTimer, &QTimer::timeout, this, &CBaseGraphicsView::onStopImageProcessingTimer);
    m_cursorTimer.setSingleShot(true);
    connect(&m_cursorTimer, &QTimer::timeout, this, &CBaseGraphicsView::onChangeCursorTimer);

    // The bars are hidden by the policy below but still hold the scroll position, so their changes
    // are what reports scrolling.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { onVisibleRectChanged(false); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onVisibleRectChanged(false); });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The picture reaches the widget's edges: the coordinate conversions and
    // the zoom's anchor work in widget pixels, which a frame would shift.
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing, true);
    m_progressLabel = new CProgressLabel(viewport(), viewport());
    // Moves without a button report the scene point under the mouse.
    viewport()->setMouseTracking(true);
    reloadGridOverlayParams();
    // The window gives the view an OpenGL viewport under desktop OpenGL.
}

CBaseGraphicsView::~CBaseGraphicsView() = default;

bool CBaseGraphicsView::usesOpenGLViewport() const
{
    return qobject_cast<QOpenGLWidget *>(viewport()) != nullptr;
}

CBaseGraphicsScene *CBaseGraphicsView::imageScene() const
{
    // Null when the view has no scene or one of another class.
    return qobject_cast<CBaseGraphicsScene *>(scene());
}

// The raw pointer is for calls; the guarded QObject beside it tells processEngine() whether the
// engine still exists.
void CBaseGraphicsView::setProcessEngine(IProcessEngine *engine)
{
    m_engine = engine;
    m_engineObject = engine ? engine->asQObject() : nullptr;
}

IProcessEngine *CBaseGraphicsView::processEngine() const
{
    // An engine without a QObject cannot report its end; trust it.
    if (m_engine && !m_engine->asQObject())
        return m_engine;
    return m_engineObject ? m_engine : nullptr;
}

void CBaseGraphicsView::setShowCaption(bool show)
{
    m_showCaption = show;
    viewport()->update();
}

// --- Zoom and scrolling -----------------------------------------------

double CBaseGraphicsView::fitToViewZoom()
{
    // Before the picture's rectangle, sceneRect() is Qt's fallback: no fit
    // to be had from it, and reading it makes the items chase it.
    const CBaseGraphicsScene *image = imageScene();
    // Until there is a picture to measure, the last computed fit is returned.
    if (!image || image->isEmpty() || !image->hasImageRect())
        return m_fitZoom;
    const QRectF s = sceneRect();
    // Leaves 12 pixels free in each direction, 6 on either side of a centred image.
    const double w = width() - 12;
    const double h = height() - 12;
    // Guards the divisions below against an empty scene or a widget exactly 12 pixels wide or
    // high.
    if (s.width() * s.height() * w * h == 0)
        return m_fitZoom;
    // The tighter direction wins. A widget of 812 by 612 leaves 800 by 600; for a 1600 by 1000
    // image the ratios are 0.5 and 0.6, so the zoom is 50. An image smaller than the view gives a
    // ratio above 1 and is held at 100.
    const double fit = qMin(w / s.width(), h / s.height());
    m_fitZoom = fit < 1 ? fit * 100.0 : 100.0;
    return m_fitZoom;
}

void CBaseGraphicsView::setZoom(double percent)
{
    const double f = percent / 100.0;
    if (f == 0) {
        ASSERT_X(false, QStringLiteral("zero zoom"));
        // A zero zoom leaves the transform alone and announces the factor still in force, so
        // listeners can fall back to it.
        emit zoomFactorChanged(m_scaleFactor);
    } else {
        m_scaleFactor = f;
        // Announced before the transform: the scroll bars it moves ask for
        // the detail tile at once, whose level the engine takes from this.
        emit zoomFactorChanged(m_scaleFactor);
        setTransform(QTransform::fromScale(f, f));
    }
    // Called directly because the scroll bars need not move, for instance when the whole image
    // fits both before and after.
    onVisibleRectChanged(false);
    m_hiResTimer.start();
}

void CBaseGraphicsView::setScrollRatios(double h, double v)
{
    ASSERT_X(h >= 0 && h <= 1 && v >= 0 && v <= 1, QStringLiteral("scroll ratio outside 0..1"));
    // setRatio() limits the value to 0..1, so a ratio outside it ends at the nearest end of the
    // bar.
    setRatio(verticalScrollBar(), v);
    setRatio(horizontalScrollBar(), h);
}

void CBaseGraphicsView::scrollRatios(double *h, double *v) const
{
    if (h)
        *h = ratioOf(horizontalScrollBar());
    if (v)
        *v = ratioOf(verticalScrollBar());
}

void CBaseGraphicsView::scrollBy(int dx, int dy)
{
    // QScrollBar::setValue() limits the result to the bar's range, so panning stops at the edges.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

// --- High-resolution requests -----------------------------------------

void CBaseGraphicsView::onVisibleRectChanged(bool isDelayedRender)
{
    // Viewport pixels divided by the zoom give scene units: 800 pixels show 400 units at factor 2
    // and 1600 at factor 0.5.
    const int wv = extentOf(viewport()->width() / m_scaleFactor);
    const int hv = extentOf(viewport()->height() / m_scaleFactor);
    const QRectF s = sceneRect();
    const int x = visibleOrigin(horizontalScrollBar(), extentOf(s.width()), wv);
    const int y = visibleOrigin(verticalScrollBar(), extentOf(s.height()), hv);
    const QRect r(x, y, wv, hv);
    // An unchanged region sends no request. A changed one is remembered first, because
    // updateHiResRegion() sends the stored rectangle, and is then held back, delayed or sent at
    // once.
    if (r != m_visibleImageRect) {
        m_visibleImageRect = r;
        if (m_frozen)
            m_requestPending = true;
        else if (isDelayedRender)
            m_visibleRectTimer.start();
        else
            updateHiResRegion(false);
    }
    // Refreshed even when the region is unchanged. This rectangle comes from the real mapping of
    // the corner pixels, so it can reach outside the image, whereas the region's origin does not
    // go below 0.
    m_visibleSceneRect.setTopLeft(mapToScene(QPoint(0, 0)));
    m_visibleSceneRect.setBottomRight(mapToScene(QPoint(viewport()->width() - 1, viewport()->height() - 1)));
}

void CBaseGraphicsView::onVisibleRectTimer()
{
    // The region is read when the timer fires, so a series of delayed changes ends in one request
    // for the latest.
    updateHiResRegion(false);
}

void CBaseGraphicsView::setHiResUpdatesFrozen(bool frozen)
{
    m_frozen = frozen;
    // However often the region changed during the freeze, a single request goes out, for the
    // region as it is now.
    if (!frozen && m_requestPending) {
        m_requestPending = false;
        updateHiResRegion(false);
    }
}

// Without force, a hidden view or a zoom at or below kMinHiResFactor sends nothing; the preview
// alone is then shown.
void CBaseGraphicsView::updateHiResRegion(bool force)
{
    if (!((isVisible() && m_scaleFactor > kMinHiResFactor) || force))
        return;
    CBaseGraphicsScene *image = imageScene();
    ASSERT_X_RETURN(image, QStringLiteral("not an image scene"));
    // Noted before the signal, so that the scene has recorded which preview was showing when the
    // answer arrives, even if that happens during the emit.
    image->noteHiResRequested();
    emit visibleRectChanged(image->isInitialScene(), m_viewId, m_visibleImageRect);
}

void CBaseGraphicsView::onSceneRectChanged(QRectF)
{
    // Forgetting the last region makes the next comparison differ, so a tile is requested even if
    // the new image shows the same coordinates.
    m_visibleImageRect = QRect();
    onVisibleRectChanged(false);
    emit fitToViewZoomIsChanged(this);
}

void CBaseGraphicsView::resetForClosedImage()
{
    // A delayed request still waiting would ask for a region of the closed image.
    m_visibleRectTimer.stop();
    m_frozen = false;
    m_requestPending = false;
    m_visibleImageRect = QRect();
    // The grid stays hidden until onProcessingFinished() reports a rendering.
    m_gridSuppressed = true;
    viewport()->update();
}

// Swaps the scene and moves the signal connections with it. Returns true if that closed a loupe on
// the old scene, whose position in the view is then stored for the caller. A null scene just
// detaches the old one.
bool CBaseGraphicsView::attachScene(CBaseGraphicsScene *newScene, QPoint *loupeViewPos)
{
    if (newScene == scene())
        return false;
    bool loupeClosed = false;
    if (QGraphicsScene *old = scene()) {
        // The old scene may live on, and its rectangle changes must no longer reset this view's
        // region.
        disconnect(old, &QGraphicsScene::sceneRectChanged, this, &CBaseGraphicsView::onSceneRectChanged);
        if (auto *oldImage = qobject_cast<CBaseGraphicsScene *>(old)) {
            disconnect(this, &CBaseGraphicsView::zoomFactorChanged, oldImage, &CBaseGraphicsScene::setLoupeZoomFactor);
            QPointF loupeScenePos;
            // The position is mapped to the view before setScene(), while the old scene's scroll
            // position still applies.
            if (oldImage->closeLoupe(&loupeScenePos)) {
                loupeClosed = true;
                if (loupeViewPos)
                    *loupeViewPos = mapFromScene(loupeScenePos);
            }
        }
        emit mouseLeavedFromView();
    }
    setScene(newScene);
    if (newScene) {
        connect(newScene, &QGraphicsScene::sceneRectChanged, this, &CBaseGraphicsView::onSceneRectChanged);
        // The initial scene never carries a loupe, so it has no use for the zoom factor.
        if (!newScene->isInitialScene())
            connect(this, &CBaseGraphicsView::zoomFactorChanged, newScene, &CBaseGraphicsScene::setLoupeZoomFactor);
        // The visible region can be identical in both scenes, in which case the comparison in
        // onVisibleRectChanged() would send nothing.
        updateHiResRegion(false);
    }
    return loupeClosed;
}

// --- Processing --------------------------------------------------------

void CBaseGraphicsView::onProcessingStarted()
{
    if (m_processing) {
        // Back-to-back renderings keep the label up.
        m_stopProcessingTimer.stop();
        return;
    }
    // Right after a zoom the label is held back, although the view still counts as processing.
    if (!m_hiResTimer.isActive())
        showProcessingProgress();
    m_processing = true;
    viewport()->update();
}

void CBaseGraphicsView::onProcessingFinished()
{
    ASSERT(m_processing);
    // The end is delayed rather than immediate: if the next rendering starts before the timer
    // fires, onProcessingStarted() stops it and the label does not flicker.
    m_stopProcessingTimer.start();
    m_gridSuppressed = false;
    emit fitToViewZoomIsChanged(this);
}

void CBaseGraphicsView::onStopImageProcessingTimer()
{
    ASSERT(m_processing);
    hideProcessingProgress();
    m_processing = false;
    viewport()->repaint();
}

void CBaseGraphicsView::showProcessingProgress()
{
    // The window cannot be closed while the label is up; hideProcessingProgress() lifts this
    // again, so the two belong together.
    if (m_window)
        m_window->enableClosing(false);
    m_progressLabel->showProgress(true);
}

void CBaseGraphicsView::hideProcessingProgress()
{
    m_progressLabel->hideProgress(true);
    if (m_window)
        m_window->enableClosing(true);
}

// --- Grid and caption ----------------------------------------------------

void CBaseGraphicsView::reloadGridOverlayParams()
{
    const int step = ORVANE_NAMESPACE::CSettings().value(QStringLiteral("gridOverlay.size"), 50).toInt();
    // The lower limit also keeps the loops in paintGrid() finite: a setting that does not parse as
    // a number reads as 0 and becomes 5.
    m_gridStep = qBound(kMinGridStep, step, kMaxGridStep);
    viewport()->update();
}

void CBaseGraphicsView::showGridOverlay(bool bShow)
{
    // The pixmap doubles as the on/off state, so its existence is what is compared with the
    // request.
    if (bShow == (m_gridPixmap != nullptr))
        return;
    if (bShow) {
        m_gridPixmap = std::make_unique<QPixmap>(6, 1);
        m_gridPixmap->fill(kGridColor);
    } else {
        m_gridPixmap.reset();
    }
    viewport()->update();
}

void CBaseGraphicsView::paintEvent(QPaintEvent *event)
{
    // The scene is painted first and its painter has finished by the time a second one opens on
    // the same viewport, which puts grid and caption on top.
    IViewInterface::paintEvent(event);
    const bool grid = m_gridPixmap && !m_gridSuppressed;
    if (!m_showCaption && !grid)
        return;
    QPainter painter(viewport());
    if (grid)
        paintGrid(painter);
    if (m_showCaption)
        paintCaption(painter);
}

void CBaseGraphicsView::paintGrid(QPainter &painter)
{
    // Screen pixels, starting at the image's top-left corner as displayed.
    const QRect r = mapFromScene(sceneRect()).boundingRect().intersected(viewport()->rect());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The step is in viewport pixels and does not grow with the zoom. An area 120 pixels wide with
    // a step of 50 gets lines at 0, 50 and 100.
    for (int offset = 0; offset < r.width(); offset += m_gridStep)
        drawToolLine(QPointF(r.left() + offset, r.top()), QPointF(r.left() + offset, r.bottom()), *m_gridPixmap,
                     true, &painter, r);
    for (int offset = 0; offset < r.height(); offset += m_gridStep)
        drawToolLine(QPointF(r.left(), r.top() + offset), QPointF(r.right(), r.top() + offset), *m_gridPixmap,
                     true, &painter, r);
}

void CBaseGraphicsView::paintCaption(QPainter &painter)
{
    // Centred horizontally: in a viewport 800 pixels wide the box starts at 338.
    const QRectF box(viewport()->width() * 0.5 - 62, 25, 125, 25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_captionBrush);
    painter.drawRect(box);
    painter.setPen(m_captionPen);
    painter.setFont(m_captionFont);
    painter.drawText(box, Qt::AlignCenter, m_isBeforeView ? tr("Before") : tr("After"));
}

// --- Input ---------------------------------------------------------------

void CBaseGraphicsView::wheelEvent(QWheelEvent *event)
{
    // The wheel never scrolls the view.
    event->accept();
#ifdef Q_OS_LINUX
    // Our rule on Linux: X11 touchpads give no touch events, their two-finger
    // scrolling arrives as wheel events with a pixel delta. Without Ctrl
    // those pan the image; every other wheel event follows the zoom rule.
    if (!event->pixelDelta().isNull() && !(event->modifiers() & Qt::ControlModifier)) {
        // Negated so that the image follows the fingers: a positive delta lowers the scroll value.
        scrollBy(-event->pixelDelta().x(), -event->pixelDelta().y());
        return;
    }
#endif
    const QPoint angle = event->angleDelta();
    // Some wheel events carry only a horizontal delta, which then counts as the zoom direction.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // No zooming while the left or right button is held, so a drag is not disturbed.
    if (delta == 0 || (event->buttons() & (Qt::LeftButton | Qt::RightButton)))
        return;
    // Events the system derives from another device, such as a trackpad, zoom only with Ctrl held.
    if (event->source() != Qt::MouseEventNotSynthesized && !(event->modifiers() & Qt::ControlModifier))
        return;
    if (delta > 0) {
        // The count is tested before it is raised, so the fifth step is the one that clears the
        // other direction. Until then both counts stand: three steps up, one down and two up still
        // reach five upwards.
        if (s_wheelUpCount++ >= 4)
            s_wheelDownCount = 0;
    } else {
        if (s_wheelDownCount++ >= 4)
            s_wheelUpCount = 0;
    }
    // Five deltas of 30 pass this test on the fifth event, while a delta of 120 or more passes at
    // once.
    if (std::abs(delta) < kWheelStep && s_wheelUpCount < kSmallStepsPerZoomStep
        && s_wheelDownCount < kSmallStepsPerZoomStep)
        return;
    // Both counts restart after each zoom step, including one made by a full notch, so leftover
    // small steps do not carry over.
    s_wheelUpCount = 0;
    s_wheelDownCount = 0;
    const QPoint pos = event->position().toPoint();
    if (delta > 0)
        emit zoomIn(this, pos);
    else
        emit zoomOut(this, pos);
}

void CBaseGraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF scenePoint = mapToScene(event->pos());
    // Over the image the point is reported along with whether the left button is down; past its
    // edge listeners are told that the mouse has left.
    if (sceneRect().contains(scenePoint))
        emit mouseOnScenePoint(scenePoint, m_isBeforeView, event->buttons() & Qt::LeftButton);
    else
        emit mouseLeaveScene();
    if (event->buttons() != Qt::NoButton)
        emit mouseMoveWithButtonsPressedSignal(event, this);
    IViewInterface::mouseMoveEvent(event);
}

void CBaseGraphicsView::mousePressEvent(QMouseEvent *event)
{
    // The scene handles the press first, so focus and selection are up to date when listeners hear
    // of it.
    IViewInterface::mousePressEvent(event);
    emit mousePressSignal(event, this);
    // Reports the item's own position instead of the mouse's, since a press can land off the
    // item's origin. With no item under the mouse the cast gives null and nothing is sent.
    QGraphicsItem *item = itemUnder(event->pos());
    const auto *sceneItem = dynamic_cast<const ISceneItemInterface *>(item);
    if (sceneItem && sceneItem->isPositionReportedOnPress())
        emit mouseOnScenePoint(item->scenePos(), m_isBeforeView, true);
}

void CBaseGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    // Sent before the scene handles the release, so listeners still find the state of the drag,
    // such as the item holding the mouse.
    emit mouseReleaseSignal(event, this);
    IViewInterface::mouseReleaseEvent(event);
}

void CBaseGraphicsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    IViewInterface::mouseDoubleClickEvent(event);
    emit mouseDoubleClickSignal(event, this);
}

QGraphicsItem *CBaseGraphicsView::itemUnder(const QPoint &viewPos) const
{
    // The scene's layers (the loupe layer spans the whole image) and the
    // loupe itself lie over the tool items without being what the user points at.
    const QList<QGraphicsItem *> under = items(viewPos);
    // items() lists the topmost item first, so the first one that is neither a group nor the loupe
    // is what the user points at.
    for (QGraphicsItem *item : under)
        if (item->type() != QGraphicsItemGroup::Type && !dynamic_cast<CLoupeGraphicsItem *>(item))
            return item;
    return nullptr;
}

bool CBaseGraphicsView::isSliderItemAt(const QPoint &viewPos) const
{
    const auto *sceneItem = dynamic_cast<const ISceneItemInterface *>(itemUnder(viewPos));
    return sceneItem && sceneItem->isSliderItem();
}

// The keyboard never scrolls an image without an active item.
void CBaseGraphicsView::keyPressEvent(QKeyEvent *event)
{
    // An ignored key event travels on to the parent widget, where shortcuts can still use it.
    if (scene() && scene()->focusItem())
        IViewInterface::keyPressEvent(event);
    else
        event->ignore();
}

void CBaseGraphicsView::keyReleaseEvent(QKeyEvent *event)
{
    if (scene() && scene()->focusItem())
        IViewInterface::keyReleaseEvent(event);
    else
        event->ignore();
}

void CBaseGraphicsView::enterEvent(QEvent *event)
{
    IViewInterface::enterEvent(event);
    emit mouseEnteredOnView(m_isBeforeView);
}

void CBaseGraphicsView::leaveEvent(QEvent *event)
{
    IViewInterface::leaveEvent(event);
    emit mouseLeavedFromView();
}

void CBaseGraphicsView::resizeEvent(QResizeEvent *event)
{
    IViewInterface::resizeEvent(event);
    m_progressLabel->updatePosition();
    // A new size changes the visible extent even when neither scroll bar moves.
    onVisibleRectChanged(false);
    emit fitToViewZoomIsChanged(this);
}

void CBaseGraphicsView::showEvent(QShowEvent *event)
{
    IViewInterface::showEvent(event);
    emit viewActivityChanged(this);
}

void CBaseGraphicsView::setupViewport(QWidget *newViewport)
{
    // The label is a child of the viewport being replaced and would be destroyed with it, so a new
    // one is made on the new viewport. Mouse tracking is likewise a setting of the single widget
    // and has to be switched on again.
    delete m_progressLabel;
    m_progressLabel = nullptr;
    IViewInterface::setupViewport(newViewport);
    newViewport->setMouseTracking(true);
    m_progressLabel = new CProgressLabel(newViewport, newViewport);
}

// --- Cursor --------------------------------------------------------------

void CBaseGraphicsView::setViewCursor(const QCursor &cursor, int durationMs)
{
    // If a cursor shown for 500 ms is up and a lasting one is set meanwhile, the lasting one is
    // stored and appears when the time is over.
    if (m_cursorTimer.isActive()) {
        // The temporary cursor stays; this one shows when it ends.
        ASSERT_X(durationMs == 0, QStringLiteral("a timed cursor is already shown"));
        m_savedCursor = cursor;
        return;
    }
    if (!isVisible())
        return;
    if (durationMs > 0) {
        // Remembered before the timed cursor replaces it, for onChangeCursorTimer() to put back.
        m_savedCursor = viewport()->cursor();
        m_cursorTimer.start(durationMs);
    }
    viewport()->setCursor(cursor);
}

void CBaseGraphicsView::onChangeCursorTimer()
{
    viewport()->setCursor(m_savedCursor);
}

// Returns the first visible view of the window other than this one, or null if there is none or no
// window is set.
IViewInterface *CBaseGraphicsView::otherVisibleView() const
{
    if (!m_window)
        return nullptr;
    const QList<IViewInterface *> views = m_window->imageViews();
    for (IViewInterface *view : views)
        if (view && view != this && view->isViewVisible())
            return view;
    return nullptr;
}
