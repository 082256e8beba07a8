/*
 * Draws and edits a crop frame over a scene: a movable rectangle, eight resize handles and four
 * grid lines that divide it into thirds. The crop is stored as fractions of the scene size in
 * m_cropRect and laid out in scene pixels by applyCropRect. User moves go the other way: a dragged
 * handle or frame is checked against the picture, written with setMainGeometry, and
 * updateItemsFromMainRect then places the handles and lines and stores the new fractions.
 * m_isPointsMovedByMainRect and m_inOnSceneRectChanged keep these two directions from feeding each
 * other. Limits are tested in original image coordinates when the crop is constrained, otherwise
 * against the processed result.
 */
#include "CropGraphicsRect.h"

#include "CropAspectRatioCalculator.h"
#include "CropCorrection.h"
#include "CropFuzzy.h"
#include "CropGraphicsItems.h"

#include <CEParameterKeys.h>
#include <DrawingUtils.h>
#include <FocusController.h>
#include <IApplicationInterface.h>
#include <ICorrectionModuleHost.h>
#include <ISceneInterface.h>
#include <IProcessEngine.h>
#include <Log.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QtMath>
#include <QtGui/QCursor>
#include <QtGui/QPolygonF>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsScene>

#include <algorithm>
#include <cmath>

using namespace ORVANE_NAMESPACE;

namespace {

const double kTolerance = 0.1;
// An edge with less extent than this counts as parallel to an axis, which keeps footOnSegment from
// dividing by nearly zero.
const double kDegenerate = 1e-7;

// A ratio of -1 means a free rectangle. It must be told apart from 0, for which rectForAspectRatio
// takes the proportions of the original image.
bool isFreeRatio(double ratio)
{
    return cropFuzzyEqual(ratio, -1);
}

// Projects p at a right angle onto the infinite line through s, so the result may lie beyond the
// ends of s and callers must check the range. For s from (0,0) to (10,10) and p (10,0), c is 10,
// fx is 10 / 2 = 5, and the foot is (5,5).
QPointF footOnSegment(const QLineF &s, const QPointF &p)
{
    const double dx = s.x2() - s.x1(), dy = s.y2() - s.y1();
    // A segment of zero length also ends here and gives the x of p with the y of the segment.
    if (qAbs(dy) < kDegenerate)
        return QPointF(p.x(), s.y2());
    if (qAbs(dx) < kDegenerate)
        return QPointF(s.x2(), p.y());
    // c is the intercept of the perpendicular through p, the line y = c - x * dx / dy. The next
    // line intersects it with the segment's own line.
    const double c = p.y() + p.x() * dx / dy;
    const double fx = (s.x1() * dy / dx + c - s.y1()) / (dy / dx + dx / dy);
    return QPointF(fx, c - dx * fx / dy);
}

// Two tests are needed: the first measures the distance to the infinite line, the second checks
// that the foot lies between the ends, widened by the tolerance.
bool pointOnSegment(const QLineF &s, const QPointF &p)
{
    const QPointF f = footOnSegment(s, p);
    // Written as a negated comparison so that a NaN distance is rejected too.
    if (!(QLineF(p, f).length() < kTolerance))
        return false;
    return f.x() >= qMin(s.x1(), s.x2()) - kTolerance && f.x() <= qMax(s.x1(), s.x2()) + kTolerance
           && f.y() >= qMin(s.y1(), s.y2()) - kTolerance && f.y() <= qMax(s.y1(), s.y2()) + kTolerance;
}

double distance(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length();
}

// The comparison is strict, so on a tie the corner listed first wins.
QPointF nearestCorner(const QRectF &r, const QPointF &p)
{
    const QPointF corners[] = {r.bottomLeft(), r.topLeft(), r.topRight(), r.bottomRight()};
    QPointF best = corners[0];
    for (const QPointF &c : corners) {
        if (distance(c, p) < distance(best, p))
            best = c;
    }
    return best;
}

// Scene corners in the order BL, BR, TL, TR.
QVector<QPointF> cornersOf(const QRectF &r)
{
    return {r.bottomLeft(), r.bottomRight(), r.topLeft(), r.topRight()};
}

// Gives null when the application object does not implement the interface, so callers test the
// result before using it.
IProcessEngine *applicationEngine()
{
    auto *application = qobject_cast<IApplicationInterface *>(QCoreApplication::instance());
    ASSERT(application);
    return application ? application->processEngine() : nullptr;
}

QRectF sizeRect(const QSize &size)
{
    return QRectF(0, 0, size.width(), size.height());
}

// qRound of a value outside int is undefined; no picture comes near that.
int roundedCoordinate(double v)
{
    // With both position and size held to 2^29, their sum is at most 2^30, which still fits an int
    // when QRect works out its far edges.
    constexpr double kLimit = 1 << 29;
    return qRound(std::min(std::max(v, -kLimit), kLimit));
}

// Rounds position and size separately, not the two edges, so the rounded width does not depend on
// where the rectangle lies.
QRect roundedRect(const QRectF &r)
{
    return QRect(roundedCoordinate(r.x()), roundedCoordinate(r.y()), roundedCoordinate(r.width()),
                 roundedCoordinate(r.height()));
}

// Converts all points or none: a point the engine cannot convert makes the
// whole answer empty.
bool convertAll(IProcessEngine *engine, const QVector<QPointF> &points, int direction, QVector<QPointF> *out)
{
    *out = engine->convertPoints(points, direction);
    // The output has been overwritten by now even when the answer is false, so a caller must not
    // go on with it after a failure.
    return out->size() == points.size();
}

// The order must match the kHandles table in the constructor, because m_points is filled from that
// table and indexed with these values.
enum HandleIndex { IdxLeftTop, IdxMidleTop, IdxRightTop, IdxLeftMidle, IdxRightMidle, IdxLeftBottom,
                   IdxMidleBottom, IdxRightBottom };

} // namespace

// Accepts points inside the rectangle and points up to 0.1 outside an edge, which absorbs the
// rounding of coordinate conversions. For a 100 x 100 rectangle at the origin, (100.05, 50) misses
// the polygon but lies 0.05 from the right edge and passes, while (100.2, 50) fails.
bool pointInRectWithTolerance(const QRectF &rect, const QPointF &point)
{
    const QPolygonF polygon({rect.bottomLeft(), rect.topLeft(), rect.topRight(), rect.bottomRight()});
    if (polygon.containsPoint(point, Qt::OddEvenFill))
        return true;
    const QLineF edges[] = {QLineF(rect.bottomLeft(), rect.topLeft()), QLineF(rect.topLeft(), rect.topRight()),
                            QLineF(rect.topRight(), rect.bottomRight()),
                            QLineF(rect.bottomLeft(), rect.bottomRight())};
    for (const QLineF &edge : edges) {
        if (pointOnSegment(edge, point))
            return true;
    }
    return false;
}

// Finds the nearest perpendicular foot on a set of segments. A point already on one of them is
// snapped to the first match, so the order of the lines matters at shared corners. The result
// (0,0) also means that no segment has a usable foot, and the rectangle functions below then fall
// back to a corner.
QPointF closestPointOnLines(const QVector<QLineF> &lines, const QPointF &point)
{
    if (lines.isEmpty())
        return QPointF(0, 0);
    for (const QLineF &line : lines) {
        if (pointOnSegment(line, point))
            return footOnSegment(line, point);
    }
    bool found = false;
    QPointF best;
    for (int i = 0; i < lines.size(); ++i) {
        const QLineF &segment = lines.at(i);
        const QPointF foot = footOnSegment(segment, point);
        const QLineF toPoint(foot, point);
        // A segment without length, or a point with no distance to its foot, has no defined
        // crossing and is left out.
        if (toPoint.intersects(segment, nullptr) == QLineF::NoIntersection)
            continue;
        // The foot was computed on the infinite line, so one beyond the ends of the segment is
        // dropped here.
        if (foot.x() < qMin(segment.x1(), segment.x2()) || foot.x() > qMax(segment.x1(), segment.x2())
            || foot.y() < qMin(segment.y1(), segment.y2()) || foot.y() > qMax(segment.y1(), segment.y2()))
            continue;
        // A foot does not count if another line stands between it and the point. With a 100 x 100
        // rectangle and the point (-20, 50), the foot (100, 50) on the right edge is blocked by
        // the left edge at (0, 50), and the foot (0, 50) wins. A crossing that lies on the segment
        // itself, as at a shared corner, does not block.
        bool blocked = false;
        for (int k = 0; k < lines.size() && !blocked; ++k) {
            QPointF crossing;
            if (k != i && toPoint.intersects(lines.at(k), &crossing) == QLineF::BoundedIntersection
                && !pointOnSegment(segment, crossing))
                blocked = true;
        }
        if (blocked)
            continue;
        if (!found || distance(foot, point) < distance(best, point))
            best = foot;
        found = true;
    }
    return found ? best : QPointF(0, 0);
}

// Falls back to the nearest corner when no edge has a foot, which happens diagonally outside a
// corner: for a 100 x 100 rectangle at the origin, (110, 120) has no foot within an edge and gives
// (100, 100). An empty rectangle gives (0,0).
QPointF closestPointOnRect(const QRectF &rect, const QPointF &point)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return QPointF(0, 0);
    const QVector<QLineF> edges = {QLineF(rect.bottomRight(), rect.bottomLeft()),
                                   QLineF(rect.bottomLeft(), rect.topLeft()),
                                   QLineF(rect.topLeft(), rect.topRight()),
                                   QLineF(rect.topRight(), rect.bottomRight())};
    const QPointF result = closestPointOnLines(edges, point);
    // In a rectangle that starts at the origin, a real foot at (0,0) is itself a corner, so taking
    // it for "nothing found" leads back to the same point.
    if (result == QPointF(0, 0))
        return nearestCorner(rect, point);
    return result;
}

// Differs from closestPointOnRect in the order of the edges, which decides between two edges that
// both hold the point, and in having no early answer for an empty rectangle.
QPointF closestPointOnRectOrCorner(const QRectF &rect, const QPointF &point)
{
    const QVector<QLineF> edges = {QLineF(rect.bottomLeft(), rect.topLeft()),
                                   QLineF(rect.topLeft(), rect.topRight()),
                                   QLineF(rect.topRight(), rect.bottomRight()),
                                   QLineF(rect.bottomLeft(), rect.bottomRight())};
    const QPointF result = closestPointOnLines(edges, point);
    if (result.x() == 0 && result.y() == 0)
        return nearestCorner(rect, point);
    return result;
}

// ---- CCropGraphicsRect ----

CCropGraphicsRect::CCropGraphicsRect(CCropCorrection *module, QGraphicsItemGroup *group)
    : QObject(module), m_module(module)
{
    m_mainRect = new CCropRect;
    QPen rectPen(QColor(255, 255, 255), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    m_mainRect->setPen(rectPen);
    m_mainRect->setBrush(Qt::transparent);
    // Stacks the frame above the grid lines, which have the value 0 in the same group.
    m_mainRect->setZValue(501);
    m_mainRect->setAcceptHoverEvents(true);
    // Qt reports position changes to an item's itemChange() only when ItemSendsGeometryChanges is
    // set.
    m_mainRect->setFlags(QGraphicsItem::ItemIsFocusable | QGraphicsItem::ItemSendsGeometryChanges);
    const QPixmap cursor = toolCursorPixmap(ToolCursorArrowSquare);
    m_mainRect->setCursor(QCursor(cursor, cursor.width() / 2, cursor.height() / 2));
    if (group)
        group->addToGroup(m_mainRect);
    new FocusController(this, QList<QObject *>{m_mainRect});

    QPen gridPen(QColor(255, 255, 255), 1, Qt::CustomDashLine, Qt::SquareCap, Qt::BevelJoin);
    gridPen.setDashPattern({2, 2});
    gridPen.setDashOffset(2);
    // updateItemsFromMainRect uses the first two lines as horizontal and the last two as vertical.
    for (int i = 0; i < 4; ++i) {
        auto *line = new CLine;
        line->setPen(gridPen);
        line->setZValue(0);
        if (group)
            group->addToGroup(line);
        m_lines.append(line);
    }

    // Describes one handle. The corner numbers 1 to 4 stand for top left, top right, bottom left
    // and bottom right and are what tryOrientationFlip tests; the id selects the case in
    // onPointPosWillChanged and is passed to the ratio calculator.
    struct HandleSpec
    {
        const char *name;
        int kind;
        int corner;
        int id;
    };
    // The rows must stay in the order of HandleIndex.
    static const HandleSpec kHandles[] = {
        {"CropLeftTop", CCropPoint::Corner, 1, CCropAspectRatioCalculator::TopLeft},
        {"CropMidleTop", CCropPoint::HorizontalEdge, CCropPoint::NoCorner, CCropAspectRatioCalculator::Top},
        {"CropRightTop", CCropPoint::Corner, 2, CCropAspectRatioCalculator::TopRight},
        {"CropLeftMidle", CCropPoint::VerticalEdge, CCropPoint::NoCorner, CCropAspectRatioCalculator::Left},
        {"CropRightMidle", CCropPoint::VerticalEdge, CCropPoint::NoCorner, CCropAspectRatioCalculator::Right},
        {"CropLeftBottom", CCropPoint::Corner, 3, CCropAspectRatioCalculator::BottomLeft},
        {"CropMidleBottom", CCropPoint::HorizontalEdge, CCropPoint::NoCorner, CCropAspectRatioCalculator::Bottom},
        {"CropRightBottom", CCropPoint::Corner, 4, CCropAspectRatioCalculator::BottomRight},
    };
    for (const HandleSpec &spec : kHandles) {
        auto *point = new CCropPoint(group, m_mainRect, QString::fromLatin1(spec.name));
        point->setKind(spec.kind);
        if (spec.corner != CCropPoint::NoCorner)
            point->setCornerNumber(spec.corner);
        point->m_handleId = spec.id;
        m_points.append(point);
    }

    connect(m_mainRect, &CCropRect::itemPosChanged, this, &CCropGraphicsRect::onMainRectPosChanged);
    connect(m_mainRect, &CCropRect::mouseEntered, this, &CCropGraphicsRect::onItemEntered);
    connect(m_mainRect, &CCropRect::mouseLeaved, this, &CCropGraphicsRect::onItemLeaved);
    for (CCropPoint *point : qAsConst(m_points)) {
        connect(point, &CCropPoint::itemPosWillChanged, this, &CCropGraphicsRect::onPointPosWillChanged);
        connect(point, &CCropPoint::mouseEntered, this, &CCropGraphicsRect::onItemEntered);
        connect(point, &CCropPoint::mouseLeaved, this, &CCropGraphicsRect::onItemLeaved);
    }
    // The first layout runs before the scene signal is connected. Scene changes are followed only
    // if the frame is already in a scene at this point.
    applyCropRect();
    if (QGraphicsScene *s = scene())
        connect(s, &QGraphicsScene::sceneRectChanged, this, &CCropGraphicsRect::onSceneRectChanged);
}

CCropGraphicsRect::~CCropGraphicsRect() = default;

QGraphicsScene *CCropGraphicsRect::scene() const
{
    return m_mainRect ? m_mainRect->scene() : nullptr;
}

QList<CCropPoint *> CCropGraphicsRect::cropPoints() const
{
    return m_points;
}

// Without a module the crop counts as unconstrained and is limited by the processed result instead
// of the original image.
bool CCropGraphicsRect::constrained() const
{
    return m_module && m_module->constrainToImage();
}

// The size goes into the local rectangle, which stays at (0,0), and the place goes into the item
// position. Other methods rely on this split when they read pos() as the top left corner and
// rect() as the size.
void CCropGraphicsRect::setMainGeometry(const QRectF &sceneRect)
{
    m_mainRect->setRect(0, 0, sceneRect.width(), sceneRect.height());
    m_mainRect->setPos(sceneRect.topLeft());
}

// Takes fractions of the scene, not pixels. A rectangle that counts as the same returns false
// before anything is laid out or emitted.
bool CCropGraphicsRect::setCropRect(const QRectF &r)
{
    if (cropSameRect(r, m_cropRect))
        return false;
    m_cropRect = r;
    applyCropRect();
    return true;
}

void CCropGraphicsRect::applyCropRect()
{
    // The After scene owns its rectangle; the crop only lays itself over it,
    // and not over the fallback rectangle of a scene without a picture.
    if (scene() && !sceneHasImageRect(scene()))
        return;
    // Without a scene this is an empty rectangle, so a positive minimum size leads to the fallback
    // below.
    const QRect s = scene() ? roundedRect(scene()->sceneRect()) : QRect();
    QSizeF size(m_minCropRectSize, m_minCropRectSize);
    QPointF position = s.topLeft();
    // If the scene is smaller than the minimum in either direction, the fractions are not used and
    // a square of the minimum size is put at the scene's top left. Otherwise a crop of (0.25,
    // 0.25, 0.5, 0.5) in a 600 x 400 scene at the origin becomes 300 x 200 at (150, 100).
    if (m_minCropRectSize <= s.width() && m_minCropRectSize <= s.height()) {
        size = QSizeF(m_cropRect.width() * s.width(), m_cropRect.height() * s.height());
        position = QPointF(s.x() + s.width() * m_cropRect.x(), s.y() + s.height() * m_cropRect.y());
    }
    setMainGeometry(QRectF(position, size));
    // Emitted here because updateItemsFromMainRect stays silent while a scene change is being
    // handled. Outside a scene change, listeners get the signal a second time from there.
    emit cropRectChanged(QRectF(m_mainRect->mapToScene(m_mainRect->rect().topLeft()), size));
    updateItemsFromMainRect();
}

// Turns scene pixels into fractions: in a 600 x 400 scene, 300 x 200 at (150, 100) runs from
// (0.25, 0.25) to (0.75, 0.75). A missing or empty scene gives an empty rectangle.
QRectF CCropGraphicsRect::normalizedRect(const QRectF &sceneRect) const
{
    const QGraphicsScene *s = scene();
    const double W = s ? s->sceneRect().width() : 0, H = s ? s->sceneRect().height() : 0;
    if (!(W > 0 && H > 0))
        return QRectF();
    const QRectF &r = sceneRect;
    return QRectF(QPointF(r.x() / W, r.y() / H), QPointF((r.x() + r.width()) / W, (r.y() + r.height()) / H));
}

// Reads the fractions back from the frame as it is on screen. If the scene has no size there is
// nothing to divide by, and the stored crop is returned.
QRectF CCropGraphicsRect::normalizedCropRect() const
{
    const QGraphicsScene *s = scene();
    ASSERT(s);
    const double W = s ? s->sceneRect().width() : 0, H = s ? s->sceneRect().height() : 0;
    ASSERT(W > 0 && H > 0);
    if (!(W > 0 && H > 0))
        return m_cropRect;
    return normalizedRect(QRectF(m_mainRect->mapToScene(m_mainRect->rect().topLeft()), m_mainRect->rect().size()));
}

void CCropGraphicsRect::updateItemsFromMainRect()
{
    // Moving the handles below can report back to onPointPosWillChanged. The flag makes that slot
    // ignore the moves; without it, placing one handle would start a new resize in the middle of
    // this layout.
    m_isPointsMovedByMainRect = true;
    const QPointF p = m_mainRect->pos();
    const double w = m_mainRect->rect().width(), h = m_mainRect->rect().height();
    m_points[IdxLeftTop]->setPos(p);
    m_points[IdxRightTop]->setPos(p.x() + w, p.y());
    m_points[IdxLeftBottom]->setPos(p.x(), p.y() + h);
    m_points[IdxRightBottom]->setPos(p.x() + w, p.y() + h);
    // The middle handles are derived from the positions the corner handles report, so the corners
    // have to be placed first.
    const QPointF lt = m_points[IdxLeftTop]->pos(), rt = m_points[IdxRightTop]->pos();
    const QPointF lb = m_points[IdxLeftBottom]->pos(), rb = m_points[IdxRightBottom]->pos();
    m_points[IdxMidleTop]->setPos((lt.x() + rt.x()) / 2, lt.y());
    m_points[IdxLeftMidle]->setPos(lt.x(), (lt.y() + lb.y()) / 2);
    m_points[IdxRightMidle]->setPos(rb.x(), (rt.y() + rb.y()) / 2);
    m_points[IdxMidleBottom]->setPos((lb.x() + rb.x()) / 2, lb.y());
    m_lines[0]->setLine(p.x(), p.y() + h / 3, p.x() + w, p.y() + h / 3);
    m_lines[1]->setLine(p.x(), p.y() + 2 * h / 3, p.x() + w, p.y() + 2 * h / 3);
    m_lines[2]->setLine(p.x() + w / 3, p.y(), p.x() + w / 3, p.y() + h);
    m_lines[3]->setLine(p.x() + 2 * w / 3, p.y(), p.x() + 2 * w / 3, p.y() + h);
    for (CCropPoint *point : qAsConst(m_points))
        point->mainRectResized();
    m_isPointsMovedByMainRect = false;
    // While the scene changes size, m_cropRect must keep its fractions, or a passing small scene
    // that forces the minimum size would overwrite the crop. The callers in that path emit
    // cropRectChanged themselves.
    if (!m_inOnSceneRectChanged) {
        emit cropRectMoved();
        emit cropRectChanged(QRectF(m_mainRect->mapToScene(m_mainRect->rect().topLeft()), QSizeF(w, h)));
        // A rectangle laid out as it was given stays as given, not as the
        // scene's arithmetic gives it back.
        const QRectF laidOut = normalizedCropRect();
        if (!cropNearRect(laidOut, m_cropRect))
            m_cropRect = laidOut;
    }
}

// Records the ratio without touching the frame. The handles get 0 for a free ratio, so to them
// free and the image's own ratio look alike, and only m_aspectRatio keeps the difference.
void CCropGraphicsRect::setAspectRatio(double ratio)
{
    m_aspectRatio = ratio;
    const double handleRatio = isFreeRatio(ratio) ? 0 : ratio;
    for (CCropPoint *point : qAsConst(m_points))
        point->m_ratio = handleRatio;
}

// A free ratio leaves the frame as it is. Another ratio reshapes it around its present centre.
void CCropGraphicsRect::applyAspectRatio(double ratio)
{
    setAspectRatio(ratio);
    if (isFreeRatio(ratio))
        return;
    setMainGeometry(rectForAspectRatio(ratio));
    updateItemsFromMainRect();
}

// Normally lays the stored fractions over the new scene size. A manual crop with a fixed ratio in
// the active correction is refitted instead if the new size has broken its proportions.
void CCropGraphicsRect::onSceneRectChanged(QRectF rect)
{
    if (m_inOnSceneRectChanged || !sceneHasImageRect(scene()))
        return;
    // Stops a nested call when the work below changes the scene rectangle again, and silences the
    // signals of updateItemsFromMainRect. It has to be reset on the way out, so no return may be
    // added in between.
    m_inOnSceneRectChanged = true;
    ICorrectionModuleHost *host = m_module ? m_module->host() : nullptr;
    const bool refit = host && host->currentCorrectionId() == m_module->key()
                       && m_module->cropType() == CCropCorrection::ManualCrop
                       && !isFreeRatio(m_module->ratioFromEngine());
    bool refitted = false;
    if (refit) {
        // Both a free ratio and 0 end up as 1 here, which keeps the divisions by k below defined.
        double k = isFreeRatio(m_aspectRatio) ? 0 : m_aspectRatio;
        if (k == 0)
            k = 1;
        const double curW = m_cropRect.width() * rect.width();
        const double curH = m_cropRect.height() * rect.height();
        // The mismatch in pixels between the width and the width the ratio asks for. Truncation
        // lets less than 2 pixels pass: with k = 1.5 and a height of 200, a width of 301 gives 1
        // and is kept, while 303 gives 3 and starts a refit.
        const double broken = std::trunc(curW - k * curH);
        if (broken < -1 || broken > 1) {
            // The default size, two thirds of the scene height, or of the width if that does not
            // fit. In a 600 x 400 scene with k = 3, the height 266.7 would need a width of 800, so
            // the result is 400 x 133.3.
            double h = 2 * rect.height() / 3, w = k * h;
            if (!(rect.height() > h && rect.width() > w)) {
                w = 2 * rect.width() / 3;
                h = w / k;
            }
            const double limit = qMin(curW, curH) - m_minCropRectSize;
            // Looks for a size close to the present one, giving up one more pixel per round, and
            // takes the first that is smaller than the scene and not below the minimum. With k = 1
            // and a crop of 300 x 200 in a 600 x 400 scene, the first round gives 199 x 199. If
            // none qualifies, the default size stays.
            for (int d = 1; limit > 1 && d < limit; ++d) {
                double th = curH - d, tw = k * th;
                if (!(rect.height() > th && rect.width() > tw)) {
                    tw = curW - d;
                    th = tw / k;
                }
                if (rect.height() > th && rect.width() > tw && th >= m_minCropRectSize
                    && tw >= m_minCropRectSize) {
                    w = tw;
                    h = th;
                    break;
                }
            }
            ASSERT(h < rect.height() && w < rect.width());
            setMainGeometry(QRectF((rect.width() - w) / 2, (rect.height() - h) / 2, w, h));
            emit cropRectChanged(QRectF(m_mainRect->mapToScene(m_mainRect->rect().topLeft()), QSizeF(w, h)));
            updateItemsFromMainRect();
            // updateItemsFromMainRect does not store the crop during a scene change, so the
            // refitted fractions are saved here.
            m_cropRect = normalizedCropRect();
            refitted = true;
        }
    }
    if (!refitted)
        applyCropRect();
    m_inOnSceneRectChanged = false;
}

// The hover state is kept per item, so passing from the frame to a handle gives the same result
// whichever of the enter and leave signals comes first.
void CCropGraphicsRect::onItemEntered(QObject *item)
{
    m_hovered[item] = true;
    updateHoverAppearance();
}

void CCropGraphicsRect::onItemLeaved(QObject *item)
{
    m_hovered[item] = false;
    updateHoverAppearance();
}

// The frame is highlighted as long as at least one of its items is hovered: the handles are filled
// and the outline turns from dashed to solid.
void CCropGraphicsRect::updateHoverAppearance()
{
    bool hovered = false;
    for (auto it = m_hovered.cbegin(); it != m_hovered.cend(); ++it)
        hovered = hovered || it.value();
    const QBrush handleBrush(hovered ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 0));
    for (CCropPoint *point : qAsConst(m_points))
        point->setBrush(handleBrush);
    QPen pen(QBrush(QColor(255, 255, 255, 255)), 1.0, hovered ? Qt::SolidLine : Qt::DashLine, Qt::SquareCap,
             Qt::BevelJoin);
    if (!hovered)
        pen.setDashPattern({5, 5});
    m_mainRect->setPen(pen);
    if (hovered && m_module && m_module->cropSizeLabel())
        m_module->cropSizeLabel()->showTemporarily();
}

// Computes a rectangle of the given ratio around the present centre without applying it. The
// longer present side sets the size, the result is then shrunk and shifted into the scene, and a
// constrained crop is further reduced until its corners lie in the picture's outline. A 300 x 200
// frame with ratio 0.5 starts as 150 x 300.
QRectF CCropGraphicsRect::rectForAspectRatio(double ratio) const
{
    ASSERT(ratio >= 0 || isFreeRatio(ratio));
    const QRectF S = scene() ? scene()->sceneRect() : QRectF();
    const double W = S.width(), H = S.height();
    const QPointF p = m_mainRect->pos();
    const double w = m_mainRect->rect().width(), h = m_mainRect->rect().height();
    const double side = qMax(w, h);
    const QPointF c(p.x() + w / 2, p.y() + h / 2);
    IProcessEngine *engine = applicationEngine();

    QSizeF size(side, side);
    // The image's own ratio is taken from the original size: 6000 x 4000 gives q = 1.5, and a side
    // of 300 then gives a height of 200. Without a known size q is 1, a square.
    if (ratio == 0) {
        const QSize opened = engine ? engine->originalImageSize() : QSize();
        const double longer = qMax(opened.width(), opened.height());
        const double shorter = qMin(opened.width(), opened.height());
        const double q = shorter > 0 ? longer / shorter : 1;
        if (q >= 1)
            size.setHeight(side / q);
        else
            size.setWidth(q * side);
    } else if (isFreeRatio(ratio)) {
        size = QSizeF(w, h);
    } else if (ratio >= 1) {
        size.setHeight(side / ratio);
    } else if (ratio > 0) {
        size.setWidth(ratio * side);
    }
    ASSERT(size.width() > 0 && size.height() > 0);
    QRectF r(QPointF(), size);
    r.moveCenter(c);
    // Shrinks in proportion, so the ratio survives: 800 x 400 in a scene 600 wide becomes 600 x
    // 300. Both size steps must come before the shifts below, which can only bring a rectangle
    // inside if it is no larger than the scene.
    if (r.width() > W && r.height() > 0) {
        r.setSize(QSizeF(W, W / (r.width() / r.height())));
        r.moveCenter(c);
    }
    if (r.height() > H && r.height() > 0) {
        r.setSize(QSizeF((r.width() / r.height()) * H, H));
        r.moveCenter(c);
    }
    if (r.x() < 0)
        r.moveLeft(0);
    if (r.y() < 0)
        r.moveTop(0);
    if (r.y() + r.height() > H)
        r.moveTop(H - r.height());
    if (r.x() + r.width() > W)
        r.moveLeft(W - r.width());

    if (!engine || !constrained())
        return r;
    const QSize opened = engine->originalImageSize();
    // The outline is examined only when the processed result differs in size from the original.
    if (opened == engine->cachedSizeOfProcessedResultImage())
        return r;
    const double iw = opened.width(), ih = opened.height();
    QVector<QPointF> outline;
    // The picture's corners in result coordinates, listed around the perimeter so that they form a
    // simple polygon. They are pushed out by 0.1 so that a crop touching the picture's border
    // still counts as inside. If they cannot be converted, the rectangle fitted to the scene is
    // returned.
    if (!convertAll(engine, {QPointF(-0.1, -0.1), QPointF(iw + 0.1, -0.1), QPointF(iw + 0.1, ih + 0.1),
                             QPointF(-0.1, ih + 0.1)},
                    InitialToAfter, &outline))
        return r;
    outline.append(outline.first());
    const QPolygonF polygon(outline);
    const auto fits = [&polygon](const QRectF &candidate) {
        const QPointF corners[] = {candidate.topLeft(), candidate.topRight(), candidate.bottomLeft(),
                                   candidate.bottomRight()};
        for (const QPointF &corner : corners) {
            if (!polygon.containsPoint(corner, Qt::OddEvenFill))
                return false;
        }
        return true;
    };
    if (fits(r))
        return r;
    const QPointF centre = r.center();
    const double k = r.width() / r.height();
    const auto resized = [&centre, k](double height) {
        QRectF candidate(0, 0, k * height, height);
        candidate.moveCenter(centre);
        return candidate;
    };
    // Coarse search with a fixed centre and ratio. prev holds the last height that did not fit and
    // cand the one to try: from 300 the heights are 299, 249, 199 and so on.
    double prev = r.height();
    double cand = r.height() - 1;
    if (cand <= m_minCropRectSize)
        return r;
    for (;;) {
        r = resized(cand);
        if (fits(r))
            break;
        prev = cand;
        cand -= 50;
        // At the minimum size the search gives up and returns the last rectangle tried, whose
        // corners did not pass. A caller must not take the result as proof of lying inside the
        // picture.
        if (cand <= m_minCropRectSize)
            return r;
    }
    // Fine search upwards from the height that fitted, in steps of 3 and below the last one that
    // did not. If 199 fitted after 249 failed, it tries 202, 205 and on to 247, and keeps the last
    // one before a failure.
    double g = cand;
    while (g + 3 < prev) {
        const QRectF candidate = resized(g + 3);
        if (!fits(candidate))
            return r;
        r = candidate;
        g += 3;
    }
    return r;
}

// Converts the frame's corners back to the original image and tests them there. Without an engine
// or an opened image there is no limit, so the answer is true, whereas a failed conversion counts
// as outside.
bool CCropGraphicsRect::isCropRectInsideImage() const
{
    IProcessEngine *engine = applicationEngine();
    if (!engine)
        return true;
    const QSize opened = engine->originalImageSize();
    if (opened.width() < 1 || opened.height() < 1)
        return true;
    const QRectF r(m_mainRect->pos() + m_mainRect->rect().topLeft(), m_mainRect->rect().size());
    QVector<QPointF> converted;
    if (!convertAll(engine, {r.bottomLeft(), r.bottomRight(), r.topLeft(), r.topRight()}, AfterToInitial,
                    &converted))
        return false;
    for (const QPointF &point : qAsConst(converted)) {
        if (!pointInRectWithTolerance(sizeRect(opened), point))
            return false;
    }
    return true;
}

// Decides whether a proposed frame may be applied. The engine must not be null. An image without a
// size sets no limit, and a failed conversion refuses the proposal.
bool CCropGraphicsRect::cornersWithinBounds(const QVector<QPointF> &corners, IProcessEngine *engine) const
{
    if (constrained()) {
        const QRectF input = sizeRect(engine->originalImageSize());
        if (!(input.width() > 0 && input.height() > 0))
            return true;
        QVector<QPointF> converted;
        if (!convertAll(engine, corners, AfterToInitial, &converted))
            return false;
        for (const QPointF &point : qAsConst(converted)) {
            if (!pointInRectWithTolerance(input, point))
                return false;
        }
        // A constrained crop has to pass both tests, in original image coordinates and in the
        // scene.
        const QRectF sceneRect = scene() ? scene()->sceneRect() : QRectF();
        for (const QPointF &point : corners) {
            if (!pointInRectWithTolerance(sceneRect, point))
                return false;
        }
        return true;
    }
    const QRectF result = sizeRect(engine->cachedSizeOfProcessedResultImage());
    if (!(result.width() > 0 && result.height() > 0))
        return true;
    for (const QPointF &point : corners) {
        if (!pointInRectWithTolerance(result, point))
            return false;
    }
    return true;
}

// Swaps a fixed ratio between landscape and portrait when a corner is dragged into the other
// shape. With ratio 1.5 and a 300 x 200 frame at (100, 100), pulling the bottom right corner to
// (200, 300) gives dx = 100 and dy = 200, so the frame becomes 200 x 300 with ratio 0.667. Returns
// true only if the flip was carried out, and a refusal changes nothing.
bool CCropGraphicsRect::tryOrientationFlip(CCropPoint *point, const QPointF &pointer)
{
    const double ratio = m_aspectRatio;
    const int corner = point->cornerNumber();
    if (ratio == 0 || qFuzzyCompare(ratio, 1) || corner < 1 || corner > 4 || m_isPointsMovedByMainRect
        || isFreeRatio(ratio))
        return false;
    const QRectF R(m_mainRect->pos(), m_mainRect->rect().size());
    // The corner opposite the dragged one, which serves as the fixed point of the flip.
    const QPointF o = corner == 1 ? R.bottomRight() : corner == 2 ? R.bottomLeft() : corner == 3 ? R.topRight()
                                                                                             : R.topLeft();
    const bool leftSide = corner == 1 || corner == 3, topSide = corner == 1 || corner == 2;
    // The pointer must be on the dragged corner's side of the fixed point. Beyond it, dx and dy
    // would describe a rectangle in another quadrant.
    const bool inQuadrant = (leftSide ? pointer.x() <= o.x() : pointer.x() >= o.x())
                            && (topSide ? pointer.y() <= o.y() : pointer.y() >= o.y());
    if (!inQuadrant)
        return false;
    const double dx = qAbs(pointer.x() - o.x()), dy = qAbs(pointer.y() - o.y());
    if (!((ratio >= 1 && dy > dx) || (ratio < 1 && dx > dy)))
        return false;

    const QRectF sceneRect = scene() ? scene()->sceneRect() : QRectF();
    const QRect roundedScene = roundedRect(sceneRect);
    const double sw = roundedScene.width(), sh = roundedScene.height();
    const double r = 1 / ratio;
    const double m = m_minCropRectSize;
    double width = R.height(), height = R.width();
    // The space from the fixed corner to the scene border on the side where the frame grows. In
    // the example above, a scene height of 350 leaves 250, so the frame is scaled down to 166.7 x
    // 250.
    const double roomX = leftSide ? o.x() : sw - o.x();
    const double roomY = topSide ? o.y() : sh - o.y();
    if (width > roomX) {
        width = roomX;
        height = width / r;
    }
    if (height > roomY) {
        height = roomY;
        width = r * height;
    }
    // Brings both sides up to the minimum while keeping the ratio. With a minimum of 50 and r =
    // 0.5, a width of 40 gives 50 x 100. With r = 2 the first step gives a height of only 25,
    // which is then raised to 50, and the width becomes 100.
    if (width < m)
        height = m / r;
    height = qMax(height, m);
    width = r * height;
    double left = leftSide ? o.x() - width : o.x();
    double top = topSide ? o.y() - height : o.y();
    // Raising the size to the minimum can push the frame over the border again, so it is shifted
    // back, even if it then leaves the fixed corner.
    if (left + width > sw)
        left = sw - width;
    if (top + height > sh)
        top = sh - height;
    const QRectF flipped(left, top, width, height);

    IProcessEngine *engine = m_module && m_module->host() ? m_module->host()->processEngine() : nullptr;
    if (!engine)
        engine = applicationEngine();
    if (constrained() && engine) {
        const QSize opened = engine->originalImageSize();
        if (opened.width() > 0 && opened.height() > 0) {
            // The fixed corner already belongs to the present crop and is left out of the test.
            QVector<QPointF> others;
            for (const QPointF &c : cornersOf(flipped)) {
                if (!(qFuzzyCompare(c.x(), o.x()) && qFuzzyCompare(c.y(), o.y())))
                    others.append(c);
            }
            QVector<QPointF> converted;
            bool inside = convertAll(engine, others, AfterToInitial, &converted);
            for (int i = 0; inside && i < converted.size(); ++i)
                inside = pointInRectWithTolerance(sizeRect(opened), converted.at(i));
            if (!inside)
                return false;
        }
    }

    // The engine learns the inverted ratio only once the flipped rectangle is
    // accepted, so a refused flip leaves it consistent with the crop.
    m_aspectRatio = r;
    if (engine) {
        // The engine's own stored value is inverted rather than replaced by m_aspectRatio. A value
        // that is missing, not a number or zero is left alone.
        const Orvane::Value stored = engine->resultDictionary().GetValueForKey(kCECropRatio.toStdString());
        bool ok = false;
        const double engineRatio = stored.IsNumber() ? stored.AsDouble(&ok) : 0;
        if (ok && engineRatio != 0)
            engine->changeCEPropertyFloat(kCECropRatio, 1 / engineRatio);
    }
    setMainGeometry(flipped);
    updateItemsFromMainRect();
    for (CCropPoint *p : qAsConst(m_points))
        p->m_ratio = m_aspectRatio;
    const QRect after = scene() ? roundedRect(scene()->sceneRect()) : QRect();
    ASSERT(after == roundedScene);
    return true;
}

// Turns the wanted position of one handle into a new frame: pull the position into the allowed
// area, compute the sides against the opposite edge or corner, raise them to the minimum size, and
// apply the frame only if its corners are within bounds. Otherwise the frame keeps its present
// geometry.
void CCropGraphicsRect::onPointPosWillChanged(CCropPoint *point, QPointF pos, QPointF oldPos)
{
    if (!point)
        return;
    // A flip has already laid out the frame and its handles, so nothing is left to do for this
    // move.
    if (tryOrientationFlip(point, oldPos))
        return;
    if (m_isPointsMovedByMainRect)
        return;
    IProcessEngine *engine = applicationEngine();
    ASSERT(engine);
    if (!engine)
        return;

    const QRectF resultRect = sizeRect(engine->cachedSizeOfProcessedResultImage());
    const QRectF inputRect = sizeRect(engine->originalImageSize());
    const bool freeRatio = isFreeRatio(m_aspectRatio);
    const double r = freeRatio ? 0 : m_aspectRatio;
    const double m = m_minCropRectSize;
    const QRectF R(m_mainRect->pos(), m_mainRect->rect().size());
    const double left = R.left(), top = R.top(), right = R.right(), bottom = R.bottom();
    const double cx = R.center().x(), cy = R.center().y();

    QPointF p = pos;
    if (!resultRect.contains(p)) {
        // The image's own ratio stored as 0 cannot steer the calculator; the
        // point is then pulled back as for a free rectangle.
        if (freeRatio || r == 0)
            p = closestPointOnRectOrCorner(resultRect, p);
        else
            p = CCropAspectRatioCalculator::calculate(point->m_handleId, r, m_minCropRectSize, R, resultRect, p);
    }
    // A free crop can be pulled back in image coordinates: the point is converted, snapped to the
    // picture's border and converted back. With a fixed ratio this would break the proportions, so
    // such a move is left to the bounds check at the end.
    if (constrained() && freeRatio) {
        QVector<QPointF> converted;
        if (!convertAll(engine, {p}, AfterToInitial, &converted))
            return;
        if (!inputRect.contains(converted.first())) {
            const QPointF onImage = closestPointOnRectOrCorner(inputRect, converted.first());
            QVector<QPointF> back;
            if (!convertAll(engine, {onImage}, InitialToAfter, &back))
                return;
            p = back.first();
        }
    }

    // Derives the second side of an edge drag from the ratio. At 0 there is nothing to divide by
    // and the same length is returned.
    const auto dependent = [r](double side, bool fromHeight) {
        if (r == 0)
            return side;
        return fromHeight ? r * side : side / r;
    };
    double width = R.width(), height = R.height();
    QPointF topLeft = R.topLeft();
    const int id = point->m_handleId;
    // The edge or corner opposite the handle stays in place. Corner handles take both sides from p
    // and apply no ratio, so for a fixed ratio p must already match it. Edge handles derive the
    // other side and centre it: dragging the bottom edge to 300 with the top at 100 and ratio 1.5
    // gives a height of 200 and a width of 300 around cx.
    switch (id) {
    case CCropAspectRatioCalculator::TopLeft:
        width = right - p.x();
        height = bottom - p.y();
        topLeft = p;
        break;
    case CCropAspectRatioCalculator::TopRight:
        width = p.x() - left;
        height = bottom - p.y();
        topLeft = QPointF(left, bottom - height);
        break;
    case CCropAspectRatioCalculator::BottomLeft:
        width = right - p.x();
        height = p.y() - top;
        topLeft = QPointF(p.x(), top);
        break;
    case CCropAspectRatioCalculator::BottomRight:
        width = p.x() - left;
        height = p.y() - top;
        topLeft = QPointF(left, top);
        break;
    case CCropAspectRatioCalculator::Top:
        height = bottom - p.y();
        width = freeRatio ? R.width() : dependent(height, true);
        topLeft = QPointF(cx - width / 2, bottom - height);
        break;
    case CCropAspectRatioCalculator::Bottom:
        height = p.y() - top;
        width = freeRatio ? R.width() : dependent(height, true);
        topLeft = QPointF(cx - width / 2, top);
        break;
    case CCropAspectRatioCalculator::Left:
        width = right - p.x();
        height = freeRatio ? R.height() : dependent(width, false);
        topLeft = QPointF(right - width, cy - height / 2);
        break;
    case CCropAspectRatioCalculator::Right:
        width = p.x() - left;
        height = freeRatio ? R.height() : dependent(width, false);
        topLeft = QPointF(left, cy - height / 2);
        break;
    default:
        ASSERT(false);
    }

    // True for handles that move the left side, where the left edge must be worked out from the
    // fixed right one. anchorsTop does the same for the top and bottom.
    const bool anchorsLeft = id == CCropAspectRatioCalculator::BottomLeft || id == CCropAspectRatioCalculator::Left
                             || id == CCropAspectRatioCalculator::TopLeft;
    const bool anchorsTop = id == CCropAspectRatioCalculator::TopLeft || id == CCropAspectRatioCalculator::Top
                            || id == CCropAspectRatioCalculator::TopRight;
    const bool vertical = id == CCropAspectRatioCalculator::Top || id == CCropAspectRatioCalculator::Bottom;
    const bool horizontal = id == CCropAspectRatioCalculator::Left || id == CCropAspectRatioCalculator::Right;
    // Has to follow each change of size, because topLeft was computed from the old sides and the
    // fixed edge would otherwise move.
    const auto reanchor = [&]() {
        if (!freeRatio) {
            if (vertical)
                topLeft.setX(cx - width / 2);
            if (horizontal)
                topLeft.setY(cy - height / 2);
        }
        if (anchorsLeft)
            topLeft.setX(right - width);
        if (anchorsTop)
            topLeft.setY(bottom - height);
    };
    // A handle dragged past the opposite side gives a negative width. It is raised to the minimum
    // like one that is too small, so the frame stops at that size instead of turning over.
    const auto widthPass = [&]() {
        if (width < m) {
            width = m;
            if (!freeRatio)
                height = r == 0 ? m : m / r;
            reanchor();
        }
    };
    widthPass();
    if (height < m) {
        height = m;
        if (!freeRatio)
            width = r == 0 ? m : r * m;
        reanchor();
    }
    // The width is checked again because the height step may have reduced it. With a minimum of
    // 50, r = 0.5 and 55 x 40, the height step gives 25 x 50, and this pass makes it 50 x 100.
    widthPass();

    const QRectF proposed(topLeft, QSizeF(width, height));
    if (!cornersWithinBounds(cornersOf(proposed), engine))
        return;
    setMainGeometry(proposed);
    updateItemsFromMainRect();
}

// Moves the frame without resizing it. If the wanted place is out of bounds, a corner that lies
// outside is snapped to the border and the frame follows it. When that does not bring the other
// corners in, no position is set.
void CCropGraphicsRect::onMainRectPosChanged(QPointF rectPos)
{
    IProcessEngine *engine = applicationEngine();
    ASSERT(engine);
    if (!engine)
        return;
    const QRectF r = m_mainRect->rect();
    // The corner lists below share this order, so an index means the same corner in local, moved
    // and converted form.
    const QVector<QPointF> local = cornersOf(r);
    const auto cornersAt = [&local](const QPointF &position) {
        QVector<QPointF> corners;
        for (const QPointF &c : local)
            corners.append(c + position);
        return corners;
    };
    const auto apply = [this](const QPointF &position) {
        m_mainRect->setPos(position);
        updateItemsFromMainRect();
    };

    if (!constrained()) {
        const QRectF bounds = sizeRect(engine->cachedSizeOfProcessedResultImage());
        const QVector<QPointF> corners = cornersAt(rectPos);
        bool inside[4];
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            inside[i] = pointInRectWithTolerance(bounds, corners.at(i));
            all = all && inside[i];
        }
        // A result without a size sets no limit, so the frame may go anywhere.
        if (bounds.width() <= 0 || bounds.height() <= 0 || all) {
            apply(rectPos);
            return;
        }
        // Tries the outside corners in turn, since snapping the first may not be enough. With
        // bounds of 600 x 400 and a 300 x 200 frame wanted at (350, 250), the bottom left corner
        // leads to (350, 200), which leaves the right side outside; the bottom right corner leads
        // to (300, 200), which fits.
        for (int i = 0; i < 4; ++i) {
            if (inside[i])
                continue;
            const QPointF q = closestPointOnRect(bounds, corners.at(i)) - local.at(i);
            const QVector<QPointF> moved = cornersAt(q);
            bool ok = true;
            for (int k = 0; k < 4 && ok; ++k)
                ok = k == i || pointInRectWithTolerance(bounds, moved.at(k));
            if (ok) {
                apply(q);
                return;
            }
        }
        return;
    }

    const QRectF bounds = sizeRect(engine->originalImageSize());
    if (bounds.width() <= 0 || bounds.height() <= 0) {
        apply(rectPos);
        return;
    }
    QVector<QPointF> converted;
    if (!convertAll(engine, cornersAt(rectPos), AfterToInitial, &converted)) {
        ASSERT(false);
        return;
    }
    // Unlike the unconstrained case, only the first corner found outside is tried.
    int outside = -1;
    for (int i = 0; i < 4 && outside < 0; ++i) {
        if (!pointInRectWithTolerance(bounds, converted.at(i)))
            outside = i;
    }
    if (outside < 0) {
        apply(rectPos);
        return;
    }
    QVector<QPointF> back;
    if (!convertAll(engine, {closestPointOnRect(bounds, converted.at(outside))}, InitialToAfter, &back))
        return;
    // Taking the corner's local offset from its snapped position gives the position of the whole
    // frame.
    const QPointF q = back.first() - local.at(outside);
    QVector<QPointF> others = cornersAt(q);
    // The snapped corner was just placed on the picture's border, so only the other three are
    // tested, first in the original image and then in the scene.
    others.remove(outside);
    QVector<QPointF> othersConverted;
    if (!convertAll(engine, others, AfterToInitial, &othersConverted))
        return;
    for (const QPointF &c : qAsConst(othersConverted)) {
        if (!pointInRectWithTolerance(bounds, c))
            return;
    }
    const QRectF sceneRect = scene() ? scene()->sceneRect() : QRectF();
    for (const QPointF &c : qAsConst(others)) {
        if (!pointInRectWithTolerance(sceneRect, c))
            return;
    }
    apply(q);
}
