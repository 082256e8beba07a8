#pragma once
// The four corner points and four lines of a keystoning-style tool on the
// After scene, with the correction's eight-point set: read and place the
// corners, keep everything on the picture, show the horizon subset, re-tint
// the lines, and save and restore all of it as one byte array. Holds no item:
// the correction's item group owns them. Empty until the keystoning base
// fills it.
// GUI thread only.
#include <QtCore/QByteArray>
#include <QtCore/QPointF>
#include <QtCore/QVector>

class CEdge;
class CRectangleNode;
class Ckeystoning8PointsItems;
class ISerializableInterface;
class QColor;

class CCorrectionItems
{
public:
    virtual ~CCorrectionItems() = default;

    // LeftTop, LeftBottom, RightBottom, RightTop; empty unless all four exist.
    QVector<QPointF> points() const;
    // Exactly four points in the order of points(), in the group's coordinates.
    void setPoints(const QVector<QPointF> &points);
    // Every item, the eight points' included, keeps to the picture while dragged.
    void markAllItems();
    // Only the top line and its two ends stay shown.
    void showHorizonItems();
    void setLineColor(const QColor &colour);

    // A map of "<suffix>Item" entries and "8pointsItems".
    virtual QByteArray serialize();
    virtual void deserialize(const QByteArray &state);

    CRectangleNode *m_leftTop = nullptr;
    CRectangleNode *m_rightTop = nullptr;
    CRectangleNode *m_leftBottom = nullptr;
    CRectangleNode *m_rightBottom = nullptr;
    CEdge *m_left = nullptr;   // m_leftTop to m_leftBottom
    CEdge *m_right = nullptr;  // m_rightTop to m_rightBottom
    CEdge *m_top = nullptr;    // m_leftTop to m_rightTop
    CEdge *m_bottom = nullptr; // m_leftBottom to m_rightBottom
    Ckeystoning8PointsItems *m_eightPointsItems = nullptr;

private:
    struct NamedItem
    {
        const char *suffix;
        ISerializableInterface *item;
    };
    QVector<NamedItem> itemTable() const;
};
