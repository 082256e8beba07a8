/*
 * Builds the draggable corners and edges of the keystoning tool and keeps their positions in step
 * with the original image. createSceneItems makes a four-corner set and a hidden eight-point set
 * in one group and connects both to this module. After a move, the current scene points are
 * converted back to the original image, divided by its size and stored in the list for their
 * count, four or eight. placeNodesFromNormalizedPoints goes the other way. The stored lists, the
 * items and the group's visibility are saved together in one map.
 */
#include "CBaseKeystoningCorrection.h"

#include "CBaseGraphicsView.h"
#include "CCorrectionItems.h"
#include "CEdge.h"
#include "CRectangleNode.h"
#include "Ckeystoning8PointsItems.h"
#include "FocusController.h"
#include "ICorrectionModuleHost.h"
#include "IProcessEngine.h"
#include "Log.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsItemGroup>

namespace {

// These keys name the entries of the saved map; renaming one makes states saved earlier lose that
// entry.
const QString kItemsOnAfterScene = QStringLiteral("itemsOnAfterScene");
const QString kAfterSceneItemVisibility = QStringLiteral("afterSceneItemVisibility");
const QString kItemsOnBeforeScene = QStringLiteral("itemsOnBeforeScene");
const QString k8PointsToolItemsOnBeforeScene = QStringLiteral("8PointsToolItemsOnBeforeScene");

// Nodes and edges emit this signal with the same signature, so one pair of strings serves both.
// They are matched at run time: a mistyped argument list compiles but does not connect.
const char *const kReleaseSignal =
    SIGNAL(onMouseReleaseEventSignal(const CRectangleNode *, const CEdge *, QGraphicsSceneMouseEvent *));
const char *const kReleaseSlot =
    SLOT(onMouseReleaseEvent(const CRectangleNode *, const CEdge *, QGraphicsSceneMouseEvent *));

} // namespace

// Takes ownership of the items passed in; with null it creates a plain set, so m_afterSceneItems
// is set either way.
CBaseKeystoningCorrection::CBaseKeystoningCorrection(int order, CCorrectionItems *items)
    : CBaseCorrectionModule(order), m_ownedItems(items ? items : new CCorrectionItems)
{
    m_afterSceneItems = m_ownedItems.get();
    qRegisterMetaType<const CRectangleNode *>("const CRectangleNode*");
}

CBaseKeystoningCorrection::~CBaseKeystoningCorrection() = default;

void CBaseKeystoningCorrection::createSceneItems(QGraphicsItemGroup *group, CCorrectionItems *items,
                                                 const QString &prefix)
{
    if (!group || !items)
        return;
    // The corners come first because each edge is built from two of them.
    items->m_leftTop = new CRectangleNode(prefix + QStringLiteral("LeftTop"));
    items->m_leftBottom = new CRectangleNode(prefix + QStringLiteral("LeftBottom"));
    items->m_rightBottom = new CRectangleNode(prefix + QStringLiteral("RightBottom"));
    items->m_rightTop = new CRectangleNode(prefix + QStringLiteral("RightTop"));

    // Clockwise from the top-left corner; a child of the module, reached only
    // through the corners' connections.
    auto *focus = new FocusController(this, {items->m_leftTop, items->m_rightTop, items->m_rightBottom,
                                             items->m_leftBottom});
    for (CRectangleNode *node : {items->m_leftTop, items->m_leftBottom, items->m_rightTop, items->m_rightBottom})
        connectNode(focus, node);

    // Neighbouring edges share a corner: Left and Top both hold LeftTop, so moving that corner
    // concerns both.
    items->m_left = new CEdge(items->m_leftTop, items->m_leftBottom, prefix + QStringLiteral("Left"));
    items->m_right = new CEdge(items->m_rightTop, items->m_rightBottom, prefix + QStringLiteral("Right"));
    items->m_top = new CEdge(items->m_leftTop, items->m_rightTop, prefix + QStringLiteral("Top"));
    items->m_bottom = new CEdge(items->m_leftBottom, items->m_rightBottom, prefix + QStringLiteral("Bottom"));
    for (CEdge *edge : {items->m_left, items->m_right, items->m_top, items->m_bottom})
        connect(edge, kReleaseSignal, this, kReleaseSlot);

    // The list type is spelled out because nodes and edges have different pointer types, from
    // which no common one is deduced. The group becomes the parent of the items and deletes them
    // with itself.
    for (QGraphicsItem *item : std::initializer_list<QGraphicsItem *>{
             items->m_leftTop, items->m_leftBottom, items->m_rightTop, items->m_rightBottom, items->m_left,
             items->m_right, items->m_top, items->m_bottom})
        group->addToGroup(item);

    auto *eight = new Ckeystoning8PointsItems(this, prefix);
    items->m_eightPointsItems = eight;
    for (QGraphicsItem *item : std::initializer_list<QGraphicsItem *>{
             eight->m_leftTop, eight->m_leftBottom, eight->m_rightTop, eight->m_rightBottom, eight->m_topLeft,
             eight->m_topRight, eight->m_bottomLeft, eight->m_bottomRight, eight->m_left, eight->m_right,
             eight->m_top, eight->m_bottom})
        group->addToGroup(item);
    // Hidden at first, so the four-corner set is the one on show. The points are connected all the
    // same and work as soon as the set is made visible.
    eight->setVisible(false);
    for (CEdge *edge : {eight->m_left, eight->m_right, eight->m_top, eight->m_bottom})
        connect(edge, kReleaseSignal, this, kReleaseSlot);
    // These nodes are connected through their own item set, with this module passed along, and not
    // to the focus controller made above.
    for (CRectangleNode *node : {eight->m_leftTop, eight->m_leftBottom, eight->m_bottomLeft, eight->m_bottomRight,
                                 eight->m_rightBottom, eight->m_rightTop, eight->m_topRight, eight->m_topLeft})
        eight->connectNode(node, this);
}

void CBaseKeystoningCorrection::connectNode(FocusController *controller, CRectangleNode *node)
{
    if (!node)
        return;
    connect(node, kReleaseSignal, this, kReleaseSlot);
    connect(node, SIGNAL(onKeyReleaseEventSignal(const CRectangleNode *)), this,
            SLOT(onKeyReleaseEvent(const CRectangleNode *)));
    connect(node, &CRectangleNode::posChangedAfterKeyPress, this,
            &CBaseKeystoningCorrection::itemPosChangedAfterKeyPress);
    connect(node, &CRectangleNode::posChangedAfterScript, this, &CBaseKeystoningCorrection::onScriptEvent);
    // The controller is optional. With one, it is inactive from the start of a node's move to its
    // end.
    if (controller) {
        connect(node, &CRectangleNode::movingStarted, controller, &FocusController::deactivate);
        connect(node, &CRectangleNode::movingEnded, controller, &FocusController::activate);
    }
}

// Converts points between scenes and returns them; nothing is stored here. fromNormalized
// multiplies the input by the original image size first, normalizeResult divides the output by it.
// For a 4000 x 3000 image, (0.25, 0.5) goes into the conversion as (1000, 1500), and a converted
// (1000, 1500) comes back as (0.25, 0.5). Without an engine the result is empty.
QVector<QPointF> CBaseKeystoningCorrection::setNormalizedPoints(IProcessEngine *engine, const QVector<QPointF> &points,
                                                                int kind, bool normalizeResult, bool fromNormalized)
{
    QVector<QPointF> result;
    if (!engine)
        return result;
    const QSize size = engine->originalImageSize();
    const double w = size.width();
    const double h = size.height();
    if (!fromNormalized) {
        result = engine->convertPoints(points, kind);
    } else {
        ASSERT(w > 0 && h > 0);
        QVector<QPointF> scaled = points;
        for (QPointF &p : scaled) {
            // A side of length 0 leaves its coordinate unscaled; the same test below avoids a
            // division by zero.
            if (w > 0)
                p.rx() *= w;
            if (h > 0)
                p.ry() *= h;
        }
        result = engine->convertPoints(scaled, kind);
    }
    if (!normalizeResult || result.isEmpty())
        return result;
    ASSERT(w > 0 && h > 0);
    for (QPointF &p : result) {
        if (w > 0)
            p.rx() /= w;
        if (h > 0)
            p.ry() /= h;
        // Holds as long as the converted point lies inside the original image, its borders
        // included.
        ASSERT_X(p.x() >= 0 && p.x() <= 1 && p.y() >= 0 && p.y() <= 1, QStringLiteral("Point must be normalized"));
    }
    return result;
}

QVector<QPointF> CBaseKeystoningCorrection::placeNodesFromNormalizedPoints(IProcessEngine *engine,
                                                                           const QVector<QPointF> &normalized,
                                                                           CCorrectionItems *items, int kind)
{
    if (!items || normalized.isEmpty())
        return QVector<QPointF>();
    ASSERT(normalized.size() % 2 == 0);
    const QVector<QPointF> scenePoints = setNormalizedPoints(engine, normalized, kind, false, true);
    // The number of points picks the set: eight go to the eight-point items, four to the corners.
    // The converted points are returned even when the matching items do not exist.
    if (scenePoints.size() == 8) {
        if (items->m_eightPointsItems)
            items->m_eightPointsItems->setPoints(scenePoints);
    } else if (scenePoints.size() == 4) {
        // This is the order the four points must come in: left top, left bottom, right bottom,
        // right top. It differs from the clockwise order given to the focus controller.
        CRectangleNode *const corners[] = {items->m_leftTop, items->m_leftBottom, items->m_rightBottom,
                                           items->m_rightTop};
        for (int i = 0; i < 4; ++i) {
            if (corners[i])
                corners[i]->setPos(scenePoints[i]);
        }
    } else {
        ASSERT(false);
    }
    return scenePoints;
}

QVector<QPointF> CBaseKeystoningCorrection::currentPoints() const
{
    return m_afterSceneItems->points();
}

void CBaseKeystoningCorrection::toolItemMoved(const CRectangleNode *, const CEdge *, bool)
{
    // All points are stored again whichever item moved, so the arguments are not needed.
    storeCurrentPoints();
}

void CBaseKeystoningCorrection::storeCurrentPoints()
{
    IProcessEngine *engine = m_host ? m_host->processEngine() : nullptr;
    const QVector<QPointF> normalized =
        setNormalizedPoints(engine, currentPoints(), AfterToInitial, true, false);
    // Only the list of the matching size is replaced. Moving one of four corners leaves the stored
    // eight points as they were. Without a host or an engine the result is empty and neither list
    // changes.
    if (normalized.size() == 8)
        m_8PointsToolItemsOnBeforeScene = normalized;
    else if (normalized.size() == 4)
        m_itemsOnBeforeScene = normalized;
    else
        ASSERT_X(false, QStringLiteral("You can not be here"));
}

void CBaseKeystoningCorrection::onScriptEvent(const CRectangleNode *pNode)
{
    // A move made by a script is stored in the same way as one made by the user.
    toolItemMoved(pNode, nullptr, false);
}

void CBaseKeystoningCorrection::itemPosChangedAfterKeyPress(const CRectangleNode *pNode, const CEdge *)
{
    // Does nothing unless a graphics view has the keyboard focus.
    auto *view = qobject_cast<CBaseGraphicsView *>(QApplication::focusWidget());
    if (!view || !pNode)
        return;
    // The slot is called by name, so its name and argument types must match exactly. The direct
    // call finishes before this method returns. scenePos() is used because the node sits in a
    // group, where pos() is relative to the group.
    QMetaObject::invokeMethod(view, "mouseOnScenePoint", Qt::DirectConnection, Q_ARG(QPointF, pNode->scenePos()),
                              Q_ARG(bool, false), Q_ARG(bool, true));
}

void CBaseKeystoningCorrection::serializeSceneItems(QMap<QString, QVariant> &map)
{
    QGraphicsItemGroup *group = sceneItemGroup();
    map.insert(kItemsOnAfterScene, QVariant(m_afterSceneItems->serialize()));
    // Without a group, as when no host is set, the items are saved as hidden.
    map.insert(kAfterSceneItemVisibility, QVariant(group && group->isVisible()));
    // The stored points are relative to the image size, not pixels. They have to go through
    // fromValue because QVariant has no constructor for this vector type.
    map.insert(kItemsOnBeforeScene, QVariant::fromValue(m_itemsOnBeforeScene));
    map.insert(k8PointsToolItemsOnBeforeScene, QVariant::fromValue(m_8PointsToolItemsOnBeforeScene));
}

void CBaseKeystoningCorrection::deserializeSceneItems(const QMap<QString, QVariant> &map)
{
    ASSERT(map.contains(kItemsOnAfterScene));
    m_afterSceneItems->deserialize(map.value(kItemsOnAfterScene).toByteArray());

    ASSERT(map.contains(kAfterSceneItemVisibility));
    // Without a group the saved visibility is dropped, while the items and both point lists are
    // still restored.
    if (QGraphicsItemGroup *group = sceneItemGroup())
        group->setVisible(map.value(kAfterSceneItemVisibility).toBool());

    ASSERT(map.contains(kItemsOnBeforeScene));
    // An entry that is absent or of another type gives an empty list, which
    // placeNodesFromNormalizedPoints ignores.
    m_itemsOnBeforeScene = map.value(kItemsOnBeforeScene).value<QVector<QPointF>>();

    ASSERT(map.contains(k8PointsToolItemsOnBeforeScene));
    m_8PointsToolItemsOnBeforeScene = map.value(k8PointsToolItemsOnBeforeScene).value<QVector<QPointF>>();
}
