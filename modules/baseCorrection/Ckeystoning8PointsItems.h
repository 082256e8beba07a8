#pragma once
// The eight-point tool: two vertical and two horizontal reference lines, each
// a line between two points, named <prefix>8Points<suffix>. Tab walks the
// points clockwise from the top line's left point. The items belong to the
// correction's item group once the caller adds them; the set owns only its
// focus cycle. Starts hidden.
// GUI thread only.
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QVector>

class CEdge;
class CRectangleNode;
class FocusController;

class Ckeystoning8PointsItems : public QObject
{
public:
    Ckeystoning8PointsItems(QObject *parent, const QString &scenePrefix);
    ~Ckeystoning8PointsItems() override;

    // Shows or hides all twelve items, their serialised flags with them.
    void setVisible(bool visible);
    bool isVisible() const { return m_isVisible; }
    // Eight positions in the point order (see the .cpp), parent coordinates.
    QVector<QPointF> points() const;
    void setPoints(const QVector<QPointF> &points);
    // Wires the point's moves to the correction's slots and its drags to the focus cycle.
    void connectNode(CRectangleNode *node, QObject *receiver);

    virtual QByteArray serialize() const;
    virtual void deserialize(const QByteArray &state);

    // The eight points in point order.
    QVector<CRectangleNode *> orderedPoints() const;

    CRectangleNode *m_leftTop = nullptr;
    CRectangleNode *m_leftBottom = nullptr;
    CRectangleNode *m_rightTop = nullptr;
    CRectangleNode *m_rightBottom = nullptr;
    CRectangleNode *m_topLeft = nullptr;
    CRectangleNode *m_topRight = nullptr;
    CRectangleNode *m_bottomLeft = nullptr;
    CRectangleNode *m_bottomRight = nullptr;
    CEdge *m_left = nullptr;   // m_leftTop to m_leftBottom
    CEdge *m_right = nullptr;  // m_rightBottom to m_rightTop
    CEdge *m_top = nullptr;    // m_topLeft to m_topRight
    CEdge *m_bottom = nullptr; // m_bottomLeft to m_bottomRight
    bool m_isVisible = false;
    FocusController *m_focusController = nullptr;
};
