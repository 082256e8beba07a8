#pragma once
// The circular magnifier that follows a dragged node on the result scene. It
// shows the engine's full-quality render of the square around the node,
// magnified to the view's scale times a multiplier ("loupeScaleMul"), and the
// enlarged preview while that render is pending. The scene creates, owns and
// deletes it (CBaseGraphicsScene); it keeps its screen size at any zoom.
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QGraphicsObject>

class CGraphicsPixmapItem;
class ILoupeNode;
class QGraphicsItemGroup;

class CLoupeGraphicsItem : public QGraphicsObject
{
    Q_OBJECT
public:
    // parent: the scene's loupe layer; preview: the scene's low-resolution item (not owned).
    CLoupeGraphicsItem(QGraphicsItem *parent, CGraphicsPixmapItem *preview);
    ~CLoupeGraphicsItem() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    const ILoupeNode *trackedNode() const { return m_trackedNode; }
    // Disconnects the previous node and follows this one (null: none).
    void track(const ILoupeNode *node);

    double zoomFactor() const { return m_zoomFactor; }
    double scaleMultiplier() const { return m_scaleMultiplier; }
    const QPixmap &loupePixmap() const { return m_pixmap; }
    QPointF subPixelOffset() const { return m_offset; }
    QGraphicsItemGroup *toolTipGroup() const { return m_toolTipGroup; }

    // The square, in scene units, that the render for the current position must cover.
    QRectF requestRect() const;
    // Accepts a render when it was made for the current position; any other clears the loupe pixmap.
    void acceptRender(const QPixmap &image, const QRectF &rect);

signals:
    void scenePositionHasChanged(QPointF ptScenePos);

public slots:
    void setZoomFactor(double f);
    bool clearPixmap();
    void setToolTipVisible(bool bSet);

private slots:
    void updatePositionFromTrackedNode();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void buildToolTip();
    void paintGuideStubs(QPainter *painter);

    QIcon m_marker;
    QSize m_markerSize;
    QGraphicsItemGroup *m_toolTipGroup = nullptr;
    const ILoupeNode *m_trackedNode = nullptr;
    CGraphicsPixmapItem *m_preview = nullptr;
    double m_scaleMultiplier = 4.0;
    QPixmap m_pixmap;
    QPointF m_offset;
    double m_zoomFactor = 1.0;
    int m_diameter = 0;
    int m_guideSpan = 0;
};
