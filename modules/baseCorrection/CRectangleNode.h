#pragma once
// The draggable point of the on-image tools (keystoning corners, the eight
// points, the horizon ends). A mouse drag hides the pointer and a 10 ms tick
// moves the point after it, warping the hidden pointer back onto the point;
// Shift makes the move fine. Arrow keys step it. While it moves it holds the
// scene's loupe and draws no icon; it gives the loupe back at once when a
// drag ends and "loupeReleaseTimeout" ms after the last key move.
// It keeps inside the scene rectangle and, with m_restrictToImage, on the
// picture. Up to two lines (CEdge) follow it.
//
// GUI thread only.
#include "ILoupeNode.h"
#include "ISceneItemInterface.h"
#include "ISerializableInterface.h"

#include <QtCore/QPoint>
#include <QtCore/QRectF>
#include <QtGui/QIcon>
#include <QtWidgets/QGraphicsObject>

#include <optional>

class CEdge;
class INodeDragPlatform;
class QGraphicsSceneMouseEvent;

class CRectangleNode : public QGraphicsObject,
                       public ISerializableInterface,
                       public ISceneItemInterface,
                       public ILoupeNode
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface)
public:
    // Event type a clicked node sends itself so the focus cycle follows it.
    static constexpr int kNodeClickedEventType = 1001;
    // The delayed-call slot of the drag tick.
    static constexpr int kDragTickMs = 10;

    explicit CRectangleNode(const QString &name);
    ~CRectangleNode() override;

    // The platform every node's drag uses; not owned; null restores the system's.
    static void setDragPlatform(INodeDragPlatform *platform);
    static INodeDragPlatform *dragPlatform();

    // Begin and end a mouse drag (the node's own press and release, or a
    // correction that draws a new line by dragging on the image).
    void startMove(QGraphicsSceneMouseEvent *event);
    void finishMove(QGraphicsSceneMouseEvent *event);
    // Moves to `point` (parent coordinates); false, without moving, when the
    // node keeps to the picture and the point is off it.
    bool moveToPosition(const QPointF &point);

    bool needsLoupe() const { return m_isMoving || !m_keyStep.isNull() || m_loupeAcquired; }
    bool isMoving() const { return m_isMoving; }
    bool isLoupeAcquired() const { return m_loupeAcquired; }
    void setHovered(bool hovered);
    bool isHovered() const { return m_isHovered; }
    // The serialised visibility; shows or hides the item with it.
    void setNodeVisible(bool visible);
    bool isNodeVisible() const { return m_isVisible; }
    QString name() const { return m_name; }
    QRectF cachedSceneRect() const { return m_sceneRect; }
    double loupeZoomFactor() const { return m_loupeZoomFactor; }
    void updateIcon();

    // ISerializableInterface: "position" relative to the scene rectangle and "isVisible".
    QByteArray serialize() override;
    void deserialize(const QByteArray &state, bool flag = false, const QString &text = QString()) override;
    QString key() const override;

    // ILoupeNode
    QGraphicsObject *nodeObject() const override;
    bool isBeingMoved() const override { return needsLoupe(); }
    const ILoupeEdge *firstEdge() const override;
    const ILoupeEdge *secondEdge() const override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Written by the lines (each registers itself in the first free slot)
    // and by the item sets.
    CEdge *m_firstEdge = nullptr;
    CEdge *m_secondEdge = nullptr;
    bool m_restrictToImage = false;

signals:
    void onMouseReleaseEventSignal(const CRectangleNode *pNode, const CEdge *pEdge, QGraphicsSceneMouseEvent *pEvent);
    void onKeyReleaseEventSignal(const CRectangleNode *pNode);
    void posChangedAfterKeyPress(const CRectangleNode *pNode, const CEdge *pEdge);
    void posChangedAfterAdjusting(const CRectangleNode &node);
    void posChangedAfterScript(const CRectangleNode *pNode);
    void positionChanged(QPointF pos);
    void acquireLoupe(const CRectangleNode *pThis, bool needShowToolTip);
    void releaseLoupe(const CRectangleNode *pThis);
    void focusStateHasChanged();
    void setToolTipVisible(bool visible);
    void movingStarted();
    void movingEnded();

public slots:
    // Invoked by name by the focus cycle.
    void setFocus();

private slots:
    void releaseLoupeHelper();
    void onSceneRectChanged(QRectF rect);
    void setCorrectMousePosition();
    void onLoupeZoomFactorChanged(qreal factor);
    void updatePositionByTimer();
    void onAppStateChanged(Qt::ApplicationState state);

protected:
    bool sceneEvent(QEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void connectToScene(bool connect);
    void restartLoupeReleaseTimer();
    void takeLoupe(bool needShowToolTip);
    void giveLoupeBack();
    // The end of a drag whose release never arrived: pointer, menu bar and loupe back.
    void abandonMove();
    void hideCursorOnce();
    void showCursorIfHidden();
    // Through the scene's view under the mouse or with the focus; none without one.
    std::optional<QPointF> mapGlobalToScene(const QPoint &global) const;
    std::optional<QPoint> mapSceneToGlobal(const QPointF &scenePoint) const;
    void warpCursorTo(const QPointF &scenePoint);
    QPointF sceneToParent(const QPointF &scenePoint) const;
    QPointF parentToScene(const QPointF &parentPoint) const;
    void adjustEdges(const QRectF &rect);

    const QIcon *m_currentIcon = nullptr;
    QIcon m_normalIcon;
    QIcon m_hoverIcon;
    QIcon m_focusedIcon;
    QPointF m_pressScenePos;
    bool m_isMoving = false;
    bool m_loupeAcquired = false;
    bool m_isHovered = false;
    QRectF m_sceneRect;
    QPointF m_keyStep;
    QPointF m_pressOffset;
    bool m_isVisible = true;
    QString m_name;
    double m_loupeZoomFactor = 1.0;
    QPoint m_lastCursorPos;
    // This node's hide of the counted pointer is outstanding.
    bool m_cursorHidden = false;
};

Q_DECLARE_METATYPE(const CRectangleNode *)
