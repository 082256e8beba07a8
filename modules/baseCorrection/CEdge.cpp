/*
 * Keeps a line running through two points and turns a drag on it into moves of those points.
 * adjust finds where the line crosses the given rectangle; hit testing, bounds and painting work
 * from those two crossings and yield nothing until both exist. A press records the starting
 * positions, each move places the points relative to them, and a release after a real movement
 * emits the signal. The line itself stays put during a drag, so pointer positions remain in one
 * coordinate frame.
 */
#include "CEdge.h"

#include "CRectangleNode.h"
#include "DrawingUtils.h"
#include "IProcessEngine.h"
#include "Log.h"
#include "LoupeSizes.h"
#include "ToolGeometry.h"
#include "ToolItemSupport.h"

#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsView>

#include <cmath>

namespace {

// Tolerance per axis, in item coordinates, below which a release counts as a click without
// movement.
constexpr double kSamePosition = 1e-12;
// Half the width of the band in which the line takes the pointer, in screen pixels.
constexpr double kHitHalfWidth = 10.0;

// Left squared because adjust only compares distances; callers that need a length take the root.
double squaredDistance(const QPointF &a, const QPointF &b)
{
    const QPointF d = a - b;
    return QPointF::dotProduct(d, d);
}

} // namespace

CEdge::CEdge(CRectangleNode *firstNode, CRectangleNode *secondNode, const QString &name)
    : QGraphicsObject(nullptr), m_name(name), m_firstNode(firstNode), m_secondNode(secondNode)
{
    setObjectName(name);
    for (CRectangleNode *node : {firstNode, secondNode})
        if (node)
            node->setHovered(false);
    m_isHovered = false;
    update();
    setAcceptHoverEvents(true);
    for (CRectangleNode *node : {firstNode, secondNode}) {
        if (!node)
            continue;
        // A point has two slots for its lines, and the first free one is taken. With both occupied
        // the second is overwritten, so a point should belong to at most two lines.
        if (!node->m_firstEdge)
            node->m_firstEdge = this;
        else
            node->m_secondEdge = this;
    }
    const QPixmap cursorPixmap = toolCursorPixmap(ToolCursorArrowSquare);
    setCursor(QCursor(cursorPixmap, cursorPixmap.width() / 2, cursorPixmap.height() / 2));
    QGraphicsObject::setVisible(true);
    setZValue(1001);
    m_isVisible = false;
    QGraphicsObject::setVisible(false);
}

CEdge::~CEdge()
{
    // The points may outlive their lines (the loupe reads a point's lines).
    for (CRectangleNode *node : {m_firstNode, m_secondNode}) {
        if (!node)
            continue;
        // A slot is cleared only if it holds this line, since the other one may belong to a
        // neighbouring line.
        if (node->m_firstEdge == this)
            node->m_firstEdge = nullptr;
        if (node->m_secondEdge == this)
            node->m_secondEdge = nullptr;
    }
}

void CEdge::setEdgeVisible(bool visible)
{
    // Kept apart from Qt's own flag, because isVisible() also turns false when a parent is hidden,
    // and that must not end up in the saved state.
    m_isVisible = visible;
    QGraphicsObject::setVisible(visible);
}

void CEdge::adjust(const QRectF &rect)
{
    // Has to come before the ends change: boundingRect is computed from them, and the scene must
    // drop the old area first.
    prepareGeometryChange();
    m_endCount = 0;
    m_rect = rect;
    if (!m_firstNode || !m_secondNode)
        return;
    bool hasFirst = false;
    bool hasSecond = false;
    const QPointF a = m_firstNode->pos();
    const QPointF b = m_secondNode->pos();
    // A crossing belongs to the nearer point's side; a tie goes to the second.
    auto consider = [&](const QPointF &c) {
        // Each side accepts one crossing. If both crossings are nearer the same point, as when
        // both points lie beyond one border, the count stays at 1 and the line is not drawn.
        if (squaredDistance(c, b) <= squaredDistance(c, a)) {
            if (!hasSecond) {
                m_secondEnd = c;
                hasSecond = true;
                ++m_endCount;
            }
        } else if (!hasFirst) {
            m_firstEnd = c;
            hasFirst = true;
            ++m_endCount;
        }
    };
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // Top and bottom borders first; a horizontal line skips them, which also avoids dividing by
    // zero. Coincident points skip both blocks and leave no ends.
    if (dy != 0) {
        for (double edgeY : {rect.y(), rect.y() + rect.height()}) {
            const double x = a.x() + (edgeY - a.y()) * dx / dy;
            if (rect.x() <= x && x <= rect.x() + rect.width())
                consider(QPointF(x, edgeY));
        }
    }
    // Left and right borders supply what is still missing. In a 100 x 100 rectangle at the origin,
    // points (20, 10) and (60, 30) cross the top at (0, 0), which becomes the first end. The left
    // border gives (0, 0) again and is ignored as that side is taken; the right border gives (100,
    // 50), the second end.
    if (m_endCount < 2 && dx != 0) {
        for (double edgeX : {rect.x(), rect.x() + rect.width()}) {
            if (m_endCount >= 2)
                break;
            const double y = a.y() + (edgeX - a.x()) * dy / dx;
            if (rect.y() <= y && y <= rect.y() + rect.height())
                consider(QPointF(edgeX, y));
        }
    }
    m_firstNode->update();
    m_secondNode->update();
}

QGraphicsItem *CEdge::edgeItem() const
{
    return const_cast<CEdge *>(this);
}

const ILoupeNode *CEdge::firstNode() const
{
    return m_firstNode;
}

const ILoupeNode *CEdge::secondNode() const
{
    return m_secondNode;
}

QPixmap CEdge::linePixmap() const
{
    // The idle pixmap is returned even while the line is hovered.
    return m_lineResources.m_fullIdlePixmap;
}

QPainterPath CEdge::shape() const
{
    // An empty path takes no pointer and gives an empty bounding rectangle.
    QPainterPath path;
    if (m_endCount != 2)
        return path;
    const QPointF p = m_firstEnd;
    const QPointF q = m_secondEnd;
    const double length = std::sqrt(squaredDistance(p, q));
    if (length <= 0)
        return path;
    double sx = 1.0;
    double sy = 1.0;
    if (scene() && !scene()->views().isEmpty()) {
        // Only the first view's scale counts; without a view the scale is 1.
        const QTransform t = scene()->views().first()->viewportTransform();
        sx = t.m11();
        sy = t.m22();
    }
    // The band keeps its screen width whatever the zoom.
    const QPointF n(kHitHalfWidth * (p.y() - q.y()) / (length * sx), -kHitHalfWidth * (p.x() - q.x()) / (length * sy));
    path.addPolygon(QPolygonF({p - n, p + n, q + n, q - n, p - n}));
    path.closeSubpath();
    return path;
}

QRectF CEdge::boundingRect() const
{
    return shape().controlPointRect();
}

void CEdge::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_endCount != 2 || !m_firstNode || !m_secondNode)
        return;
    const QTransform t = painter->worldTransform();
    painter->save();
    // From here everything is in device pixels, so the line pixmaps and the loupe gap are not
    // scaled by the zoom. Points, ends and clip must therefore all go through t.
    painter->resetTransform();
    const QPointF a = t.map(m_firstNode->pos());
    const QPointF b = t.map(m_secondNode->pos());
    const QPointF e1 = t.map(m_firstEnd);
    const QPointF e2 = t.map(m_secondEnd);
    const QRectF clip = t.mapRect(m_rect);
    const QPixmap &solidPixmap = m_isHovered ? m_lineResources.m_fullHoverPixmap : m_lineResources.m_fullIdlePixmap;
    const QPixmap &dashPixmap = m_isHovered ? m_lineResources.m_dashHoverPixmap : m_lineResources.m_dashIdlePixmap;
    auto solid = [&](const QPointF &from, const QPointF &to) {
        drawToolLine(from, to, solidPixmap, true, painter, clip);
    };
    auto dashed = [&](const QPointF &from, const QPointF &to) {
        drawToolLine(from, to, dashPixmap, false, painter, clip);
    };
    const bool firstInLoupe = m_firstNode->needsLoupe();
    const bool secondInLoupe = m_secondNode->needsLoupe();
    const double length = std::sqrt(squaredDistance(a, b));
    // Zero length is handled here because the direction below divides by it.
    if ((!firstInLoupe && !secondInLoupe) || length <= 0) {
        dashed(e1, a);
        solid(a, b);
        dashed(b, e2);
    } else {
        // Inside the loupe the line leaves a gap around the point itself.
        const QPointF u = (b - a) / length;
        const double outer = LoupeSizes::diameter();
        const double span = LoupeSizes::guideSpan();
        // g1 reaches the gap's edge and g2 the loupe's rim. With a diameter of 200 and a span of
        // 40, say, they are 80 and 100 pixels long: a short solid piece lies between them on the
        // outer side, and nothing is drawn within 80 pixels of the point.
        const QPointF g1 = u * ((outer - span) / 2);
        const QPointF g2 = u * (outer / 2);
        // If both points need the loupe, only the first gets the gap.
        if (firstInLoupe) {
            dashed(e1, a - g2);
            solid(a - g2, a - g1);
            solid(a + g1, b);
            dashed(b, e2);
        } else {
            dashed(e1, a);
            solid(a, b - g1);
            solid(b + g1, b + g2);
            dashed(b + g2, e2);
        }
    }
    painter->restore();
}

void CEdge::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Not passed on: the line keeps the grab for the moves and the release.
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton)
        return;
    m_isPressed = true;
    m_pressPos = event->pos();
    if (m_firstNode)
        m_firstNodeStartPos = m_firstNode->pos();
    if (m_secondNode)
        m_secondNodeStartPos = m_secondNode->pos();
}

void CEdge::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_isPressed)
        dragTo(event->pos());
}

void CEdge::dragTo(const QPointF &pointerPos)
{
    if (!m_firstNode || !m_secondNode)
        return;
    // Measured from the press, not from the previous move, so rounding and refused steps do not
    // add up. A press at (10, 10) with the pointer now at (15, 12) moves both starting positions
    // by (5, 2).
    const QPointF delta = pointerPos - m_pressPos;
    const QPointF c1 = m_firstNodeStartPos + delta;
    const QPointF c2 = m_secondNodeStartPos + delta;
    if (!m_restrictToImage) {
        m_firstNode->setPos(c1);
        m_secondNode->setPos(c2);
        return;
    }
    IProcessEngine *engine = ToolItemSupport::applicationEngine();
    // Without an engine the picture is unknown: the step is dropped.
    ASSERT_X_RETURN(engine, QStringLiteral("No process engine"));
    const QSize size = engine->originalImageSize();
    ASSERT(size.width() >= 1 && size.height() >= 1);
    // The limit is the picture in its own pixels, so candidates go from item to scene to picture
    // coordinates, and the results take the same way back.
    const auto toImage = [this, engine](const QPointF &p) {
        return engine->convertPoint(mapToScene(p), AfterToInitial);
    };
    const auto toScene = [this, engine](const QPointF &p) {
        return mapFromScene(engine->convertPoint(p, InitialToAfter));
    };
    const auto targets =
        ToolGeometry::restrictedLineTargets(c1, c2, QRectF(QPointF(0, 0), QSizeF(size)), toImage, toScene);
    // Without a result both points keep their last positions, so the line never moves by one end
    // only.
    if (!targets)
        return;
    m_firstNode->setPos(targets->first);
    m_secondNode->setPos(targets->second);
}

void CEdge::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_isPressed = false;
    // A plain click emits nothing. The null node tells the receiver that a line was moved, and
    // isPressed() is already false when it is called.
    if (std::abs(event->pos().x() - m_pressPos.x()) > kSamePosition ||
        std::abs(event->pos().y() - m_pressPos.y()) > kSamePosition)
        emit onMouseReleaseEventSignal(nullptr, this, event);
}

void CEdge::setHoveredState(bool hovered)
{
    // The points light up together with their line, showing that a drag will take them along.
    for (CRectangleNode *node : {m_firstNode, m_secondNode})
        if (node)
            node->setHovered(hovered);
    m_isHovered = hovered;
    update();
}

void CEdge::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsObject::hoverEnterEvent(event);
    setHoveredState(true);
}

void CEdge::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsObject::hoverLeaveEvent(event);
    setHoveredState(false);
}

QString CEdge::key() const
{
    return QStringLiteral("edgeNode");
}

QByteArray CEdge::serialize()
{
    const QRectF r = scene() ? scene()->sceneRect() : QRectF();
    QMap<QString, QVariant> state;
    // Stored as a fraction so it can be restored in a scene of another size: (50, 20) in 1000 x
    // 500 is saved as (0.05, 0.04) and comes back as (100, 40) in 2000 x 1000.
    if (r.width() != 0 && r.height() != 0)
        state.insert(QStringLiteral("position"), QPointF(pos().x() / r.width(), pos().y() / r.height()));
    else
        ASSERT_X(false, QStringLiteral("Line %1 serialised without a scene rectangle").arg(m_name));
    state.insert(QStringLiteral("isVisible"), m_isVisible);
    return ToolItemSupport::writeState(state);
}

void CEdge::deserialize(const QByteArray &state, bool, const QString &)
{
    // No bytes (a key missing from the set's map): the line keeps its state.
    if (state.isEmpty())
        return;
    const QMap<QString, QVariant> map = ToolItemSupport::readState(state);
    const QRectF r = scene() ? scene()->sceneRect() : QRectF();
    // The two entries are restored independently, so a missing position does not prevent the
    // visibility from being applied. Without a scene rectangle the position stays as it is.
    const auto position = map.constFind(QStringLiteral("position"));
    if (position == map.constEnd())
        ASSERT_X(false, QStringLiteral("Fail"));
    else if (r.width() != 0 && r.height() != 0)
        setPos(position->toPointF().x() * r.width(), position->toPointF().y() * r.height());
    const auto visible = map.constFind(QStringLiteral("isVisible"));
    if (visible == map.constEnd())
        ASSERT_X(false, QStringLiteral("Fail"));
    else
        setEdgeVisible(visible->toBool());
}
