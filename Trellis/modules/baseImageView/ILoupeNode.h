#pragma once
// The draggable point the loupe follows and the tool lines through it, as the
// loupe reads them. The keystoning and horizon nodes (CRectangleNode) and
// their edges implement these; the scene's loupe slots take the node through
// this interface, so a node's acquireLoupe(const CRectangleNode*, bool)
// connects to CBaseGraphicsScene::attachLoupe with a pointer-to-member connect.
class QGraphicsObject;
class QGraphicsItem;
class QPixmap;
class QPointF;
class ILoupeEdge;

class ILoupeNode
{
public:
    virtual ~ILoupeNode() = default;
    // The node's item; it emits positionChanged(QPointF) when it moves.
    virtual QGraphicsObject *nodeObject() const = 0;
    // Dragged or moved with the keyboard.
    virtual bool isBeingMoved() const = 0;
    // Either may be null.
    virtual const ILoupeEdge *firstEdge() const = 0;
    virtual const ILoupeEdge *secondEdge() const = 0;
};

class ILoupeEdge
{
public:
    // The state in which an edge is drawn as a tool line.
    static constexpr int kToolLineState = 2;

    virtual ~ILoupeEdge() = default;
    virtual QGraphicsItem *edgeItem() const = 0;
    virtual bool isEdgeVisible() const = 0;
    virtual int drawingState() const = 0;
    // End points in the edge item's coordinates.
    virtual QPointF firstPoint() const = 0;
    virtual QPointF secondPoint() const = 0;
    virtual const ILoupeNode *firstNode() const = 0;
    virtual const ILoupeNode *secondNode() const = 0;
    virtual QPixmap linePixmap() const = 0;
};
