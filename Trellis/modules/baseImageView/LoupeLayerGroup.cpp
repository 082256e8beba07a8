/*
 * Sets the stacking, clipping and bounds of the loupe's layer.
 */
#include "LoupeLayerGroup.h"

LoupeLayerGroup::LoupeLayerGroup()
{
    setZValue(3);
    setHandlesChildEvents(false);
    setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
}

bool LoupeLayerGroup::setRect(const QRectF &rect)
{
    // Adding one lets qFuzzyCompare match 0 with a tiny nonzero value, which it otherwise never
    // does.
    if (qFuzzyCompare(rect.x() + 1, m_rect.x() + 1) && qFuzzyCompare(rect.y() + 1, m_rect.y() + 1)
        && qFuzzyCompare(rect.width() + 1, m_rect.width() + 1) && qFuzzyCompare(rect.height() + 1, m_rect.height() + 1))
        return false;
    prepareGeometryChange();
    m_rect = rect;
    return true;
}
