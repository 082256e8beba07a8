/*
 * Draws the crop frame, its mask and its size label, and turns mouse and arrow-key input into
 * proposed positions. A dragged handle or rectangle does not move itself: it emits a proposal, and
 * its next step starts from wherever the receiver has placed it. A drag holds the undo
 * controller's drag counter from press to release, then records a single undo step. Handles take
 * their hit areas from the rectangle's size and from the view scale it learns while painting. Mask
 * and label each keep their own copy of the crop rectangle and paint from that.
 */
#include "CropGraphicsItems.h"

#include "CropFuzzy.h"

#include <CUndoController.h>
#include <DrawingUtils.h>
#include <FileUtils.h>
#include <Log.h>
#include <Settings.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRegion>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsView>

using namespace ORVANE_NAMESPACE;

namespace {

QCursor toolCursor(ToolCursorType type)
{
    const QPixmap pixmap = toolCursorPixmap(type);
    return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}

// The event the keyboard-focus controller treats as a press on the item.
const QEvent::Type kFocusPressEvent = QEvent::Type(QEvent::User + 1);

void recordUndoStep(const QString &text)
{
    CUndoController::instance().createUndoCommand(text);
}

} // namespace

void CCropDragHold::begin()
{
    // The flag makes repeated calls harmless: each holder adds at most one to the shared counter,
    // however many presses arrive before the release.
    if (m_held)
        return;
    m_held = true;
    CUndoController::instance().increaseDragCounter();
}

void CCropDragHold::end()
{
    // Both the release and the loss of the mouse grab call this; only the first call after begin()
    // lowers the counter.
    if (!m_held)
        return;
    m_held = false;
    CUndoController::instance().decreaseDragCounter();
}

// ---- CCropPoint ----

CCropPoint::CCropPoint(QGraphicsItemGroup *group, CCropRect *mainRect, const QString &name)
    : QGraphicsRectItem(-4, -4, 8, 8), m_name(name), m_mainRect(mainRect)
{
    setObjectName(name);
    setPen(QPen(QColor(255, 255, 255, 255), 1));
    setBrush(Qt::NoBrush);
    setAcceptHoverEvents(true);
    setZValue(502);
    setFlags(ItemIsFocusable | ItemIgnoresTransformations | ItemSendsGeometryChanges);
    if (group)
        group->addToGroup(this);
    show();
}

void CCropPoint::setKind(int kind)
{
    // For a corner, call this before setCornerNumber(), because the plain arrow set here would
    // replace the diagonal cursor.
    m_kind = kind;
    switch (kind) {
    case HorizontalEdge:
        setCursor(toolCursor(ToolCursorArrowVertical));
        break;
    case VerticalEdge:
        setCursor(toolCursor(ToolCursorArrowHorizontal));
        break;
    case Corner:
        setCursor(Qt::ArrowCursor);
        break;
    default:
        ASSERT(false);
        setCursor(Qt::ArrowCursor);
    }
}

void CCropPoint::setCornerNumber(int number)
{
    m_cornerNumber = number;
    if (number == 1 || number == 4) {
        setCursor(toolCursor(ToolCursorArrowDiagonalLeft));
    } else if (number == 2 || number == 3) {
        setCursor(toolCursor(ToolCursorArrowDiagonalRight));
    } else {
        ASSERT(false);
        setCursor(Qt::ArrowCursor);
    }
}

// The hit area in the handle's own pixels, larger than the 8 x 8 square that is drawn. A corner
// gets 24 x 24. An edge gets a strip 24 pixels across that leaves 12 pixels free at both ends for
// the corners: with a side of 200 screen pixels it runs from -88 to 88 around the handle. The
// scale is 1 until the rectangle has been painted in a view.
QRectF CCropPoint::boundingRect() const
{
    const QRectF r = rect();
    const double s = m_mainRect ? m_mainRect->viewScale() : 1.0;
    const QRectF main = m_mainRect ? m_mainRect->rect() : QRectF();
    if (m_cornerNumber >= 1 && m_cornerNumber <= 4)
        return QRectF(r.x() - r.width(), r.y() - r.height(), 3 * r.width(), 3 * r.height());
    if (m_cornerNumber == NoCorner && m_kind == VerticalEdge)
        return QRectF(r.x() - r.width(), r.y() + 2 * r.height() - s * main.height() / 2, 3 * r.width(),
                      s * main.height() - 3 * r.height());
    if (m_cornerNumber == NoCorner && m_kind == HorizontalEdge)
        return QRectF(r.x() + 2 * r.width() - s * main.width() / 2, r.y() - r.height(),
                      s * main.width() - 3 * r.width(), 3 * r.height());
    return QRectF();
}

// The base class would build the shape from the small drawn square, so the wider hit area has to
// be given here too.
QPainterPath CCropPoint::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

// Example for corner 4 with ratio 2, handle at (100, 50) and pointer at (130, 50): the diagonal
// runs along (1, 0.5), and the 45 degree line through the pointer is x + y = 180. They cross at
// (120, 60), so the crop grows by 20 x 10 and keeps its ratio.
QPointF CCropPoint::computeConstrainedPosition(const QPointF &m) const
{
    ASSERT(m_kind != VerticalEdge && m_kind != HorizontalEdge);
    ASSERT(m_cornerNumber != NoCorner);
    const double s = m_ratio;
    if (s == 0)
        return m;
    // The diagonal goes through the handle's current position, not through the point where the
    // drag began.
    const QPointF p = pos();
    QPointF dir, u;
    if (m_cornerNumber == 2 || m_cornerNumber == 3) {
        dir = QPointF(1, -1 / s);
        u = QPointF(1, 1);
    } else if (m_cornerNumber == 1 || m_cornerNumber == 4) {
        dir = QPointF(1, 1 / s);
        u = QPointF(1, -1);
    } else {
        return p;
    }
    // Q: the projection of M onto the line through P along u.
    QPointF q;
    if (qAbs(u.y()) < 1e-7) {
        q = QPointF(m.x(), p.y() + u.y());
    } else if (qAbs(u.x()) < 1e-7) {
        q = QPointF(p.x() + u.x(), m.y());
    } else {
        const QPointF d = m - p;
        const double t = (d.x() * u.x() + d.y() * u.y()) / (u.x() * u.x() + u.y() * u.y());
        q = p + t * u;
    }
    const QLineF diagonal(p, p + dir);
    // M - Q is the part of the pointer's offset at right angles to u, so the line through this
    // point along u also passes through the pointer.
    const QPointF through = p + (m - q);
    const QLineF crossing(through, through + u);
    QPointF hit;
    // Both lines are only short segments, so the crossing usually lies outside them and is
    // reported as unbounded; that still counts. Only parallel lines have none, which a positive
    // ratio cannot give.
    if (diagonal.intersects(crossing, &hit) == QLineF::NoIntersection)
        return p;
    return hit;
}

void CCropPoint::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->buttons() == Qt::LeftButton) {
        // Must come before the base class call: without the movable flag the base ignores the
        // press, and the item would not receive the moves and the release.
        setFlag(ItemIsMovable, true);
        m_dragging = true;
        m_dragHold.begin();
        update();
    }
    QGraphicsRectItem::mousePressEvent(event);
}

void CCropPoint::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_dragging) {
        QGraphicsRectItem::mouseMoveEvent(event);
        return;
    }
    // The base handler is left out during a drag, since it would move the item by itself, past the
    // ratio and the receiver's limits.
    const QPointF pointer = event->scenePos();
    QPointF proposed;
    if (m_kind == HorizontalEdge || m_kind == VerticalEdge) {
        ASSERT(m_cornerNumber == NoCorner);
        // An edge handle follows the pointer on one axis only and keeps its other coordinate.
        proposed = m_kind == HorizontalEdge ? QPointF(pos().x(), pointer.y()) : QPointF(pointer.x(), pos().y());
    } else {
        proposed = computeConstrainedPosition(pointer);
    }
    emit itemPosWillChanged(this, proposed, pointer);
    event->ignore();
}

void CCropPoint::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->setButtons(Qt::NoButton);
    QGraphicsRectItem::mouseReleaseEvent(event);
    if (m_dragging) {
        m_dragging = false;
        update();
        m_dragHold.end();
        recordUndoStep(QStringLiteral("Crop rect moved"));
    }
    m_dragHold.end();
    setFlag(ItemIsMovable, false);
}

bool CCropPoint::sceneEvent(QEvent *event)
{
    // The grab can end without a release, for example when the item is hidden in mid-drag. The
    // drag is then dropped and the counter lowered, but no undo step is recorded. After a normal
    // release this changes nothing.
    if (event->type() == QEvent::UngrabMouse) {
        m_dragging = false;
        m_dragHold.end();
    }
    return QGraphicsRectItem::sceneEvent(event);
}

void CCropPoint::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    emit mouseEntered(this);
    QGraphicsRectItem::hoverEnterEvent(event);
}

void CCropPoint::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    emit mouseLeaved(this);
    QGraphicsRectItem::hoverLeaveEvent(event);
}

void CCropPoint::focusInEvent(QFocusEvent *event)
{
    QGraphicsRectItem::focusInEvent(event);
    // Passes the focus on, so that the arrow keys still move the whole rectangle after a handle
    // was clicked.
    if (m_mainRect)
        m_mainRect->setFocus();
}

void CCropPoint::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(pen());
    painter->setBrush(brush());
    painter->drawRect(rect());
}

// ---- CCropRect ----

CCropRect::CCropRect(QGraphicsItem *parent) : QGraphicsRectItem(parent) {}

void CCropRect::setFocus()
{
    QGraphicsItem::setFocus(Qt::OtherFocusReason);
}

bool CCropRect::sceneEvent(QEvent *event)
{
    if (event->type() == QEvent::UngrabMouse) {
        m_dragging = false;
        m_dragHold.end();
    }
    return QGraphicsRectItem::sceneEvent(event);
}

void CCropRect::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // sendEvent() delivers before it returns, so an event on the stack is enough and its handling
    // is over before the drag starts.
    QEvent focusPress(kFocusPressEvent);
    QCoreApplication::sendEvent(this, &focusPress);
    if (event->buttons() == Qt::LeftButton) {
        setFlag(ItemIsMovable, true);
        m_pressScenePos = event->scenePos();
        m_pressPos = pos();
        m_dragging = true;
        m_dragHold.begin();
        update();
    }
    QGraphicsRectItem::mousePressEvent(event);
}

void CCropRect::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_dragging) {
        QGraphicsRectItem::mouseMoveEvent(event);
        return;
    }
    // Keeps the grabbed spot under the pointer: pressed at (150, 120) with the rectangle at (100,
    // 100), a pointer at (170, 130) proposes (120, 110).
    QPointF p = event->scenePos() + (m_pressPos - m_pressScenePos);
    if (scene()) {
        // The scene less the rectangle's size is the range for the top-left corner: a 300 wide
        // crop in a 1000 wide scene may start at 0 to 700. The crop must not be larger than the
        // scene, as qBound() needs ordered limits.
        QRectF bounds = scene()->sceneRect();
        bounds.setWidth(bounds.width() - rect().width());
        bounds.setHeight(bounds.height() - rect().height());
        p.setX(qBound(bounds.left(), p.x(), bounds.left() + bounds.width()));
        p.setY(qBound(bounds.top(), p.y(), bounds.top() + bounds.height()));
    }
    emit itemPosChanged(p);
}

void CCropRect::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsRectItem::mouseReleaseEvent(event);
    // Unlike a handle, the rectangle goes on dragging until no button is down.
    if (m_dragging && event->buttons() == Qt::NoButton) {
        m_dragging = false;
        update();
        m_dragHold.end();
        recordUndoStep(QStringLiteral("Crop rect corner point moved"));
    }
    setFlag(ItemIsMovable, false);
}

void CCropRect::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    emit mouseEntered(this);
    QGraphicsRectItem::hoverEnterEvent(event);
}

void CCropRect::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    emit mouseLeaved(this);
    QGraphicsRectItem::hoverLeaveEvent(event);
}

// The step keeps one value per axis, so Left and Up held together propose (-1, -1), a diagonal
// move. It is counted in scene units, whatever the zoom.
void CCropRect::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        m_keyStep.setX(-1);
        event->accept();
        break;
    case Qt::Key_Up:
        m_keyStep.setY(-1);
        event->accept();
        break;
    case Qt::Key_Right:
        m_keyStep.setX(1);
        event->accept();
        break;
    case Qt::Key_Down:
        m_keyStep.setY(1);
        event->accept();
        break;
    default:
        break;
    }
    if (!m_keyStep.isNull())
        emit itemPosChanged(pos() + m_keyStep);
}

void CCropRect::keyReleaseEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return;
    event->accept();
    // X11 sends a release before every auto-repeated press; only the real
    // release ends the move.
    if (event->isAutoRepeat())
        return;
    // Only the released key's axis stops; an arrow held on the other axis goes on moving the crop.
    if (key == Qt::Key_Left || key == Qt::Key_Right)
        m_keyStep.setX(0);
    else
        m_keyStep.setY(0);
    recordUndoStep(QStringLiteral("Crop rect moved by keyboard"));
}

void CCropRect::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *widget)
{
    const QTransform transform = painter->transform();
    // The widget is null when the scene is painted into something other than a view or through an
    // item cache; the scale of such a painting must not reach the handles' hit areas.
    if (widget)
        m_viewScale = transform.m11();
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Mapped by hand and drawn without a transformation, so the zoom does not thicken the outline.
    const QRectF r = transform.mapRect(rect());
    painter->setPen(hasFocus() ? QPen(QColor(61, 166, 231, 255)) : pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(r.x() + 1, r.y(), r.width() - 1, r.height() - 1));
    painter->restore();
}

// ---- CCropOverlayRect ----

CCropOverlayRect::CCropOverlayRect()
{
    setZValue(500);
    setPen(Qt::NoPen);
}

void CCropOverlayRect::onCropRectChanged(QRectF r)
{
    // Only a rectangle with both sides zero is dropped here. One with a single zero side is
    // stored, and paint() then draws no mask.
    if (r.width() == 0 && r.height() == 0)
        return;
    if (r.x() < 0 || r.y() < 0)
        return;
    if (cropSameRect(r, m_cropRect))
        return;
    if (scene())
        setRect(scene()->sceneRect());
    m_cropRect = r;
    update();
}

void CCropOverlayRect::setBackgroundOpacity(int value)
{
    // For example 0 gives alpha 255, 155 gives 100 (the initial value), and 300 is cut to 255 and
    // gives 0.
    m_maskAlpha = value <= 0 ? 255 : 255 - qMin(value, 255);
    update();
}

void CCropOverlayRect::sceneRectChanged()
{
    if (m_hiddenByModule) {
        // The flag works once: it is cleared with the hiding, so later scene changes leave the
        // mask's visibility alone.
        m_hiddenByModule = false;
        hide();
    }
}

void CCropOverlayRect::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!(m_cropRect.width() > 0 && m_cropRect.height() > 0))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QRectF s = rect();
    // QRect takes both corner points as inside. A scene from 0 to 100 gives -2 to 101, two units
    // more on each side.
    const QRect outer(QPoint(qRound(s.x()) - 2, qRound(s.y()) - 2),
                      QPoint(qRound(s.x() + s.width()) + 1, qRound(s.y() + s.height()) + 1));
    const QRectF c = m_cropRect;
    // A crop from 10 to 40 leaves 9 to 40 unmasked, one unit more than the crop on each side.
    const QRect inner(QPoint(qRound(c.x()) - 1, qRound(c.y()) - 1),
                      QPoint(qRound(c.x() + c.width()), qRound(c.y() + c.height())));
    painter->setClipRegion(QRegion(outer).subtracted(QRegion(inner)), Qt::ReplaceClip);
    painter->fillRect(outer, QColor(0, 0, 0, m_maskAlpha));
    painter->restore();
}

// ---- CCropSizeLabel ----

CCropSizeLabel::CCropSizeLabel() : m_font(QStringLiteral("Lucida Sans Unicode"), 11)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(2000);
    connect(&m_hideTimer, &QTimer::timeout, this, &CCropSizeLabel::onHideTimer);
}

QString CCropSizeLabel::text() const
{
    // Calling an empty std::function would throw, so without a size function an invalid QSize is
    // formatted instead.
    return sizeToString(m_sizeOfCrop ? m_sizeOfCrop(m_cropRect) : QSize());
}

void CCropSizeLabel::onCropRectChanged(QRectF visibleSceneRect)
{
    // The order matters: the text depends on the stored rectangle, the label's width on the text,
    // and the position on that width.
    m_cropRect = visibleSceneRect;
    updateSize();
    updatePosition();
    showTemporarily();
}

void CCropSizeLabel::onHideTimer()
{
    hide();
}

void CCropSizeLabel::updateSize()
{
    // At least 70 wide: a text of 50 stays at 70, one of 85 gives 95.
    const int width = qMax(70, QFontMetrics(m_font).horizontalAdvance(text()) + 10);
    setRect(0, 0, width, 20);
}

void CCropSizeLabel::updatePosition()
{
    double sx = 1, sy = 1;
    if (scene() && !scene()->views().isEmpty()) {
        // A view's transform() leaves out scrolling, so with plain scaling the mapped point gives
        // the zoom: at half size (100, 100) becomes (50, 50) and both factors are 0.5. Dividing by
        // them turns screen pixels into scene units.
        const QPointF p = scene()->views().first()->transform().map(QPointF(100, 100));
        sx = p.x() / 100;
        sy = p.y() / 100;
    }
    ASSERT(sx != 0 && sy != 0);
    if (sx == 0 || sy == 0)
        return;
    // Ten screen pixels off the crop's bottom-right corner: at scale 0.5 and a right edge of 800,
    // x is 820.
    QPointF p(m_cropRect.x() + m_cropRect.width() + 10 / sx, m_cropRect.y() + m_cropRect.height() + 10 / sy);
    if (scene()) {
        const QRectF s = scene()->sceneRect();
        // Without room outside, the label moves inside the crop. In a 900 wide scene a 70 pixel
        // label at 820 would end at 960, so x drops by 180 to 640, and the label ends at 780, ten
        // screen pixels inside the edge.
        if (p.x() + rect().width() / sx > s.width())
            p.rx() -= (20 + rect().width()) / sx;
        if (p.y() + rect().height() / sy > s.height())
            p.ry() -= (20 + rect().height()) / sy;
    }
    setPos(p);
}

void CCropSizeLabel::showTemporarily()
{
    if (CSettings().value(QStringLiteral("showImageSize"), true).toBool()) {
        // Restarting the timer counts the time from the latest change, so the label stays up
        // throughout a drag.
        m_hideTimer.stop();
        m_hideTimer.start();
        show();
    }
    if (isVisible())
        update();
}

void CCropSizeLabel::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!(m_cropRect.width() > 0 && m_cropRect.height() > 0))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen());
    painter->setBrush(brush());
    // With RelativeSize the radii are percentages of half the sides: 3.5 by 1 for a 70 x 20 label.
    painter->drawRoundedRect(rect(), 10, 10, Qt::RelativeSize);
    painter->setPen(QColor(66, 66, 66, 255));
    painter->setFont(m_font);
    painter->drawText(rect(), Qt::AlignCenter, text());
    painter->restore();
}

// ---- CLine ----

CLine::CLine() : m_underPen(QColor(Qt::black))
{
    m_underPen.setWidth(1);
}

void CLine::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QTransform transform = painter->transform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->save();
    painter->resetTransform();
    const QLineF l = transform.map(line());
    // The solid line goes first so that it shows through the gaps of the dashed pen drawn over it,
    // which keeps the grid visible on light and dark pictures.
    painter->setPen(m_underPen);
    painter->drawLine(l);
    painter->setPen(pen());
    painter->drawLine(l);
    painter->restore();
}
