/*
 * Draws a pixmap or an icon inside a widget and, through an event filter on the parent, a soft
 * shadow under it. The setters wrap the picture in a holder, so layout and painting need not know
 * which kind it is; a null picture leaves no holder, and that is what makes the viewer empty. One
 * rectangle calculation serves both the viewer's paint event and the shadow, which keeps the two
 * aligned. The filter has to follow the viewer to a new parent and is lifted briefly while the
 * parent paints itself.
 */
#include "IconViewer.h"

#include "DrawingUtils.h"
#include "Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

#include <memory>

namespace ORVANE_NAMESPACE {

namespace {

// Common face of the two picture kinds. Each holder returns a null object for the kind it does not
// hold, so icon() and pixmap() need no type check.
class IImageHolder
{
public:
    virtual ~IImageHolder() = default;
    virtual void paint(QPainter *painter, const QRectF &target, bool enabled) = 0;
    virtual QSize size() = 0;
    virtual QIcon iconProperty() = 0;
    virtual QPixmap pixmapProperty() = 0;
};

class CPixmapImageHolder : public IImageHolder
{
public:
    explicit CPixmapImageHolder(const QPixmap &pixmap) : m_pixmap(pixmap) {}

    void paint(QPainter *painter, const QRectF &target, bool enabled) override
    {
        if (!painter || m_pixmap.isNull() || target.isEmpty())
            return;
        // Made once per holder, with the style and application palette of the first disabled
        // paint. setPixmap builds a new holder, so this copy cannot belong to an earlier picture.
        if (!enabled && m_disabledPixmap.isNull()) {
            QStyleOption option;
            option.palette = QApplication::palette();
            m_disabledPixmap = QApplication::style()->generatedIconPixmap(QIcon::Disabled, m_pixmap, &option);
        }
        const QPixmap &shown = enabled ? m_pixmap : m_disabledPixmap;
        ASSERT_X_RETURN(!shown.isNull(), QStringLiteral("no disabled picture"));
        const QPainter::RenderHints saved = painter->renderHints();
        painter->setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing, true);
        painter->drawPixmap(target, shown, QRectF(shown.rect()));
        painter->setRenderHints(saved, true);
    }
    QSize size() override { return m_pixmap.size(); }
    QIcon iconProperty() override { return QIcon(); }
    QPixmap pixmapProperty() override { return m_pixmap; }

private:
    QPixmap m_pixmap;
    QPixmap m_disabledPixmap;   // made when first painted disabled
};

class CIconImageHolder : public IImageHolder
{
public:
    explicit CIconImageHolder(const QIcon &icon) : m_icon(icon) {}

    void paint(QPainter *painter, const QRectF &target, bool enabled) override
    {
        if (!painter || m_icon.isNull() || target.isEmpty())
            return;
        // QIcon produces the disabled look itself, so no cached copy is needed here. It paints
        // into whole pixels, hence the rounded rectangle.
        m_icon.paint(painter, target.toRect(), Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled,
                     QIcon::Off);
    }
    QSize size() override
    {
        // An icon that lists no sizes reports (-1, -1), the same as no picture. outputImageRect
        // then gives nothing to paint unless a mandatory size is set or the aspect ratio is
        // ignored.
        if (m_icon.availableSizes(QIcon::Normal, QIcon::Off).isEmpty())
            return QSize(-1, -1);
        return sizeOfIcon(m_icon, QIcon::Normal, QIcon::Off);
    }
    QIcon iconProperty() override { return m_icon; }
    QPixmap pixmapProperty() override { return QPixmap(); }

private:
    QIcon m_icon;
};

} // namespace

class CIconViewer::pimpl
{
public:
    // The size to lay out by: a mandatory size wins over the picture's own, and a negative side
    // means that no size is known. Zero counts as a set size.
    QSizeF contentSizeF() const
    {
        if (mandatoryImageSize.width() >= 0 && mandatoryImageSize.height() >= 0)
            return mandatoryImageSize;
        return holder ? QSizeF(holder->size()) : QSizeF(-1, -1);
    }

    // Fits the content into area and aligns it there. With KeepAspectRatio and centring, a 400 x
    // 400 picture in a 200 x 100 area at (0, 0) shrinks to 100 x 100 and lands at (50, 0); a 50 x
    // 50 one keeps its size without expandContent and lands at (75, 25).
    QRectF outputImageRect(const QRectF &area) const
    {
        if (!(area.width() > 0 && area.height() > 0))
            return QRectF();
        // Stretching needs no picture size, so this comes before the size check. The whole area is
        // returned even for an empty viewer, and callers must test the holder themselves.
        if (aspectRatio == Qt::IgnoreAspectRatio)
            return area;
        QSizeF size = contentSizeF();
        if (size.width() < 0 || size.height() < 0)
            return QRectF();
        if (expandContent || size.width() > area.width() || size.height() > area.height())
            size = size.scaled(area.size(), aspectRatio);
        QRectF result(QPointF(area.left(), area.top()), size);
        // The rectangle starts at the top left, so top and left alignment need no branch. With
        // KeepAspectRatioByExpanding the offset can be negative: 400 x 400 in a 200 x 100 area
        // becomes 200 x 200, and centring moves its top 50 above the area.
        if (align & Qt::AlignVCenter)
            result.moveTop(area.top() + (area.height() - size.height()) * 0.5);
        else if (align & Qt::AlignBottom)
            result.moveTop(area.top() + area.height() - size.height());
        if (align & Qt::AlignHCenter)
            result.moveLeft(area.left() + (area.width() - size.width()) * 0.5);
        else if (align & Qt::AlignRight)
            result.moveLeft(area.left() + area.width() - size.width());
        return result;
    }

    void paint(QPainter *painter, const QRectF &area, const QWidget *viewer) const
    {
        if (!holder)
            return;
        const QRectF target = outputImageRect(area);
        if (!(target.width() > 0 && target.height() > 0))
            return;
        holder->paint(painter, target, viewer->isEnabled());
        // The caption belongs to a picture: an empty viewer has already returned above, so text
        // alone is not drawn.
        if (!text.isEmpty()) {
            const QPen saved = painter->pen();
            painter->setPen(viewer->palette().color(QPalette::Text));
            painter->drawText(target, Qt::AlignCenter, text);
            painter->setPen(saved);
        }
    }

    bool showShadow = true;
    Qt::AspectRatioMode aspectRatio = Qt::KeepAspectRatio;
    // Null exactly when the viewer is empty, because the setters create no holder for a null
    // picture.
    std::unique_ptr<IImageHolder> holder;
    QSize mandatoryImageSize = QSize(-1, -1);
    QString text;
    bool expandContent = false;
    Qt::Alignment align = Qt::AlignCenter;
};

CIconViewer::CIconViewer(QWidget *parent)
    : QWidget(parent)
    , d(new pimpl)
{
    // showShadow starts as true, so the filter goes on the parent at once. A viewer made without a
    // parent gets its filter in event() when it receives one.
    if (parent)
        parent->installEventFilter(this);
}

CIconViewer::~CIconViewer()
{
    delete d;
}

void CIconViewer::setAlign(Qt::Alignment align)
{
    if (d->align == align)
        return;
    d->align = align;
    update();
}

bool CIconViewer::showShadow() const { return d->showShadow; }
Qt::AspectRatioMode CIconViewer::aspectRatio() const { return d->aspectRatio; }
QString CIconViewer::text() const { return d->text; }
bool CIconViewer::contentIsExpanded() const { return d->expandContent; }
QSize CIconViewer::mandatoryImageSize() const { return d->mandatoryImageSize; }
QIcon CIconViewer::icon() const { return d->holder ? d->holder->iconProperty() : QIcon(); }
QPixmap CIconViewer::pixmap() const { return d->holder ? d->holder->pixmapProperty() : QPixmap(); }
bool CIconViewer::isEmpty() const { return !d->holder; }
QSize CIconViewer::contentSize() const { return d->holder ? d->holder->size() : QSize(-1, -1); }

QRect CIconViewer::outputRect() const
{
    return d->outputImageRect(QRectF(viewportRect())).toRect();
}

QRect CIconViewer::viewportRect() const
{
    return contentsRect();
}

// Takes the mandatory size, then the picture's own, then 100 x 100 when neither is known. The
// margins are added because the picture is fitted inside them: a 32 x 32 picture with margins of 4
// on each side asks for 40 x 40.
QSize CIconViewer::minimumSizeHint() const
{
    QSize size(100, 100);
    if (d->mandatoryImageSize.width() >= 0 && d->mandatoryImageSize.height() >= 0)
        size = d->mandatoryImageSize;
    else if (d->holder)
        size = d->holder->size();
    if (size.width() < 0 || size.height() < 0)
        size = QSize(100, 100);
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize CIconViewer::sizeHint() const
{
    return minimumSizeHint();
}

void CIconViewer::clear()
{
    if (!d->holder)
        return;
    d->holder.reset();
    updateGeometry();
}

void CIconViewer::setShowShadow(bool show)
{
    d->showShadow = show;
    // Installing the filter again is harmless, since Qt keeps one entry per filter object. The
    // parent is repainted rather than the viewer because the shadow lies on the parent's surface.
    if (QWidget *parent = parentWidget()) {
        if (show)
            parent->installEventFilter(this);
        else
            parent->removeEventFilter(this);
        parent->update();
    }
}

void CIconViewer::setAspectRatio(Qt::AspectRatioMode mode)
{
    if (d->aspectRatio == mode)
        return;
    d->aspectRatio = mode;
    update();
}

void CIconViewer::setIcon(const QIcon &icon)
{
    d->holder.reset(icon.isNull() ? nullptr : new CIconImageHolder(icon));
    updateGeometry();
    update();
}

void CIconViewer::setIcon(const QString &fileName)
{
    setIcon(QIcon(fileName));
}

void CIconViewer::setPixmap(const QPixmap &pixmap)
{
    d->holder.reset(pixmap.isNull() ? nullptr : new CPixmapImageHolder(pixmap));
    updateGeometry();
    update();
}

void CIconViewer::setPixmap(const QString &fileName)
{
    setPixmap(QPixmap(fileName));
}

void CIconViewer::setMandatoryImageSize(const QSize &size)
{
    // A size with a negative side is stored as (-1, -1), so all invalid sizes compare equal below
    // and the default argument removes the mandatory size.
    const QSize stored = size.isValid() ? size : QSize(-1, -1);
    if (d->mandatoryImageSize == stored)
        return;
    d->mandatoryImageSize = stored;
    updateGeometry();
    update();
}

void CIconViewer::setText(const QString &text)
{
    if (d->text == text)
        return;
    d->text = text;
    update();
}

void CIconViewer::setExpandContent(bool expand)
{
    if (d->expandContent == expand)
        return;
    d->expandContent = expand;
    update();
}

bool CIconViewer::event(QEvent *event)
{
    // The shadow filter follows the viewer from parent to parent.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    // The removal above needs the old parent and the installation below the new one, so the two
    // steps stand on either side of the change and use different events.
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::ParentChange && d->showShadow && parentWidget())
        parentWidget()->installEventFilter(this);
    return result;
}

bool CIconViewer::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *parent = parentWidget();
    if (watched != parent || event->type() != QEvent::Paint || !d->showShadow || isHidden())
        return QWidget::eventFilter(watched, event);
    // An empty viewer with a fixed size or a stretched picture still has an
    // output rectangle, but no picture to cast a shadow.
    const QRect picture = outputRect();
    if (picture.isEmpty() || !d->holder)
        return QWidget::eventFilter(watched, event);
    // Let the parent paint itself first, then lay the shadow over its
    // background; the viewer's own picture is painted after both.
    parent->removeEventFilter(this);
    // With the filter still installed, this call would come straight back here and recurse without
    // end.
    QCoreApplication::sendEvent(parent, event);
    parent->installEventFilter(this);
    // The shadow follows the picture's shape: its alpha, darkened, a little
    // below it and softened by a few offsets.
    QImage shape(picture.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is drawn elsewhere.
        QPainter shapePainter(&shape);
        // Painted as enabled whatever the viewer's state, because only the alpha matters: SourceIn
        // keeps the alpha already in the image and replaces the colour with black.
        d->holder->paint(&shapePainter, QRectF(QPointF(0, 0), QSizeF(picture.size())), true);
        shapePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shapePainter.fillRect(shape.rect(), Qt::black);
    }
    QPainter painter(parent);
    // Five faint copies add up: under an opaque picture, where all of them overlap, the darkness
    // is 1 - 0.88^5, about 0.47. It fades at the rim, where fewer copies reach.
    painter.setOpacity(0.12);
    // The picture rectangle is in the viewer's coordinates; pos() shifts it into the parent's,
    // where this painter works.
    const QPoint origin = picture.topLeft() + pos();
    for (const QPoint &offset : {QPoint(0, 1), QPoint(0, 2), QPoint(-1, 2), QPoint(1, 2), QPoint(0, 3)})
        painter.drawImage(origin + offset, shape);
    // The parent has already handled the event above, so true keeps it from being delivered a
    // second time.
    return true;
}

void CIconViewer::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    d->paint(&painter, QRectF(viewportRect()), this);
}

} // namespace ORVANE_NAMESPACE
