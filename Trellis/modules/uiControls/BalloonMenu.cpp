/*
 * Draws a pop-up menu as a balloon with an arrow and places it beside an anchor rectangle. The
 * arrow's side and depth feed the style sheet padding that keeps items off the arrow, the size
 * hint and the painted outline, so these three must change together. An attached event filter
 * catches the Show event and runs the aligner, which tries sides and alignments in order of
 * preference and writes arrow side, geometry and arrow position back to the menu. The default
 * action marks the item selected at show time and gives way to the active one on mouse or key
 * input.
 */
#include "BalloonMenu.h"

#include "Log.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtWidgets/QStyleOptionMenuItem>
#include <QtWidgets/QWidgetAction>

#include <cmath>

namespace {

// Runs the aligner each time the watched menu is shown.
class CBalloonMenuAlignFilter : public QObject
{
public:
    CBalloonMenuAlignFilter(const QRect &cornerRect, int alignment, QObject *parent)
        : QObject(parent), m_cornerRect(cornerRect), m_alignment(alignment)
    {
    }

    // A filter sees the Show event before the menu's own showEvent() and after QMenu::popup() has
    // picked a position, so the aligned geometry replaces that choice. When the aligner finds no
    // room, the position from popup() stays.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *menu = qobject_cast<CBalloonMenu *>(watched))
                CBalloonMenuAligner().align(m_cornerRect, m_alignment, menu);
        }
        // The menu must still process its Show event, so it is not consumed here.
        return false;
    }

private:
    QRect m_cornerRect;
    int m_alignment;
};

Qt::ArrowType opposite(Qt::ArrowType type)
{
    switch (type) {
    case Qt::UpArrow:
        return Qt::DownArrow;
    case Qt::DownArrow:
        return Qt::UpArrow;
    case Qt::LeftArrow:
        return Qt::RightArrow;
    case Qt::RightArrow:
        return Qt::LeftArrow;
    default:
        return type;
    }
}

// Fallbacks for an alignment that does not fit, in the order they are tried. Center may move to
// either end; an end moves only to the other end, not to Center.
QList<int> alternatives(int alignment)
{
    switch (alignment) {
    case CBalloonMenuAligner::Start:
        return {CBalloonMenuAligner::End};
    case CBalloonMenuAligner::Center:
        return {CBalloonMenuAligner::Start, CBalloonMenuAligner::End};
    case CBalloonMenuAligner::End:
        return {CBalloonMenuAligner::Start};
    default:
        return {};
    }
}

bool isVertical(Qt::ArrowType type)
{
    return type == Qt::UpArrow || type == Qt::DownArrow;
}

} // namespace

struct CBalloonMenu::Private
{
    // The width also insets the body in balloonShape(), so a thicker pen makes the balloon
    // slightly smaller.
    QPen outlinePen{QBrush(QColor(QStringLiteral("#030303"))), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin};
    QBrush fillBrush{QColor(QStringLiteral("#333333"))};
    // Width is the base along the menu's edge and height the depth away from it, whichever way the
    // arrow points: as a left arrow the default takes 9 pixels across and 17 down.
    QSize arrowSize{17, 9};
    int arrowPos = -1;
    bool hideMenuIfActionTriggered = true;
    QMargins paddings{0, 7, 0, 7};
    Qt::ArrowType arrowType = Qt::UpArrow;
    int borderRadius = 0;
    bool selectCheckedOnShow = true;
    bool frameCheckedActions = false;
    // Becomes null by itself when the filter is deleted, so attaching after a hide does not touch
    // a dead filter.
    QPointer<QObject> alignFilter;
};

CBalloonMenu::CBalloonMenu(QWidget *parent) : QMenu(parent), d(std::make_unique<Private>())
{
    // On Windows a translucent top-level widget also has to be frameless.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Qt no longer erases the background before painting, so paintEvent() has to clear the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // No effect on X11; it keeps macOS from drawing a rectangular shadow.
    setAttribute(Qt::WA_MacNoShadow);
    updatePaddingStyleSheet();
}

CBalloonMenu::~CBalloonMenu() = default;

QSize CBalloonMenu::arrowSize() const { return d->arrowSize; }
int CBalloonMenu::arrowPos() const { return d->arrowPos; }
bool CBalloonMenu::hideMenuIfActionTriggered() const { return d->hideMenuIfActionTriggered; }
QMargins CBalloonMenu::paddings() const { return d->paddings; }
Qt::ArrowType CBalloonMenu::arrowType() const { return d->arrowType; }
int CBalloonMenu::borderRadius() const { return d->borderRadius; }
bool CBalloonMenu::selectCheckedOnShow() const { return d->selectCheckedOnShow; }
void CBalloonMenu::setSelectCheckedOnShow(bool on) { d->selectCheckedOnShow = on; }
bool CBalloonMenu::frameCheckedActions() const { return d->frameCheckedActions; }
void CBalloonMenu::setFrameCheckedActions(bool on) { d->frameCheckedActions = on; }

void CBalloonMenu::setArrowSize(QSize s)
{
    // A size below 1 in either direction is ignored and keeps the previous arrow; it does not hide
    // the arrow.
    if (s.width() < 1 || s.height() < 1 || s == d->arrowSize)
        return;
    d->arrowSize = s;
    updatePaddingStyleSheet();
    updateGeometry();
}

void CBalloonMenu::setArrowPos(int nPos)
{
    // All negative values collapse to -1, the marker for a centred arrow. The position affects
    // neither paddings nor size, so a repaint is enough.
    nPos = qMax(-1, nPos);
    if (nPos == d->arrowPos)
        return;
    d->arrowPos = nPos;
    update();
}

void CBalloonMenu::setHideMenuIfActionTriggered(bool bSet)
{
    d->hideMenuIfActionTriggered = bSet;
}

void CBalloonMenu::setArrowType(Qt::ArrowType at)
{
    // NoArrow is refused: a balloon keeps one of the four directions, which the switches on the
    // arrow type rely on.
    if (at == Qt::NoArrow || at == d->arrowType)
        return;
    d->arrowType = at;
    updatePaddingStyleSheet();
    updateGeometry();
}

void CBalloonMenu::setPaddings(QMargins m_)
{
    if (m_ == d->paddings)
        return;
    d->paddings = m_;
    updatePaddingStyleSheet();
    updateGeometry();
}

void CBalloonMenu::setBorderRadius(int nRadius)
{
    nRadius = qMax(0, nRadius);
    if (nRadius == d->borderRadius)
        return;
    d->borderRadius = nRadius;
    updatePaddingStyleSheet();
    update();
}

// Turns paddings, corner radius and arrow depth into the QMenu style sheet. Only the top and left
// paddings include the depth; for down and right arrows sizeHint() adds the room instead. With the
// defaults the result is 7 + 9 = 16 at the top and 7 at the bottom. Every setter that changes one
// of these inputs has to call this.
void CBalloonMenu::updatePaddingStyleSheet()
{
    // Top and bottom keep at least half the radius free so the items stay clear of the rounding; a
    // radius of 15 gives 8 and overrides the default 7.
    const int half = int(std::lround(d->borderRadius / 2.0));
    const int depth = d->arrowSize.height();
    const int top = qMax(d->paddings.top(), half) + (d->arrowType == Qt::UpArrow ? depth : 0);
    const int right = d->paddings.right();
    const int bottom = qMax(d->paddings.bottom(), half);
    const int left = d->paddings.left() + (d->arrowType == Qt::LeftArrow ? depth : 0);
    setStyleSheet(QStringLiteral("QMenu { padding: %1px %2px %3px %4px; border: none; }")
                      .arg(top)
                      .arg(right)
                      .arg(bottom)
                      .arg(left));
}

// Replaces an earlier filter, so at most one aligner acts on a show. The filter is a child of the
// menu and goes with it if the menu is never hidden.
void CBalloonMenu::attachAlignFilter(const QRect &cornerRect, int alignment)
{
    if (d->alignFilter) {
        removeEventFilter(d->alignFilter);
        delete d->alignFilter;
    }
    d->alignFilter = new CBalloonMenuAlignFilter(cornerRect, alignment, this);
    installEventFilter(d->alignFilter);
}

// With the default sizes, an up arrow has a top padding of 16 that is counted twice, and 32 - 9 =
// 23 is the wanted 16 + 7. A down arrow has 7 counted twice, and 14 + 9 = 23 leaves the same room
// at the bottom.
QSize CBalloonMenu::sizeHint() const
{
    // QMenu counts the top padding on both vertical edges and the left one
    // on both horizontal edges; this leaves the arrow's depth counted once.
    QSize size = QMenu::sizeHint();
    const int depth = d->arrowSize.height();
    switch (d->arrowType) {
    case Qt::UpArrow:
        size.rheight() -= depth;
        break;
    case Qt::DownArrow:
        size.rheight() += depth;
        break;
    case Qt::LeftArrow:
        size.rwidth() -= depth;
        break;
    case Qt::RightArrow:
        size.rwidth() += depth;
        break;
    default:
        break;
    }
    return size;
}

// Both balloonShape() and the collision test in placeArrow() use this rectangle, so the arrow that
// is tested is the arrow that is drawn. On a menu 200 wide, a centred up arrow with base 17 starts
// at x = 100 - 8.5 = 91.5.
QRectF CBalloonMenu::arrowRect() const
{
    const qreal w = width();
    const qreal h = height();
    const qreal base = d->arrowSize.width();
    const qreal depth = d->arrowSize.height();
    const bool vertical = isVertical(d->arrowType);
    qreal centre;
    if (d->arrowPos == -1) {
        centre = vertical ? w / 2 : h / 2;
    } else {
        // Only the centre is limited to the edge, not the whole arrow: at position 0 half of the
        // base lies outside the menu.
        centre = qMin<qreal>(d->arrowPos, vertical ? w : h);
        if (centre < 1)
            centre = 0;
    }
    switch (d->arrowType) {
    case Qt::UpArrow:
        return QRectF(centre - base / 2, 0, base, depth);
    case Qt::DownArrow:
        return QRectF(centre - base / 2, h - depth, base, depth);
    case Qt::LeftArrow:
        return QRectF(0, centre - base / 2, depth, base);
    case Qt::RightArrow:
        return QRectF(w - depth, centre - base / 2, depth, base);
    default:
        return QRectF();
    }
}

bool CBalloonMenu::isActionFramed(QAction *action) const
{
    // Separators and embedded widgets get no frame even when they are checked or active.
    if (!action || action->isSeparator() || qobject_cast<QWidgetAction *>(action))
        return false;
    return action == defaultAction() || action == activeAction()
        || (action->isChecked() && d->frameCheckedActions);
}

// Joins the rounded body and the arrow into one outline, used for both the fill and the stroke.
// The result is empty when the menu or the arrow has no area.
QPainterPath CBalloonMenu::balloonShape() const
{
    const QRectF a = arrowRect();
    if (width() < 1 || height() < 1 || a.width() <= 0 || a.height() <= 0)
        return QPainterPath();
    const qreal pen = d->outlinePen.widthF();
    QRectF body(0, 0, width(), height());
    QPolygonF triangle;
    switch (d->arrowType) {
    case Qt::UpArrow:
        body.setTop(body.top() + a.height());
        // The stroke is centred on the path, so the right and bottom edges move in by the pen
        // width to keep the line inside the widget.
        body.adjust(0, 0, -pen, -pen);
        // The base is one pixel wider on each side and reaches one pixel into the body, so the two
        // shapes overlap and leave no seam.
        triangle << QPointF(a.x() - 1, a.y() + a.height() + 1) << QPointF(a.x() + a.width() / 2, a.y())
                 << QPointF(a.x() + a.width() + 1, a.y() + a.height() + 1);
        break;
    case Qt::DownArrow:
        body.setBottom(body.bottom() - a.height());
        body.adjust(0, 0, -pen, 0);
        triangle << QPointF(a.x() - 1, a.y()) << QPointF(a.x() + a.width() / 2, a.y() + a.height())
                 << QPointF(a.x() + a.width() + 1, a.y());
        break;
    case Qt::LeftArrow:
        body.setLeft(body.left() + a.width());
        body.adjust(0, 0, -pen, -pen);
        triangle << QPointF(a.x() + a.width(), a.y()) << QPointF(a.x(), a.y() + a.height() / 2)
                 << QPointF(a.x() + a.width(), a.y() + a.height());
        break;
    case Qt::RightArrow:
        body.setRight(body.right() - a.width());
        body.adjust(0, 0, 0, -pen);
        triangle << QPointF(a.x(), a.y()) << QPointF(a.x() + a.width(), a.y() + a.height() / 2)
                 << QPointF(a.x(), a.y() + a.height());
        break;
    default:
        return QPainterPath();
    }
    QPainterPath path;
    // With winding fill the overlap of body and arrow stays filled; the default odd-even rule
    // would cut it out.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(body, d->borderRadius, d->borderRadius, Qt::AbsoluteSize);
    path.addPolygon(triangle);
    // addPolygon() leaves the triangle open, so its last side is added here.
    path.closeSubpath();
    // Merging the two figures removes the line that the stroke would otherwise draw between the
    // arrow and the body.
    return path.simplified();
}

void CBalloonMenu::paintEvent(QPaintEvent *event)
{
    // The order makes the layers: cleared background, fill, the items drawn by QMenu, separators
    // and frames, and the outline on top.
    const QPainterPath shape = balloonShape();
    {
        // This painter lives in its own block because it must end before QMenu::paintEvent() opens
        // another one on the same widget.
        QPainter painter(this);
        // In Source mode the transparent colour replaces the old pixels; with SourceOver it would
        // leave them unchanged.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape, d->fillBrush);
    }
    QMenu::paintEvent(event);

    QPainter painter(this);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRect repaint = event->rect();
    for (QAction *action : actions()) {
        const QRect g = actionGeometry(action);
        if (action->isSeparator() && action->isVisible() && repaint.contains(g)) {
            QStyleOptionMenuItem option;
            initStyleOption(&option, action);
            // Separators are drawn again from the left edge of the menu across its width, because
            // the action's own rectangle stops at the paddings.
            option.rect = QRect(QPoint(0, g.top()), QPoint(qRound(width() - dpr), g.bottom()));
            style()->drawControl(QStyle::CE_MenuItem, &option, &painter, this);
        }
        if (isActionFramed(action) && g.intersects(repaint)) {
            painter.setPen(QPen(QColor(QStringLiteral("#8cbcda")), 1.0 / dpr));
            painter.setBrush(Qt::NoBrush);
            // The pen is one device pixel wide and the rectangle shrinks by the same amount, so
            // the right and bottom lines stay within the item. At a ratio of 2, an item 100 wide
            // gets a frame 99.5 wide.
            painter.drawRect(QRectF(g.x(), g.y(), g.width() - 1.0 / dpr, g.height() - 1.0 / dpr));
        }
    }
    painter.strokePath(shape, d->outlinePen);
}

bool CBalloonMenu::event(QEvent *event)
{
    return QMenu::event(event);
}

void CBalloonMenu::mousePressEvent(QMouseEvent *event)
{
    QMenu::mousePressEvent(event);
}

void CBalloonMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // The previous value is restored at the end, so a caller that had already turned updates off
    // keeps them off. Meanwhile the brief disabled state is not painted.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    // Read before the base class handles the release, since the action is triggered by hand
    // afterwards.
    QAction *active = activeAction();
    if (!d->hideMenuIfActionTriggered && active && active->isEnabled() && isEnabled()) {
        // A disabled menu neither triggers nor closes on the release.
        setEnabled(false);
        QMenu::mouseReleaseEvent(event);
        setEnabled(true);
        // Triggered only once the menu is enabled again, so that handlers find it in its normal
        // state while it stays open.
        active->activate(QAction::Trigger);
    } else {
        QMenu::mouseReleaseEvent(event);
    }
    setUpdatesEnabled(updates);
}

void CBalloonMenu::mouseMoveEvent(QMouseEvent *event)
{
    QAction *under = actionAt(event->pos());
    if (!under)
        return; // over the paddings or the arrow: the active item stays
    QAction *previous = defaultAction();
    // The default action only marks the initial selection. Once the mouse is over an item the
    // active action takes the frame; keeping both would frame two items.
    setDefaultAction(nullptr);
    QMenu::mouseMoveEvent(event);
    // If the pointer is on the item that was the default, the frame does not move and no full
    // repaint is needed.
    if (previous != under)
        update();
}

void CBalloonMenu::keyPressEvent(QKeyEvent *event)
{
    // Keyboard use drops the initial mark in the same way as mouse movement does; the full repaint
    // erases its old frame.
    const bool hadDefault = defaultAction() != nullptr;
    setDefaultAction(nullptr);
    QMenu::keyPressEvent(event);
    if (hadDefault)
        update();
}

void CBalloonMenu::showEvent(QShowEvent *event)
{
    if (d->selectCheckedOnShow) {
        // Only the first checked action is taken, as a menu has a single default action. Without a
        // checked action the existing default is left alone.
        for (QAction *action : actions()) {
            if (action->isChecked()) {
                setDefaultAction(action);
                break;
            }
        }
    }
    QMenu::showEvent(event);
    emit menuWasShow();
}

void CBalloonMenu::hideEvent(QHideEvent *event)
{
    // The filter serves one showing. Each later show needs a new attachAlignFilter() with the
    // anchor's current rectangle.
    if (d->alignFilter) {
        removeEventFilter(d->alignFilter);
        delete d->alignFilter;
    }
    QMenu::hideEvent(event);
    emit menuWasHide();
}

CBalloonMenuAligner::CBalloonMenuAligner()
{
    // united() gives the bounding rectangle of both operands, and a null rectangle adds nothing,
    // so the first screen sets the starting value.
    for (QScreen *screen : QGuiApplication::screens())
        m_screens = m_screens.united(screen->availableGeometry());
}

// First tries the anchor as given, then its part on the screens. With screens starting at x = 0,
// an anchor from -40 to 19 and a menu 200 wide below it, Center, Start and End all stick out on
// the left; clipped to 0..19, Start puts the menu at 0 and fits. On failure the menu is left
// unchanged.
void CBalloonMenuAligner::align(const QRect &cornerRect, int alignment, CBalloonMenu *menu)
{
    if (!menu)
        return;
    if (!m_screens.intersects(cornerRect)) {
        qWarning() << "CBalloonMenuAligner: corner rect" << cornerRect << "is outside of the screen(-s)" << m_screens;
        return;
    }
    ASSERT(alignment == Start || alignment == Center || alignment == End);
    Qt::ArrowType type = menu->arrowType();
    int a = alignment;
    QRect geometry;
    bool clipped = false;
    bool found = tryAlign(cornerRect, type, a, menu, geometry);
    const QRect clippedCorner = cornerRect.intersected(m_screens);
    if (!found) {
        // The second pass starts again from the menu's own side and the requested alignment.
        type = menu->arrowType();
        a = alignment;
        clipped = true;
        found = tryAlign(clippedCorner, type, a, menu, geometry);
    }
    if (!found) {
        qWarning() << "CBalloonMenuAligner: unable to align menu to corner rect" << cornerRect;
        return;
    }
    // The type is set first because it rewrites the paddings, then the exact geometry is applied.
    // placeArrow() comes last, as it reads both.
    menu->setArrowType(type);
    menu->setGeometry(geometry);
    if (!clipped) {
        placeArrow(cornerRect, a, menu);
        return;
    }
    if (!placeArrow(clippedCorner, a, menu))
        return;
    const Qt::ArrowType current = menu->arrowType();
    // The arrow of a menu beside the anchor hits a rounded corner, so the menu is tried below the
    // anchor instead.
    if (current == Qt::LeftArrow || current == Qt::RightArrow) {
        // A left arrow means the menu was to the right of the anchor, so it keeps growing
        // rightwards from the anchor's left edge; a right arrow mirrors this.
        a = current == Qt::LeftArrow ? Start : End;
        type = Qt::UpArrow;
        if (tryAlign(clippedCorner, type, a, menu, geometry)) {
            menu->setArrowType(type);
            menu->setGeometry(geometry);
            placeArrow(clippedCorner, a, menu);
        }
        return;
    }
    qWarning() << "Collision of arrow pos detected!";
}

// Prefers changing the side to changing the alignment. For Up and Center the order is Up Center,
// Down Center, Up Start, Up End, Down Start, Down End. It never turns to a perpendicular side.
// `type`, `alignment` and `geometry` change only on success.
bool CBalloonMenuAligner::tryAlign(const QRect &corner, Qt::ArrowType &type, int &alignment,
                                   const CBalloonMenu *menu, QRect &geometry) const
{
    if (fits(type, corner, alignment, menu, geometry))
        return true;
    if (fits(opposite(type), corner, alignment, menu, geometry)) {
        type = opposite(type);
        return true;
    }
    for (Qt::ArrowType t : {type, opposite(type)}) {
        for (int a : alternatives(alignment)) {
            if (fits(t, corner, a, menu, geometry)) {
                type = t;
                alignment = a;
                return true;
            }
        }
    }
    return false;
}

// Tests one side and alignment using the menu's current size. The arrow points at the anchor, so
// an up arrow puts the menu below it.
bool CBalloonMenuAligner::fits(Qt::ArrowType type, const QRect &corner, int alignment, const CBalloonMenu *menu,
                               QRect &geometry) const
{
    const int w = menu->width();
    const int h = menu->height();
    const QPoint centre = corner.center();
    QRect g;
    QRect allowed;
    const QRect &s = m_screens;
    switch (type) {
    case Qt::UpArrow:
        // QRect::bottom() is the last row inside the rectangle: an anchor ending at 99 puts a menu
        // 150 high on rows 100 to 249.
        g = QRect(centre.x() - w / 2, corner.bottom() + 1, w, h);
        allowed = QRect(QPoint(s.left(), corner.bottom()), QPoint(s.right(), s.bottom()));
        break;
    case Qt::DownArrow:
        g = QRect(centre.x() - w / 2, corner.top() - h, w, h);
        allowed = QRect(QPoint(s.left(), s.top()), QPoint(s.right(), corner.top()));
        break;
    case Qt::LeftArrow:
        g = QRect(corner.right() + 1, centre.y() - h / 2, w, h);
        allowed = QRect(QPoint(corner.right(), s.top()), QPoint(s.right(), s.bottom()));
        break;
    case Qt::RightArrow:
        g = QRect(corner.left() - w, centre.y() - h / 2, w, h);
        allowed = QRect(QPoint(s.left(), s.top()), QPoint(corner.left(), s.bottom()));
        break;
    default:
        return false;
    }
    const bool vertical = isVertical(type);
    if (alignment == CBalloonMenuAligner::Start) {
        if (vertical)
            g.moveLeft(corner.left());
        else
            g.moveTop(corner.top());
    } else if (alignment == CBalloonMenuAligner::End) {
        if (vertical)
            g.moveRight(corner.right());
        else
            g.moveBottom(corner.bottom());
    }
    // `allowed` is the part of the screens on the menu's side of the anchor; the menu must lie in
    // it entirely.
    if (!allowed.contains(g))
        return false;
    geometry = g;
    return true;
}

bool CBalloonMenuAligner::placeArrow(const QRect &anchor, int alignment, CBalloonMenu *menu) const
{
    // A centred menu shares its centre with the anchor, so the arrow's default place is already
    // right and no corner test is made.
    if (alignment == Center) {
        menu->setArrowPos(-1);
        return false;
    }
    // The new geometry may not have reached the window system yet.
    const QPoint centre = anchor.center() - menu->geometry().topLeft();
    const bool vertical = isVertical(menu->arrowType());
    // For an anchor centred at x = 300 and a menu starting at 250 the position is 50.
    menu->setArrowPos(qMax(-1, vertical ? centre.x() : centre.y()));
    const QRectF a = menu->arrowRect();
    const int r = menu->borderRadius();
    // The whole base must lie between the two roundings. With radius 4, width 200 and base 17,
    // position 50 covers pixels 42 to 58 within 4 to 195, which is no collision; position 10
    // starts at 2 and collides.
    if (vertical)
        return !(qRound(a.x()) >= r && qRound(a.x()) + qRound(a.width()) - 1 <= menu->width() - 1 - r);
    return !(qRound(a.y()) >= r && qRound(a.y()) + qRound(a.height()) - 1 <= menu->height() - 1 - r);
}
