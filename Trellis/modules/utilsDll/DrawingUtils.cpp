/*
 * Collects helpers for comparing images, adjusting widgets and painting guide lines, cursors and
 * icons. A guide line passes through three steps: drawToolLine() has clipSegment() cut it to the
 * visible area, chooses its direction, and hands it to drawClippedToolLine() for painting.
 * paintIcon() builds on sizeOfIcon() to find the proportions. The functions share no mutable
 * state; systemScalingFactor() keeps its first result.
 */
#include "DrawingUtils.h"

#include "Log.h"

#include <QtCore/QLineF>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

namespace ORVANE_NAMESPACE {

// Null images and differing sizes return early and leave `difference` unwritten.
int compareImages(const QImage &first, const QImage &second, double *difference, double threshold)
{
    if (first.isNull() || second.isNull())
        return ImageCompareNullImage;
    if (first.size() != second.size())
        return ImageCompareSizeDiffers;
    // Read every pixel as 0xAARRGGBB: grey, indexed and 24-bit images are
    // brought to that layout first instead of being read past their lines.
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32);
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            sum += std::abs(qRed(la[x]) - qRed(lb[x])) / 255.0;
            sum += std::abs(qGreen(la[x]) - qGreen(lb[x])) / 255.0;
            sum += std::abs(qBlue(la[x]) - qBlue(lb[x])) / 255.0;
        }
    }
    // Each channel adds 0 to 1, so dividing by three channels per pixel gives 0 to 100. One black
    // pixel against one pure red pixel sums to 1.0 and yields about 33.3. Alpha is not counted.
    const double result = 100.0 * sum / (double(a.width()) * a.height() * 3.0);
    if (difference)
        *difference = result;
    // The comparison is strict: with a threshold of 0 even identical images, whose result is 0,
    // are reported as different.
    return threshold > result ? ImageCompareEqual : ImageCompareDifferent;
}

void setWidgetFullTransparency(QWidget *widget)
{
    if (!widget)
        return;
    // This is a copy, so the changes take effect only through setPalette() below. Text roles keep
    // their colours.
    QPalette palette = widget->palette();
    const QBrush transparent(Qt::transparent, Qt::SolidPattern);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::Light,
                                     QPalette::Midlight, QPalette::Dark, QPalette::Mid, QPalette::Shadow})
        palette.setBrush(QPalette::All, role, transparent);
    widget->setPalette(palette);
}

// The parent only selects the screen; the window is centred on that screen, not over the parent.
void moveWindowToScreenCenter(QWidget *window, QWidget *parent)
{
    ASSERT_X_RETURN(window && window->isWindow(), QStringLiteral("Bug!!!"));
    ASSERT_X_RETURN(QGuiApplication::primaryScreen(), QStringLiteral("desktop is unavailable"));
    QRect screen;
    if (parent) {
        const QScreen *parentScreen = parent->screen();
        screen = parentScreen ? parentScreen->geometry() : QRect();
        ASSERT_X(screen.isValid(), QStringLiteral("wrong screen geometry of parent widget"));
    } else {
        screen = QGuiApplication::primaryScreen()->geometry();
    }
    if (screen.isValid()) {
        const QRect frame = window->frameGeometry();
        // QRect::right() is left + width - 1, so the ones cancel out. A 1920 pixel screen at 0 and
        // an 800 pixel frame give (1919 - 799) / 2 = 560. The frame is measured because move()
        // positions a window including its frame.
        const int x = screen.left() + ((screen.right() - screen.left()) - (frame.right() - frame.left())) / 2;
        const int y = screen.top() + ((screen.bottom() - screen.top()) - (frame.bottom() - frame.top())) / 2;
        window->move(x, y);
    }
    // Lifted once the window is shown: the move above may still be pending.
    QPointer<QWidget> guarded(window);
    QTimer::singleShot(0, window, [guarded] {
        // windowHandle() is null as long as the widget has no native window, and then nothing is
        // raised.
        if (guarded && guarded->windowHandle())
            guarded->raise();
    });
}

void reapplyWidgetQss(QWidget &widget)
{
    QStyle *style = widget.style();
    if (!style)
        return;
    // Unpolishing first drops what the style had applied, so that polish() evaluates the rules
    // against the current property values.
    style->unpolish(&widget);
    style->polish(&widget);
    widget.update();
}

double systemScalingFactor()
{
    // The main window compares this with 1.5 and 2.5, so it must be a
    // factor, not a resolution in dots per inch.
    static const double factor = [] {
        // Starting at 1.0 sets the lower bound, also for an empty screen list. Ratios of 1.0 and
        // 2.0 give 2.0; a screen connected after the first call is not considered.
        double largest = 1.0;
        for (const QScreen *screen : QGuiApplication::screens())
            largest = std::max(largest, screen->devicePixelRatio());
        return largest;
    }();
    return factor;
}

} // namespace ORVANE_NAMESPACE

namespace {

// Liang-Barsky: clips the segment to `clip` (edges inside). False when no
// part of it lies inside.
bool clipSegment(QPointF &p0, QPointF &p1, const QRectF &clip)
{
    const double dx = p1.x() - p0.x();
    const double dy = p1.y() - p0.y();
    double t0 = 0.0;
    double t1 = 1.0;
    // For each edge, p is the movement towards the outside and q the distance from p0 to the edge,
    // negative when p0 is outside. From (0,0) to (10,0) with x clipped to 2..6, the left edge
    // gives -2 / -10 = 0.2 and the right edge 6 / 10 = 0.6, so the visible part runs from (2,0) to
    // (6,0).
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {p0.x() - clip.left(), clip.right() - p0.x(), p0.y() - clip.top(), clip.bottom() - p0.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;   // parallel to this edge and outside it
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this edge, which raises the start; a
        // positive one means it leaves, which lowers the end. Once start passes end, nothing is
        // visible.
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // Both ends are computed from the original start, which the next assignment may overwrite.
    const QPointF origin = p0;
    if (t0 > 0.0)
        p0 = QPointF(origin.x() + t0 * dx, origin.y() + t0 * dy);
    if (t1 < 1.0)
        p1 = QPointF(origin.x() + t1 * dx, origin.y() + t1 * dy);
    return true;
}

void drawClippedToolLine(QPointF start, QPointF end, const QPixmap &pixmap, bool stretch, QPainter *painter)
{
    const double angle = QLineF(start, end).angle();
    // Slanted lines are moved up by half the pixmap's height before rotation; horizontal and
    // vertical ones are not moved.
    if (std::fmod(angle, 90.0) != 0.0) {
        const double shift = pixmap.height() * 0.5;
        start.ry() -= shift;
        end.ry() -= shift;
    }
    const QTransform savedTransform = painter->transform();
    const QPainter::RenderHints savedHints = painter->renderHints();
    QTransform transform;
    transform.translate(qRound(start.x()), qRound(start.y()));
    // QLineF::angle() counts counter-clockwise while rotate() turns clockwise on a y-down surface,
    // hence the minus sign.
    transform.rotate(-angle, Qt::ZAxis);
    // Replaces the painter's transform instead of combining with it, which makes the coordinates
    // device coordinates.
    painter->setTransform(transform, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const int length = qRound(QLineF(start, end).length());
    if (stretch) {
        painter->drawPixmap(QRect(0, 0, length, pixmap.height()), pixmap);
    } else {
        // With length 25 and a 10 pixel pixmap, copies start at 0, 10 and 20. drawToolLine()
        // guarantees a width of at least 1, without which the loop would not advance.
        for (int x = 0; x <= length; x += pixmap.width())
            painter->drawPixmap(x, 0, pixmap);
    }
    painter->setTransform(savedTransform, false);
    painter->setRenderHints(savedHints, true);
}

} // namespace

void drawToolLine(const QPointF &start, const QPointF &end, const QPixmap &pixmap, bool stretch, QPainter *painter,
                  const QRectF &clip)
{
    if (!painter || pixmap.isNull() || pixmap.width() < 1)
        return;
    QPointF from = start;
    QPointF to = end;
    // A clip without area means no clipping at all, not an empty result.
    if (clip.width() > 0 && clip.height() > 0 && !clipSegment(from, to, clip))
        return;
    // Lines pointing left are drawn from their other end, so the pixmap is
    // never upside down. Decided once: a recursive call could flip forever
    // on an angle that rounds across 135 or 315 degrees.
    const double angle = QLineF(from, to).angle();
    // Angles run counter-clockwise from the right. A line from (10,0) to (0,0) has 180 degrees and
    // is swapped to 0; one pointing straight down has 270 and is drawn upwards instead.
    if (angle > 135.0 && angle < 315.0)
        std::swap(from, to);
    drawClippedToolLine(from, to, pixmap, stretch, painter);
}

QPixmap toolCursorPixmap(ToolCursorType type)
{
    // Indexed by the enum value, so the order must follow ToolCursorType.
    static const char *const pictures[] = {
        ":/icons/cursors/cusors_arrow_diagonal_left.svg", ":/icons/cursors/cusors_arrow_diagonal_right.svg",
        ":/icons/cursors/cusors_arrow_horizontal.svg",    ":/icons/cursors/cusors_arrow_square.svg",
        ":/icons/cursors/cusors_arrow_vertical.svg",      ":/icons/cursors/cusors_rotation_top.svg",
        ":/icons/cursors/cusors_rotation_bottom.svg",
    };
    const int index = static_cast<int>(type);
    ASSERT_X_RETURN_VALUE(index >= 0 && index < int(sizeof(pictures) / sizeof(pictures[0])),
                          QStringLiteral("Bug!!!"), QPixmap());
    return QIcon(QString::fromLatin1(pictures[index])).pixmap(QSize(23, 24), QIcon::Normal, QIcon::Off);
}

QSize sizeOfIcon(const QIcon &icon, QIcon::Mode mode, QIcon::State state)
{
    QSize largest(0, 0);
    for (const QSize &size : icon.availableSizes(mode, state))
        largest = largest.expandedTo(size);
    return largest;
}

void paintIcon(QPainter *painter, const QIcon &icon, const QRect &rect, Qt::AspectRatioMode aspect, QIcon::Mode mode,
               QIcon::State state)
{
    if (!painter || icon.isNull())
        return;
    if (aspect == Qt::IgnoreAspectRatio) {
        icon.paint(painter, rect, Qt::AlignCenter, mode, state);
        return;
    }
    // Only the proportions of the icon size matter here: 48 x 24 in a 100 x 100 rectangle with
    // Qt::KeepAspectRatio becomes 100 x 50, then centred. An icon that reports no sizes gives 0 x
    // 0, which scaled() turns into the full rectangle.
    QRect target(QPoint(0, 0), sizeOfIcon(icon, mode, state).scaled(rect.size(), aspect));
    target.moveCenter(rect.center());
    icon.paint(painter, target, Qt::AlignCenter, mode, state);
}
