#pragma once
// A pixmap item that draws its pixmap stretched over a logical size in item
// (scene) units, whatever the pixmap's own pixel size: the preview of a whole
// image and the sharp tile of a region both use it. Under desktop OpenGL a
// pixmap beyond the texture limit is cut into tiles.
#include <QtWidgets/QGraphicsPixmapItem>

#include <vector>

class CGraphicsPixmapItem : public QGraphicsPixmapItem
{
public:
    // Largest side of one tile in pixels under OpenGL.
    static constexpr int kMaxTileSide = 4000;

    struct Tile
    {
        QRect target; // item units
        QPixmap pixmap;
    };

    explicit CGraphicsPixmapItem(QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Call after every setPixmap; (-1, -1) means no size.
    void setLogicalSize(const QSize &size);
    QSize logicalSize() const { return QSize(m_width, m_height); }
    const std::vector<Tile> &tiles() const { return m_tiles; }

    // The tiles of a pixmap of `pixels` shown over `logical`, band by band.
    static std::vector<QRect> tileSourceRects(const QSize &pixels);
    static std::vector<QRect> tileTargetRects(const QSize &pixels, const QSize &logical);

private:
    int m_width = -1;
    int m_height = -1;
    std::vector<Tile> m_tiles;
};
