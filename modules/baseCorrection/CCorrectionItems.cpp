/*
 * Handles the corner points and lines of the tool as one unit, through pointers it does not own.
 * One table pairs the items with fixed suffixes, and saving and restoring both walk it, so their
 * keys agree. Reading and placing the corners share one order. Marking, showing and re-tinting
 * skip a missing item, while reading or placing needs the four corners and saving needs the
 * complete set.
 */
#include "CCorrectionItems.h"

#include "CEdge.h"
#include "CRectangleNode.h"
#include "Ckeystoning8PointsItems.h"
#include "Log.h"
#include "ToolItemSupport.h"

#include <QtCore/QVariant>
#include <QtGui/QColor>

// The suffixes become keys in saved states ("LeftTop" is stored as "LeftTopItem"), so renaming one
// cuts earlier states off from that item.
QVector<CCorrectionItems::NamedItem> CCorrectionItems::itemTable() const
{
    return {{"LeftTop", m_leftTop}, {"RightTop", m_rightTop}, {"LeftBottom", m_leftBottom},
            {"RightBottom", m_rightBottom}, {"Left", m_left}, {"Right", m_right},
            {"Top", m_top}, {"Bottom", m_bottom}};
}

QVector<QPointF> CCorrectionItems::points() const
{
    QVector<QPointF> result;
    result.reserve(4);
    for (const CRectangleNode *node : {m_leftTop, m_leftBottom, m_rightBottom, m_rightTop}) {
        ASSERT_X_RETURN_VALUE(node, QStringLiteral("Null node"), QVector<QPointF>());
        // These are scene coordinates, while setPoints places nodes in their group's; the two
        // agree as long as the group sits untransformed at the scene's origin.
        result.append(node->scenePos());
    }
    return result;
}

void CCorrectionItems::setPoints(const QVector<QPointF> &points)
{
    ASSERT_X_RETURN(points.size() == 4, QStringLiteral("Incorrect invocation"));
    // Checked before the first move, so an incomplete set is not left half placed.
    ASSERT_X_RETURN(m_leftTop && m_leftBottom && m_rightBottom && m_rightTop, QStringLiteral("Null node"));
    m_leftTop->setPos(points.at(0));
    m_leftBottom->setPos(points.at(1));
    m_rightBottom->setPos(points.at(2));
    m_rightTop->setPos(points.at(3));
}

void CCorrectionItems::markAllItems()
{
    for (CRectangleNode *node : {m_leftTop, m_rightTop, m_leftBottom, m_rightBottom})
        if (node)
            node->m_restrictToImage = true;
    for (CEdge *edge : {m_left, m_right, m_top, m_bottom})
        if (edge)
            edge->m_restrictToImage = true;
    // The corners and their lines are already marked by now, even when the eight-point set is
    // missing.
    ASSERT_X_RETURN(m_eightPointsItems, QStringLiteral("No eight-point items"));
    for (CEdge *edge : {m_eightPointsItems->m_left, m_eightPointsItems->m_right, m_eightPointsItems->m_top,
                        m_eightPointsItems->m_bottom})
        if (edge)
            edge->m_restrictToImage = true;
    for (CRectangleNode *node : m_eightPointsItems->orderedPoints())
        if (node)
            node->m_restrictToImage = true;
}

void CCorrectionItems::showHorizonItems()
{
    auto showNode = [](CRectangleNode *node, bool visible) {
        if (node)
            node->setNodeVisible(visible);
    };
    auto showEdge = [](CEdge *edge, bool visible) {
        if (edge)
            edge->setEdgeVisible(visible);
    };
    showNode(m_leftTop, true);
    showNode(m_rightTop, true);
    showNode(m_leftBottom, false);
    showNode(m_rightBottom, false);
    showEdge(m_left, false);
    showEdge(m_right, false);
    showEdge(m_top, true);
    showEdge(m_bottom, false);
}

void CCorrectionItems::setLineColor(const QColor &colour)
{
    for (CEdge *edge : {m_left, m_right, m_top, m_bottom}) {
        if (!edge)
            continue;
        edge->m_lineResources.setColor(colour);
        // A new colour leaves the geometry unchanged, so the repaint has to be requested.
        edge->update();
    }
}

QByteArray CCorrectionItems::serialize()
{
    QMap<QString, QVariant> state;
    for (const NamedItem &entry : itemTable()) {
        // One missing item gives an empty array, not a partial map.
        ASSERT_X_RETURN_VALUE(entry.item, QStringLiteral("Null item"), QByteArray());
        state.insert(QLatin1String(entry.suffix) + QStringLiteral("Item"), entry.item->serialize());
    }
    ASSERT_X_RETURN_VALUE(m_eightPointsItems, QStringLiteral("No eight-point items"), QByteArray());
    state.insert(QStringLiteral("8pointsItems"), m_eightPointsItems->serialize());
    return ToolItemSupport::writeState(state);
}

void CCorrectionItems::deserialize(const QByteArray &state)
{
    const QMap<QString, QVariant> map = ToolItemSupport::readState(state);
    // A missing key yields empty bytes, which a line takes as "keep the current state".
    for (const NamedItem &entry : itemTable())
        if (entry.item)
            entry.item->deserialize(map.value(QLatin1String(entry.suffix) + QStringLiteral("Item")).toByteArray(),
                                    false, QString());
    ASSERT(map.contains(QStringLiteral("8pointsItems")));
    if (m_eightPointsItems)
        m_eightPointsItems->deserialize(map.value(QStringLiteral("8pointsItems")).toByteArray());
}
