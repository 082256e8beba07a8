#pragma once
// The layer over the image that holds the loupe and cuts it off at the edges
// of the image: its bounding rectangle follows the scene rectangle.
#include <QtWidgets/QGraphicsItemGroup>

class LoupeLayerGroup : public QGraphicsItemGroup
{
public:
    LoupeLayerGroup();
    QRectF boundingRect() const override { return m_rect; }
    // Returns whether it changed.
    bool setRect(const QRectF &rect);

private:
    QRectF m_rect{0, 0, 0, 0};
};
