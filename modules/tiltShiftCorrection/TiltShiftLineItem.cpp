/*
 * Paints the lines and the centre handle of the on-image tool and turns hover into feedback: a
 * highlighted pixmap or icon, a rotated cursor and the angle tooltip. The base line item asks its
 * subclass for the end points and the hover state, picks a pixmap from the shared resource holder
 * and has it drawn in device space; the correction line then adds the rotate icon on breadth
 * lines. The hover handlers store a flag and an icon mode, which the next paint reads. A change of
 * a line's rotation rebuilds its cursors through itemChange().
 */
#include "TiltShiftLineItem.h"

#include "CBaseCorrectionLineResourceHolder.h"
#include "DrawingUtils.h"
#include "Log.h"
#include "TiltShiftAngleToolTip.h"

#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QStyleOptionGraphicsItem>

#include <cmath>

void drawToolLineInDeviceSpace(QPainter *painter, const QPointF &from, const QPointF &to, const QPixmap &pixmap,
                               bool stretch)
{
    if (!painter || pixmap.isNull())
        return;
    if (qAbs(from.x() - to.x()) <= 1e-12 && qAbs(from.y() - to.y()) <= 1e-12)
        return;
    const QTransform t = painter->worldTransform();
    painter->resetTransform();
    // The lines are ten image sides long: only the device's part is drawn.
    QRectF clip;
    // The clip is the device area grown by one pixmap size on each side: a 10 by 10 pixmap on an
    // 800 by 600 device gives -10, -10, 820, 620, so a line centred just outside the edge keeps
    // its visible part.
    if (QPaintDevice *device = painter->device())
        clip = QRectF(-pixmap.width(), -pixmap.height(), device->width() + 2 * pixmap.width(),
                      device->height() + 2 * pixmap.height());
    drawToolLine(t.map(from), t.map(to), pixmap, stretch, painter, clip);
    // Callers go on in item coordinates: the correction line paints its rotate icon after this
    // call.
    painter->setWorldTransform(t, false);
}

CTiltShiftLineItem::CTiltShiftLineItem(CBaseCorrectionLineResourceHolder *resources, bool solid,
                                       QGraphicsItem *parent)
    : QGraphicsRectItem(parent), m_resources(resources), m_isSolid(solid)
{
    ASSERT(m_resources);
    // Without a pen the bounding rectangle equals rect(); shape() and paint() rely on that, as one
    // measures from the former and the other from the latter.
    setPen(Qt::NoPen);
}

void CTiltShiftLineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QLineF l = drawnLine();
    if (l.isNull())
        return;
    // Looked up afresh at each paint, so a pixmap replaced in the holder appears with the next
    // repaint.
    QPixmap pixmap;
    if (m_resources) {
        if (m_isSolid)
            pixmap = isHovered() ? m_resources->m_fullHoverPixmap : m_resources->m_fullIdlePixmap;
        else
            pixmap = isHovered() ? m_resources->m_dashHoverPixmap : m_resources->m_dashIdlePixmap;
    }
    if (pixmap.isNull()) {
        ASSERT(!pixmap.isNull());
        return;
    }
    drawToolLineInDeviceSpace(painter, l.p1(), l.p2(), pixmap, m_isSolid);
}

CTiltShiftCorrectionLineItem::CTiltShiftCorrectionLineItem(CBaseCorrectionLineResourceHolder *resources, int kind,
                                                           QGraphicsItem *parent)
    : CTiltShiftLineItem(resources, kind == TopBreadth || kind == BottomBreadth, parent), m_kind(kind)
{
    // This makes shape() the limit of what paint() can show as well as the hover area.
    setFlag(QGraphicsItem::ItemClipsToShape, true);
    setAcceptHoverEvents(true);
    setAcceptTouchEvents(true);
    // Without this flag itemChange() is not told of rotations and the cursors would keep their old
    // angle.
    setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
    // The group takes the presses; a line only draws and hovers.
    setAcceptedMouseButtons(Qt::NoButton);
    if (isBreadth()) {
        m_rotateIcon.addFile(QStringLiteral(":/icons/tiltshift/tilt_button_small_idle.svg"), QSize(20, 20),
                             QIcon::Normal, QIcon::Off);
        m_rotateIcon.addFile(QStringLiteral(":/icons/tiltshift/tilt_button_small_hover.svg"), QSize(20, 20),
                             QIcon::Active, QIcon::Off);
        ASSERT(!m_rotateIcon.isNull());
    }
    updateCursors(0);
}

// The line lies at mid-height on whole coordinates. A breadth line with left -500, top -15 and
// width 1000 gives y 0 and x from -500 to 499. A width that rounds to 1 gives two equal ends,
// which paint() skips.
QLineF CTiltShiftCorrectionLineItem::drawnLine() const
{
    const QRectF r = rect();
    const int y = int(r.top() + halfHeight());
    const int x1 = qRound(r.left());
    const int x2 = x1 + qRound(r.width()) - 1;
    return QLineF(x1, y, x2, y);
}

QRectF CTiltShiftCorrectionLineItem::rotateHandleRect() const
{
    if (!isBreadth())
        return QRectF();
    const QRectF b = boundingRect();
    return QRectF(b.left() + b.width() / 2 - 15, b.top(), 30, 30);
}

// A breadth line has the handle square in its middle and a strip 10 high on either side. With a
// width of 1030 the strips cover 0 to 500 and 530 to 1030, and the square fills the gap.
QPainterPath CTiltShiftCorrectionLineItem::shape() const
{
    const QRectF b = boundingRect();
    QPainterPath path;
    if (!isBreadth()) {
        path.addRect(b);
        return path;
    }
    const double side = (b.width() - 30) / 2;
    path.addRect(rotateHandleRect());
    path.addRect(QRectF(b.left(), b.top() + 10, side, 10));
    path.addRect(QRectF(b.left() + (b.width() + 30) / 2, b.top() + 10, side, 10));
    return path;
}

void CTiltShiftCorrectionLineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    CTiltShiftLineItem::paint(painter, option, widget);
    if (!painter || !isBreadth())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = rect();
    const int y = int(r.top() + 15);
    const int x = int(r.left() + (r.width() - 20) / 2);
    m_rotateIcon.paint(painter, QRect(x, y - 10, 20, 20), Qt::AlignCenter, QIcon::Mode(m_iconMode), QIcon::Off);
}

void CTiltShiftCorrectionLineItem::updateCursors(double angle)
{
    QTransform t;
    t.rotate(angle);
    m_moveCursorPixmap = toolCursorPixmap(ToolCursorArrowVertical).transformed(t, Qt::SmoothTransformation);
    m_rotateCursorPixmap = toolCursorPixmap(ToolCursorArrowSquare).transformed(t, Qt::SmoothTransformation);
}

void CTiltShiftCorrectionLineItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsRectItem::hoverEnterEvent(event);
    m_isHovered = true;
}

void CTiltShiftCorrectionLineItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    // Testing x is enough, because within these 30 units the shape holds nothing but the handle
    // square. On a transition line this stays false, which gives the move cursor.
    bool over = false;
    if (isBreadth()) {
        const QRectF b = boundingRect();
        const double x = event->pos().x();
        over = b.left() + b.width() / 2 - 15 <= x && x <= b.left() + b.width() / 2 + 15;
    }
    if (m_angleToolTip)
        m_angleToolTip->setVisible(over);
    m_iconMode = over ? QIcon::Active : QIcon::Normal;
    const QPixmap &cursor = over ? m_rotateCursorPixmap : m_moveCursorPixmap;
    setCursor(QCursor(cursor, cursor.width() / 2, cursor.height() / 2));
    update();
}

void CTiltShiftCorrectionLineItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    m_iconMode = QIcon::Normal;
    QGraphicsRectItem::hoverLeaveEvent(event);
    m_isHovered = false;
    if (m_angleToolTip)
        m_angleToolTip->setVisible(false);
}

QVariant CTiltShiftCorrectionLineItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == QGraphicsItem::ItemRotationHasChanged)
        updateCursors(value.toDouble());
    return QGraphicsRectItem::itemChange(change, value);
}

CTiltShiftPixmapItem::CTiltShiftPixmapItem(QGraphicsItem *parent) : QGraphicsItem(parent) {}

QRectF CTiltShiftPixmapItem::boundingRect() const
{
    // Pixel 0 is the middle one of the 25, with 12 on either side.
    return QRectF(-12, -12, 25, 25);
}

void CTiltShiftPixmapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Undoes the parent's rotation, so the icon stays upright while the group is turned.
    if (parentItem())
        painter->rotate(-parentItem()->rotation());
    m_icon.paint(painter, option->rect, Qt::AlignCenter, QIcon::Mode(m_iconMode), QIcon::Off);
}

void CTiltShiftPixmapItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsItem::hoverEnterEvent(event);
    m_iconMode = QIcon::Active;
    update();
}

void CTiltShiftPixmapItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsItem::hoverLeaveEvent(event);
    m_iconMode = QIcon::Normal;
    update();
}

// buttons() holds every button that is down, so a left press with the right one held is accepted
// here and does not reach the group.
void CTiltShiftPixmapItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // A plain left press falls through to the group, which moves the band.
    if (event->buttons() == Qt::LeftButton)
        QGraphicsItem::mousePressEvent(event);
    else
        event->accept();
}
