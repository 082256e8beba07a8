#pragma once
// The controller of the crop rectangle on the After scene: keeps the main
// rectangle, its eight handles and the grid in step, turns handle drags and
// rectangle moves into a new rectangle within the crop bounds, and converts
// between scene coordinates and the normalised rectangle the module keeps.
// GUI thread only; the After scene's rectangle is (0, 0, W, H) in output pixels.
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QVector>
#include <QtCore/QLineF>

class CCropCorrection;
class CCropPoint;
class CCropRect;
class CLine;
class IProcessEngine;
class QGraphicsItemGroup;
class QGraphicsScene;

// Crop bounds geometry. Rectangles have y pointing down; BL = (x, y + h).
// The tolerance is 0.1 in the units compared.

// Inside the rectangle or within 0.1 of its border.
bool pointInRectWithTolerance(const QRectF &rect, const QPointF &point);
// The pull-back point onto the segments along a perpendicular that crosses
// no other segment; (0, 0) when there is none.
QPointF closestPointOnLines(const QVector<QLineF> &lines, const QPointF &point);
// The pull-back point onto the rectangle's border, or its nearest corner for a
// point beyond a corner; (0, 0) for a rectangle without area.
QPointF closestPointOnRect(const QRectF &rect, const QPointF &point);
// As closestPointOnRect, with its own edge order and no size check.
QPointF closestPointOnRectOrCorner(const QRectF &rect, const QPointF &point);

class CCropGraphicsRect : public QObject
{
    Q_OBJECT
public:
    // Creates the main rectangle, the handles and the grid lines in `group`.
    // module: the owner and Qt parent; may be null in tests (then no host,
    // manual crop off and no constraint to the image).
    CCropGraphicsRect(CCropCorrection *module, QGraphicsItemGroup *group);
    ~CCropGraphicsRect() override;

    // Normalised (fractions of the scene size). False, and nothing changes,
    // when equal to the current one.
    bool setCropRect(const QRectF &normalised);
    void applyCropRect();
    // The main rectangle's scene geometry, normalised; the stored cropRect
    // while the scene has no size.
    QRectF normalizedCropRect() const;
    // A rectangle of the scene as a fraction of the scene rectangle; null without a scene.
    QRectF normalizedRect(const QRectF &sceneRect) const;
    void updateItemsFromMainRect();
    // -1 is the free ratio (handed to the handles as 0), 0 the image's own.
    void setAspectRatio(double ratio);
    void applyAspectRatio(double ratio);
    double aspectRatio() const { return m_aspectRatio; }
    QList<CCropPoint *> cropPoints() const;
    void updateHoverAppearance();

    // A rectangle of the ratio with the current longer side, centred where the
    // crop is, fitted into the scene and, when constrained, into the image's
    // outline. Scene coordinates.
    QRectF rectForAspectRatio(double ratio) const;
    // Whether every corner of the crop, carried into the opened image, lies
    // on it. A corner the engine cannot convert counts as outside.
    bool isCropRectInsideImage() const;

    CCropRect *mainRect() const { return m_mainRect; }
    QList<CLine *> gridLines() const { return m_lines; }
    int minCropRectSize() const { return m_minCropRectSize; }
    void setMinCropRectSize(int size) { m_minCropRectSize = size; }
    QRectF cropRect() const { return m_cropRect; }
    QGraphicsScene *scene() const;

    // Direct access for the module's state restore, which sets the fields
    // without running the setters.
    void setCropRectDirect(const QRectF &rect) { m_cropRect = rect; }
    void setAspectRatioDirect(double ratio) { m_aspectRatio = ratio; }
    bool isPointsMovedByMainRect() const { return m_isPointsMovedByMainRect; }
    void setPointsMovedByMainRect(bool on) { m_isPointsMovedByMainRect = on; }
    bool inOnSceneRectChanged() const { return m_inOnSceneRectChanged; }
    void setInOnSceneRectChanged(bool on) { m_inOnSceneRectChanged = on; }

signals:
    void cropRectMoved();
    void cropRectChanged(QRectF rect);

public slots:
    void onSceneRectChanged(QRectF rect);
    void onPointPosWillChanged(CCropPoint *point, QPointF pos, QPointF oldPos);
    void onMainRectPosChanged(QPointF rectPos);
    void onItemEntered(QObject *item);
    void onItemLeaved(QObject *item);

private:
    bool constrained() const;
    bool tryOrientationFlip(CCropPoint *point, const QPointF &pointer);
    bool cornersWithinBounds(const QVector<QPointF> &corners, IProcessEngine *engine) const;
    void setMainGeometry(const QRectF &sceneRect);

    bool m_isPointsMovedByMainRect = false;
    CCropCorrection *m_module;
    QRectF m_cropRect;
    double m_aspectRatio = 0;
    CCropRect *m_mainRect = nullptr;
    QList<CCropPoint *> m_points;
    QList<CLine *> m_lines;
    bool m_inOnSceneRectChanged = false;
    QMap<QObject *, bool> m_hovered;
    int m_minCropRectSize = 32;
};
