/*
 * Draws a pixmap over a logical size that is independent of its pixel count, either in one piece
 * or as tiles. setLogicalSize stores the size and, under desktop OpenGL, cuts a pixmap with a side
 * above kMaxTileSide into pieces; paint prefers those pieces whenever there are some. Because the
 * tiles are copies of the current pixmap, setLogicalSize has to follow each setPixmap.
 */
#include "CGraphicsPixmapItem.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QStyleOptionGraphicsItem>

#include <limits>

namespace {

// Splits `pixels` into spans of at most kMaxTileSide and gives each span its
// share of `logical`, the last one taking what is left.
struct Span
{
    int pixelStart, pixelLength, logicalStart, logicalLength;
};

// For 10000 pixels over 5000 units the pixel lengths are 4000, 4000 and 2000. Each step is worth
// 5000 * 4000 / 10000 = 2000 units, so the third span would end at 6000 and is cut to 1000. Zero
// pixels give no spans and no division.
std::vector<Span> spans(int pixels, int logical)
{
    std::vector<Span> out;
    const int step = CGraphicsPixmapItem::kMaxTileSide;
    int logicalStart = 0;
    for (int start = 0; start < pixels; start += step) {
        const int length = qMin(step, pixels - start);
        int logicalLength = qRound(double(logical) * step / pixels);
        if (logicalStart + logicalLength > logical)
            logicalLength = qRound(double(logical) - logicalStart);
        out.push_back({start, length, logicalStart, logicalLength});
        logicalStart += logicalLength;
    }
    return out;
}

} // namespace

CGraphicsPixmapItem::CGraphicsPixmapItem(QGraphicsItem *parent) : QGraphicsPixmapItem(parent)
{
    // Without this flag Qt passes the whole bounding rectangle as exposedRect, and the clip in
    // paint would save nothing.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
    setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    setTransformationMode(Qt::SmoothTransformation);
    // Below everything until the scene sets its own stacking.
    setZValue(double(std::numeric_limits<int>::min()));
}

QRectF CGraphicsPixmapItem::boundingRect() const
{
    // The logical size counts only while there is a pixmap; without one the item covers no area.
    if (pixmap().isNull())
        return QRectF();
    QRectF r = QGraphicsPixmapItem::boundingRect();
    r.setSize(QSizeF(m_width, m_height));
    return r;
}

QPainterPath CGraphicsPixmapItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void CGraphicsPixmapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (!painter)
        return;
    // A caller that passes no option, as the loupe does, keeps the clip it has set on the painter.
    if (option && option->exposedRect.width() > 0 && option->exposedRect.height() > 0)
        painter->setClipRect(option->exposedRect, Qt::ReplaceClip);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, transformationMode() == Qt::SmoothTransformation);
    if (!m_tiles.empty()) {
        for (const Tile &tile : m_tiles)
            painter->drawPixmap(QRectF(tile.target), tile.pixmap, QRectF(tile.pixmap.rect()));
    } else if (!pixmap().isNull()) {
        painter->drawPixmap(boundingRect(), pixmap(), QRectF(pixmap().rect()));
    }
}

// Both functions go row by row over the same pixel spans, so equal indexes mean the same tile.
// 9000 x 3000 pixels give one row of three tiles, 4000, 4000 and 1000 wide.
std::vector<QRect> CGraphicsPixmapItem::tileSourceRects(const QSize &pixels)
{
    std::vector<QRect> out;
    for (const Span &row : spans(pixels.height(), pixels.height()))
        for (const Span &col : spans(pixels.width(), pixels.width()))
            out.emplace_back(col.pixelStart, row.pixelStart, col.pixelLength, row.pixelLength);
    return out;
}

std::vector<QRect> CGraphicsPixmapItem::tileTargetRects(const QSize &pixels, const QSize &logical)
{
    std::vector<QRect> out;
    for (const Span &row : spans(pixels.height(), logical.height()))
        for (const Span &col : spans(pixels.width(), logical.width()))
            out.emplace_back(col.logicalStart, row.logicalStart, col.logicalLength, row.logicalLength);
    return out;
}

void CGraphicsPixmapItem::setLogicalSize(const QSize &size)
{
    if (size != logicalSize()) {
        // Must come before the members change, so that the scene can still drop the old bounds
        // from its index.
        prepareGeometryChange();
        m_width = size.width();
        m_height = size.height();
    }
    if (!QCoreApplication::testAttribute(Qt::AA_UseDesktopOpenGL))
        return;
    // Rebuilt at every call: a new pixmap of the same size must never be
    // drawn through the tiles of the previous one.
    m_tiles.clear();
    const QPixmap &p = pixmap();
    if (p.isNull() || (p.width() <= kMaxTileSide && p.height() <= kMaxTileSide))
        return;
    const std::vector<QRect> sources = tileSourceRects(p.size());
    const std::vector<QRect> targets = tileTargetRects(p.size(), logicalSize());
    for (size_t i = 0; i < sources.size(); ++i)
        m_tiles.push_back({targets[i], p.copy(sources[i])});
}
