/*
 * A round magnifier that stays the same size on screen and follows a tracked node. Each move of
 * its scene position drops the current render and emits scenePositionHasChanged; requestRect gives
 * the region wanted for that position, and acceptRender takes the image only if it is centred
 * there. Until then paint magnifies the preview item instead. Position, zoom factor and multiplier
 * together decide what is shown, and the item's origin is the centre of the circle throughout.
 */
#include "CLoupeGraphicsItem.h"

#include "CGraphicsPixmapItem.h"
#include "DrawingUtils.h"
#include "ILoupeNode.h"
#include "Log.h"
#include "LoupeSizes.h"
#include "MathUtils.h"
#include "Settings.h"

#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsTextItem>

#include <cmath>

namespace {
const char kMarkerPath[] = ":/icons/keystoning/line-point-pressed.svg";
// Renders equal to the current position within this are the answer to the latest request.
constexpr double kPositionTolerance = 1e-12;
} // namespace

CLoupeGraphicsItem::CLoupeGraphicsItem(QGraphicsItem *parent, CGraphicsPixmapItem *preview)
    : QGraphicsObject(parent), m_marker(QString::fromLatin1(kMarkerPath)), m_preview(preview)
{
    // An invalid size means that the icon could not be read; the marker then gets a fixed 13 x 13
    // box.
    m_markerSize = QImageReader(QString::fromLatin1(kMarkerPath)).size();
    if (!m_markerSize.isValid())
        m_markerSize = QSize(13, 13);
    m_scaleMultiplier = ORVANE_NAMESPACE::CSettings().value(QStringLiteral("loupeScaleMul"), 4.0).toDouble();
    // The sizes are recomputed before they are read, and buildToolTip further down needs
    // m_diameter to be set.
    LoupeSizes::recompute();
    m_diameter = LoupeSizes::diameter();
    m_guideSpan = LoupeSizes::guideSpan();
    setFlag(QGraphicsItem::ItemClipsToShape, true);
    // The view's zoom does not reach this item, so paint has to apply the magnification itself.
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    // Without this flag itemChange would get no scene position changes, and stale renders would
    // stay in place.
    setFlag(QGraphicsItem::ItemSendsScenePositionChanges, true);
    setZValue(300);
    buildToolTip();
}

CLoupeGraphicsItem::~CLoupeGraphicsItem() = default;

void CLoupeGraphicsItem::buildToolTip()
{
    m_toolTipGroup = new QGraphicsItemGroup(this);
    const QString html = QStringLiteral("<p align=\"center\">%1</p>").arg(tr("Press Shift to slow cursor"));
    const QFont font(QStringLiteral("Lucida Grande"), 11);
    auto *text = new QGraphicsTextItem;
    ASSERT(text);
    text->setFont(font);
    text->setTextWidth(200);
    text->setHtml(html);
    text->setDefaultTextColor(Qt::white);
    // The black copy one pixel down-right behind the white one forms its shadow.
    auto *shadow = new QGraphicsTextItem(text);
    ASSERT(shadow);
    shadow->setFont(font);
    shadow->setTextWidth(200);
    shadow->setHtml(html);
    shadow->setDefaultTextColor(Qt::black);
    shadow->setPos(1, 1);
    shadow->setFlag(QGraphicsItem::ItemStacksBehindParent, true);
    m_toolTipGroup->addToGroup(text);
    const QRectF r = m_toolTipGroup->childrenBoundingRect();
    // Centres the text horizontally and puts its top at the lower edge of the circle.
    m_toolTipGroup->setPos(-r.width() / 2, m_diameter / 2);
}

QRectF CLoupeGraphicsItem::boundingRect() const
{
    // Centred on the origin, so pos() and scenePos() give the middle of the loupe.
    return QRectF(-m_diameter / 2, -m_diameter / 2, m_diameter, m_diameter);
}

QPainterPath CLoupeGraphicsItem::shape() const
{
    QPainterPath path;
    if (m_diameter >= 1)
        path.addEllipse(boundingRect());
    return path;
}

// Follows the given node without owning it; null ends the tracking.
void CLoupeGraphicsItem::track(const ILoupeNode *node)
{
    // Also removes the destroyed handler of the old node, which would otherwise reset
    // m_trackedNode after another node had taken its place.
    if (m_trackedNode && m_trackedNode->nodeObject())
        disconnect(m_trackedNode->nodeObject(), nullptr, this, nullptr);
    m_trackedNode = node;
    if (!node || !node->nodeObject())
        return;
    // Connected by name and checked only at run time: the node's object must declare
    // positionChanged(QPointF).
    connect(node->nodeObject(), SIGNAL(positionChanged(QPointF)), this, SLOT(updatePositionFromTrackedNode()));
    // A node destroyed while tracked must never be read again.
    connect(node->nodeObject(), &QObject::destroyed, this, [this] { m_trackedNode = nullptr; });
    updatePositionFromTrackedNode();
}

void CLoupeGraphicsItem::updatePositionFromTrackedNode()
{
    ASSERT(parentItem());
    if (!m_trackedNode || !m_trackedNode->nodeObject())
        return;
    const QPointF scenePoint = m_trackedNode->nodeObject()->scenePos();
    // setPos expects parent coordinates. A changed position passes through itemChange, which
    // discards the render and informs listeners.
    setPos(parentItem() ? parentItem()->mapFromScene(scenePoint) : scenePoint);
}

QRectF CLoupeGraphicsItem::requestRect() const
{
    const double magnification = m_zoomFactor * m_scaleMultiplier;
    // The side never falls below the diameter. With a diameter of 200, a magnification of 0.1 * 4
    // = 0.4 needs 200 / 0.4 = 500 units, while 1 * 4 = 4 would need just 50 and is raised to 200.
    // A zero magnification also gives the diameter.
    const double side = magnification > 0 ? qMax(m_diameter / magnification, double(m_diameter)) : m_diameter;
    const QPointF c = scenePos();
    return QRectF(c.x() - side / 2, c.y() - side / 2, side, side);
}

void CLoupeGraphicsItem::acceptRender(const QPixmap &image, const QRectF &rect)
{
    const QPointF c = scenePos();
    const QPointF rc = rect.center();
    // A null image or one centred elsewhere belongs to no current request; the pixmap is cleared
    // and paint falls back to the preview.
    if (image.isNull() || std::abs(rc.x() - c.x()) > kPositionTolerance
        || std::abs(rc.y() - c.y()) > kPositionTolerance) {
        clearPixmap();
        return;
    }
    if (image.cacheKey() != m_pixmap.cacheKey()) {
        m_pixmap = image;
        update();
    }
    // Keeps the signed distance to the nearest whole position. A left edge at 10.75 rounds to 11
    // and gives -0.25, so paint draws the image 0.25 units further right.
    const QPointF offset(rect.x() - std::round(rect.x()), rect.y() - std::round(rect.y()));
    if (std::abs(offset.x() - m_offset.x()) > kPositionTolerance
        || std::abs(offset.y() - m_offset.y()) > kPositionTolerance) {
        m_offset = offset;
        update();
    }
}

void CLoupeGraphicsItem::setZoomFactor(double f)
{
    f = qMax(f, 0.0);
    if (qFuzzyCompare(f, m_zoomFactor))
        return;
    m_zoomFactor = f;
    update();
}

bool CLoupeGraphicsItem::clearPixmap()
{
    if (m_pixmap.isNull())
        return false;
    m_pixmap = QPixmap();
    update();
    return true;
}

void CLoupeGraphicsItem::setToolTipVisible(bool bSet)
{
    m_toolTipGroup->setVisible(bSet);
}

QVariant CLoupeGraphicsItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == QGraphicsItem::ItemScenePositionHasChanged) {
        // Cleared before the signal, so that a render accepted by a slot during the emit is not
        // wiped afterwards.
        clearPixmap();
        emit scenePositionHasChanged(value.toPointF());
    }
    return QGraphicsObject::itemChange(change, value);
}

void CLoupeGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const int d = m_diameter;
    if (!painter || d < 1 || (!m_preview && m_pixmap.isNull()))
        return;
    painter->save();
    if (!painter->clipBoundingRect().isEmpty()) {
        QPainterPath circle;
        // One unit inside the bounds: a diameter of 200 gives a circle from -99 to 99. The clip is
        // set before scaling, so magnification does not enlarge it, and it already contains the
        // former clip, which is why it can replace it.
        circle.addEllipse(QRectF(-d / 2 + 1, -d / 2 + 1, d - 2, d - 2));
        QPainterPath clip;
        clip.addRect(painter->clipBoundingRect());
        painter->setClipPath(clip.intersected(circle), Qt::ReplaceClip);
    }
    const double s = m_zoomFactor * m_scaleMultiplier;
    painter->scale(s, s);
    // Smooths only when shrinking, so enlarged pixels keep hard edges. The preview branch sets
    // this hint again from its own transformation mode.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, s < 1);
    if (!m_pixmap.isNull()) {
        const double w = m_pixmap.width();
        const double h = m_pixmap.height();
        painter->drawPixmap(QRectF(-w / 2 - m_offset.x(), -h / 2 - m_offset.y(), w, h), m_pixmap,
                            QRectF(m_pixmap.rect()));
    } else {
        // Moves the preview point under the loupe's centre to the origin; over (300, 200) the
        // shift is (-300, -200).
        painter->translate(-mapToItem(m_preview, QPointF(0, 0)));
        // The null option matters: with an exposed rectangle the preview would replace the
        // circular clip.
        m_preview->paint(painter, nullptr, nullptr);
    }
    // Drops clip and scale, so the stubs and the marker are drawn at normal size.
    painter->restore();

    paintGuideStubs(painter);

    // Centred in (-D/2, -D/2, D, D), outside the circular clip.
    const QRect markerRect(QPoint(qRound(-m_markerSize.width() / 2.0), qRound(-m_markerSize.height() / 2.0)),
                           m_markerSize);
    m_marker.paint(painter, markerRect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

// Draws the tool line of each visible edge of the tracked node as two stubs, leaving the middle of
// the loupe free. Only edges in tool line state with an end being moved get them.
void CLoupeGraphicsItem::paintGuideStubs(QPainter *painter)
{
    if (!m_trackedNode)
        return;
    const double outer = m_diameter / 2;
    // A diameter of 200 and a guide span of 150 give radii of 100 and 25, so each stub is 75 long.
    const double inner = (m_diameter - m_guideSpan) / 2;
    for (const ILoupeEdge *edge : {m_trackedNode->firstEdge(), m_trackedNode->secondEdge()}) {
        if (!edge || !edge->edgeItem() || !edge->isEdgeVisible())
            continue;
        painter->save();
        painter->translate(-mapToItem(edge->edgeItem(), QPointF(0, 0)));
        const ILoupeNode *n1 = edge->firstNode();
        const ILoupeNode *n2 = edge->secondNode();
        const bool moved1 = n1 && n1->isBeingMoved();
        const bool moved2 = n2 && n2->isBeingMoved();
        if (edge->drawingState() == ILoupeEdge::kToolLineState && (moved1 || moved2)) {
            painter->save();
            const QTransform t = painter->worldTransform();
            // From here on points are mapped through t by hand, which keeps both radii unscaled by
            // the painter's transform.
            painter->resetTransform();
            const QPointF a = t.map(edge->firstPoint());
            const QPointF b = t.map(edge->secondPoint());
            const QRectF sceneRect = scene() ? t.mapRect(scene()->sceneRect()) : QRectF();
            // When both ends move, the first node is the centre.
            const ILoupeNode *centreNode = moved1 ? n1 : n2;
            QPointF c;
            if (centreNode->nodeObject())
                c = t.map(edge->edgeItem()->mapFromScene(centreNode->nodeObject()->scenePos()));
            const QList<QPointF> o = lineAndCircleIntersectionPoints(a.x(), a.y(), b.x(), b.y(), c.x(), c.y(), outer);
            const QList<QPointF> i = lineAndCircleIntersectionPoints(a.x(), a.y(), b.x(), b.y(), c.x(), c.y(), inner);
            // A line that misses or just touches either circle has no two crossings, and no stub
            // is drawn. Points are paired by index, so both calls must list the crossings in the
            // same order along the line.
            if (o.size() == 2 && i.size() == 2) {
                const QPixmap line = edge->linePixmap();
                for (int k = 0; k < 2; ++k)
                    drawToolLine(o.at(k), i.at(k), line, true, painter, sceneRect);
            }
            painter->restore();
        }
        painter->restore();
    }
}
