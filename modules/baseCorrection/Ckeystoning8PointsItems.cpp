/*
 * Builds and manages a set of eight points joined in pairs by four lines, one for each side of the
 * picture. orderedPoints() fixes the order in which points(), setPoints(), serialize() and
 * deserialize() walk the points, so an index means the same point in each of them. connectNode()
 * links a point to the correction that reacts to it and pauses the focus controller while that
 * point is dragged. Visibility is kept once for the whole set and handed down to lines and points.
 */
#include "Ckeystoning8PointsItems.h"

#include "CEdge.h"
#include "CRectangleNode.h"
#include "FocusController.h"
#include "Log.h"
#include "ToolItemSupport.h"

#include <QtCore/QVariant>

namespace {

// The keys of the points, in point order.
const char *const kPointKeys[] = {"m_leftTop",     "m_leftBottom",  "m_rightBottom", "m_rightTop",
                                  "m_bottomRight", "m_bottomLeft", "m_topRight",    "m_topLeft"};

} // namespace

Ckeystoning8PointsItems::Ckeystoning8PointsItems(QObject *parent, const QString &scenePrefix) : QObject(parent)
{
    const QString prefix = scenePrefix + QStringLiteral("8Points");
    // Each point's name is the scene prefix, then "8Points", then its own suffix, so sets built
    // with different prefixes have different object names.
    auto point = [&prefix](const char *suffix) { return new CRectangleNode(prefix + QLatin1String(suffix)); };
    m_leftTop = point("LeftTop");
    m_leftBottom = point("LeftBottom");
    m_rightTop = point("RightTop");
    m_rightBottom = point("RightBottom");
    m_topLeft = point("TopLeft");
    m_topRight = point("TopRight");
    m_bottomLeft = point("BottomLeft");
    m_bottomRight = point("BottomRight");
    // Clockwise around the picture from the top line's left point.
    m_focusController = new FocusController(this, {m_topLeft, m_topRight, m_rightTop, m_rightBottom, m_bottomRight,
                                                   m_bottomLeft, m_leftBottom, m_leftTop});
    // The lines come after the points because each takes its two end points as arguments.
    m_left = new CEdge(m_leftTop, m_leftBottom, prefix + QStringLiteral("Left"));
    m_right = new CEdge(m_rightBottom, m_rightTop, prefix + QStringLiteral("Right"));
    m_top = new CEdge(m_topLeft, m_topRight, prefix + QStringLiteral("Top"));
    m_bottom = new CEdge(m_bottomLeft, m_bottomRight, prefix + QStringLiteral("Bottom"));
    setVisible(m_isVisible);
}

Ckeystoning8PointsItems::~Ckeystoning8PointsItems() = default;

// Must stay in step with kPointKeys, which is read with the same index: index 2 is m_rightBottom
// here and "m_rightBottom" there. The focus controller's list has its own order and does not
// depend on this one.
QVector<CRectangleNode *> Ckeystoning8PointsItems::orderedPoints() const
{
    return {m_leftTop, m_leftBottom, m_rightBottom, m_rightTop, m_bottomRight, m_bottomLeft, m_topRight, m_topLeft};
}

void Ckeystoning8PointsItems::setVisible(bool visible)
{
    m_isVisible = visible;
    for (CEdge *edge : {m_left, m_right, m_top, m_bottom})
        if (edge)
            edge->setEdgeVisible(visible);
    for (CRectangleNode *node : {m_leftTop, m_leftBottom, m_rightTop, m_rightBottom, m_topLeft, m_topRight,
                                 m_bottomLeft, m_bottomRight})
        if (node)
            node->setNodeVisible(visible);
}

QVector<QPointF> Ckeystoning8PointsItems::points() const
{
    QVector<QPointF> result;
    result.reserve(8);
    // A missing point yields (0, 0) instead of being left out, so the result has eight entries and
    // the indices stay valid.
    for (CRectangleNode *node : orderedPoints())
        result.append(node ? node->pos() : QPointF());
    return result;
}

// Expects the order of orderedPoints(). The points move one after another and each sends its
// signals at once, so a listener can see a mix of old and new positions until the loop ends.
void Ckeystoning8PointsItems::setPoints(const QVector<QPointF> &points)
{
    ASSERT_X_RETURN(points.size() == 8, QStringLiteral("Incorrect invocation"));
    const QVector<CRectangleNode *> nodes = orderedPoints();
    for (int i = 0; i < 8; ++i)
        if (nodes.at(i))
            nodes.at(i)->setPos(points.at(i));
}

void Ckeystoning8PointsItems::connectNode(CRectangleNode *node, QObject *receiver)
{
    if (!node)
        return;
    // By signature: the receiving slots belong to the concrete corrections.
    if (receiver) {
        // Connections made from text are resolved at run time: a receiver without a matching slot
        // gives a Qt warning, not a compile error.
        connect(node, SIGNAL(onMouseReleaseEventSignal(const CRectangleNode *, const CEdge *, QGraphicsSceneMouseEvent *)),
                receiver, SLOT(onMouseReleaseEvent(const CRectangleNode *, const CEdge *, QGraphicsSceneMouseEvent *)));
        connect(node, SIGNAL(onKeyReleaseEventSignal(const CRectangleNode *)), receiver,
                SLOT(onKeyReleaseEvent(const CRectangleNode *)));
        connect(node, SIGNAL(posChangedAfterKeyPress(const CRectangleNode *, const CEdge *)), receiver,
                SLOT(itemPosChangedAfterKeyPress(const CRectangleNode *, const CEdge *)));
        connect(node, SIGNAL(posChangedAfterScript(const CRectangleNode *)), receiver,
                SLOT(onScriptEvent(const CRectangleNode *)));
    }
    // Made even without a receiver. movingEnded is sent both by a normal release and by an
    // abandoned drag, so the controller is activated again in either case.
    connect(node, &CRectangleNode::movingStarted, m_focusController, &FocusController::deactivate);
    connect(node, &CRectangleNode::movingEnded, m_focusController, &FocusController::activate);
}

QByteArray Ckeystoning8PointsItems::serialize() const
{
    QMap<QString, QVariant> state;
    const QVector<CRectangleNode *> nodes = orderedPoints();
    // A missing point is stored as an empty array, which CRectangleNode::deserialize() takes as
    // nothing to restore.
    for (int i = 0; i < 8; ++i)
        state.insert(QLatin1String(kPointKeys[i]), nodes.at(i) ? nodes.at(i)->serialize() : QByteArray());
    state.insert(QStringLiteral("m_isVisible"), m_isVisible);
    return ToolItemSupport::writeState(state);
}

void Ckeystoning8PointsItems::deserialize(const QByteArray &state)
{
    const QMap<QString, QVariant> map = ToolItemSupport::readState(state);
    const QVector<CRectangleNode *> nodes = orderedPoints();
    for (int i = 0; i < 8; ++i)
        if (nodes.at(i))
            nodes.at(i)->deserialize(map.value(QLatin1String(kPointKeys[i])).toByteArray(), false, QString());
    // Applied after the points, so the set's own flag overrides the "isVisible" value that each
    // point has just restored.
    setVisible(map.value(QStringLiteral("m_isVisible")).toBool());
}
