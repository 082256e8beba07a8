#pragma once
// Doubles for the point and line tool tests: an engine whose After scene and
// picture are related by an exact homography (kinds 4 and 5 are it and its
// inverse), and a drag platform whose pointer, Shift key and tick the test
// drives.
#include "CEdge.h"
#include "INodeDragPlatform.h"
#include "ToolGeometry.h"
#include "ViewTestSupport.h"

#include <QtGui/QTransform>

Q_DECLARE_METATYPE(const CEdge *)
Q_DECLARE_METATYPE(QGraphicsSceneMouseEvent *)

namespace ToolTest {

// For signal spies on the tools' signals.
inline void registerToolTypes()
{
    qRegisterMetaType<const CEdge *>();
    qRegisterMetaType<QGraphicsSceneMouseEvent *>();
}

// Read and written here, not through the code under test, to pin the format.
inline QMap<QString, QVariant> readMap(const QByteArray &bytes)
{
    QMap<QString, QVariant> map;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_7);
    stream >> map;
    return map;
}

inline QByteArray writeMap(const QMap<QString, QVariant> &map)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_7);
    stream << map;
    return bytes;
}

} // namespace ToolTest

class HomographyEngine : public FakeEngine
{
public:
    // The picture (0, 0, 200, 100) appears on the After scene as this quad.
    HomographyEngine()
    {
        const QPolygonF onScene({{50, 40}, {250, 30}, {270, 170}, {40, 160}});
        const QPolygonF onImage({{0, 0}, {200, 0}, {200, 100}, {0, 100}});
        QTransform::quadToQuad(onScene, onImage, toImage);
        toScene = toImage.inverted();
    }

    QPointF convertPoint(const QPointF &p, int type) override
    {
        if (type == AfterToInitial)
            return toImage.map(p);
        if (type == InitialToAfter)
            return toScene.map(p);
        return FakeEngine::convertPoint(p, type);
    }
    QVector<QPointF> convertPoints(const QVector<QPointF> &points, int type) override
    {
        QVector<QPointF> out;
        for (const QPointF &p : points)
            out.append(convertPoint(p, type));
        return out;
    }
    QSize imageSize() const override { return size; }
    const QSize &originalImageSize() const override { return size; }
    QPointF constrainResultPoint(const QPointF &p) override
    {
        const QPointF onImage = toImage.map(p);
        if (ToolGeometry::pointInsideOrOnBorder(imageRect(), onImage))
            return p;
        return toScene.map(*ToolGeometry::nearestPointOnRectBorder(imageRect(), onImage));
    }

    QRectF imageRect() const { return QRectF(QPointF(0, 0), QSizeF(size)); }
    // Distance of a scene point's picture position from the picture's border.
    double distanceToBorder(const QPointF &scenePoint) const
    {
        const QPointF i = toImage.map(scenePoint);
        const QRectF r = imageRect();
        const double dx = std::min(std::abs(i.x() - r.left()), std::abs(i.x() - r.right()));
        const double dy = std::min(std::abs(i.y() - r.top()), std::abs(i.y() - r.bottom()));
        return std::min(dx, dy);
    }

    QTransform toImage;
    QTransform toScene;
    QSize size{200, 100};
};

class FakeDragPlatform : public INodeDragPlatform
{
public:
    QPoint cursorPos() const override { return cursor; }
    void setCursorPos(const QPoint &globalPos) override
    {
        cursor = globalPos;
        warps.append(globalPos);
    }
    bool isShiftHeld() const override { return shift; }
    void startDragTimer(QObject *node, int intervalMs) override
    {
        timerNode = node;
        interval = intervalMs;
    }
    void stopDragTimer(QObject *node) override
    {
        if (timerNode == node)
            timerNode = nullptr;
    }
    bool isDragTimerActive(QObject *node) const override { return node && timerNode == node; }

    // One tick of the drag, as the repeating timer would fire it.
    void tick()
    {
        if (timerNode)
            QMetaObject::invokeMethod(timerNode, "updatePositionByTimer", Qt::DirectConnection);
    }

    QPoint cursor;
    QList<QPoint> warps;
    bool shift = false;
    QObject *timerNode = nullptr;
    int interval = 0;
};
