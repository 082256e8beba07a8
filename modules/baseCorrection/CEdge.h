#pragma once
// A tool line through two points (CRectangleNode) of one item group: the line
// through them is extended to the scene rectangle's border, drawn solid
// between the points and dashed beyond, with a gap around a point under the
// loupe. Dragging the line moves both points by the same amount; on the
// correction scene (m_restrictToImage) both stay on the picture.
// The line stays at (0, 0) of its group, so its coordinates are the group's.
//
// GUI thread only.
#include "CBaseCorrectionLineResourceHolder.h"
#include "ILoupeNode.h"
#include "ISceneItemInterface.h"
#include "ISerializableInterface.h"

#include <QtWidgets/QGraphicsObject>

class CRectangleNode;
class QGraphicsSceneMouseEvent;

class CEdge : public QGraphicsObject, public ISerializableInterface, public ISceneItemInterface, public ILoupeEdge
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface)
public:
    // Registers with both points and starts hidden, without ends.
    CEdge(CRectangleNode *firstNode, CRectangleNode *secondNode, const QString &name);
    // Leaves the points' edge slots empty.
    ~CEdge() override;

    // Recomputes the ends against `rect`, which becomes the line's scene rectangle.
    void adjust(const QRectF &rect);
    // The serialised visibility; shows or hides the item with it.
    void setEdgeVisible(bool visible);
    bool isHovered() const { return m_isHovered; }
    bool isPressed() const { return m_isPressed; }

    // ISerializableInterface: "position" relative to the scene rectangle and
    // "isVisible". Bytes without an entry keep that part of the state.
    QByteArray serialize() override;
    void deserialize(const QByteArray &state, bool flag = false, const QString &text = QString()) override;
    QString key() const override;

    // ISceneItemInterface: a press on a line reports no position.
    bool isPositionReportedOnPress() const override { return false; }

    // ILoupeEdge
    QGraphicsItem *edgeItem() const override;
    bool isEdgeVisible() const override { return m_isVisible; }
    int drawingState() const override { return m_endCount; }
    QPointF firstPoint() const override { return m_firstEnd; }
    QPointF secondPoint() const override { return m_secondEnd; }
    const ILoupeNode *firstNode() const override;
    const ILoupeNode *secondNode() const override;
    QPixmap linePixmap() const override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Read by the loupe and the item sets, written by the item sets.
    QString m_name;
    bool m_isVisible = true;
    bool m_restrictToImage = false;
    QPointF m_firstEnd;
    QPointF m_secondEnd;
    int m_endCount = 0;
    // Nulled by a point that dies first.
    CRectangleNode *m_firstNode = nullptr;
    CRectangleNode *m_secondNode = nullptr;
    CBaseCorrectionLineResourceHolder m_lineResources;

signals:
    void onMouseReleaseEventSignal(const CRectangleNode *pNode, const CEdge *pEdge, QGraphicsSceneMouseEvent *pEvent);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void setHoveredState(bool hovered);
    void dragTo(const QPointF &pointerPos);

    // The rectangle of the last adjust: the border the ends lie on, and the paint clip.
    QRectF m_rect;
    bool m_isPressed = false;
    bool m_isHovered = false;
    QPointF m_pressPos;
    QPointF m_firstNodeStartPos;
    QPointF m_secondNodeStartPos;
};
