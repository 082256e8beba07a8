/*
 * Draws a tool button in two ways, chosen in paintEvent by the button style. With text beside or
 * under the icon, the base painting is skipped, and the text and the inherited icon() are placed
 * by hand. In the other styles QToolButton paints first, and the file icon for the checked state
 * goes on top, centred. sizeHint, textRect and paintEvent each compute the layout from kGap, the
 * padding and textSize, so a change to one must be carried into the others.
 */
#include "HiDpiPaletteToolButton.h"

#include "Log.h"

#include <QtGui/QPainter>

namespace {
// Between icon and text, and under the icon in the text-under-icon layout.
constexpr int kGap = 8;
} // namespace

struct CHiDpiPaletteToolButton::Private
{
    QColor normalTextColor{QStringLiteral("#777777")};
    QColor hoverTextColor{QStringLiteral("#aaaaaa")};
    QColor pressedTextColor{QStringLiteral("#555555")};
    QIcon normalIcon;
    QIcon checkedIcon;
    // Used for the two file icons only; the text layouts use QToolButton's own iconSize(). It
    // stays invalid until setNormalIconFilePath, the only place that loads those icons, supplies a
    // size with them.
    QSize iconSize{-1, -1};
    QString normalIconFilePath;
    QMargins padding;
    qreal iconOpacity = 1.0;
};

CHiDpiPaletteToolButton::CHiDpiPaletteToolButton(QWidget *parent)
    : QToolButton(parent), d(std::make_unique<Private>())
{
}

CHiDpiPaletteToolButton::~CHiDpiPaletteToolButton() = default;

void CHiDpiPaletteToolButton::setNormalIconFilePath(const QString &normalPath, const QString &checkedPath,
                                                    const QSize &iconSize)
{
    // An icon loaded from a file has an empty name, so any non-empty path reloads.
    if (normalPath != d->normalIcon.name() && !normalPath.isEmpty()) {
        d->normalIcon = QIcon(normalPath);
        d->normalIconFilePath = normalPath;
    }
    if (checkedPath != d->checkedIcon.name() && !checkedPath.isEmpty())
        d->checkedIcon = QIcon(checkedPath);
    d->iconSize = iconSize;
    update();
}

QString CHiDpiPaletteToolButton::normalIconFilePath() const
{
    return d->normalIconFilePath;
}

void CHiDpiPaletteToolButton::setTextColors(const QColor &normal, const QColor &hover, const QColor &pressed)
{
    d->normalTextColor = normal;
    d->hoverTextColor = hover;
    d->pressedTextColor = pressed;
    update();
}

QColor CHiDpiPaletteToolButton::normalTextColor() const { return d->normalTextColor; }
QColor CHiDpiPaletteToolButton::hoverTextColor() const { return d->hoverTextColor; }
QColor CHiDpiPaletteToolButton::pressedTextColor() const { return d->pressedTextColor; }

// The padding enters sizeHint, so the surrounding layout has to be told as well as the painting.
void CHiDpiPaletteToolButton::setPadding(int left, int top, int right, int bottom)
{
    d->padding = QMargins(left, top, right, bottom);
    updateGeometry();
    update();
}

QMargins CHiDpiPaletteToolButton::padding() const
{
    return d->padding;
}

void CHiDpiPaletteToolButton::setIconOpacity(qreal opacity)
{
    d->iconOpacity = qBound<qreal>(0.0, opacity, 1.0);
    update();
}

qreal CHiDpiPaletteToolButton::iconOpacity() const
{
    return d->iconOpacity;
}

// Measured with mnemonics in mind, so the & that marks a shortcut takes up no width; an empty text
// gives an invalid size.
QSize CHiDpiPaletteToolButton::textSize() const
{
    if (text().isEmpty())
        return QSize(-1, -1);
    return fontMetrics().size(Qt::TextShowMnemonic, text());
}

QRect CHiDpiPaletteToolButton::textRect() const
{
    const QSize size = textSize();
    if (toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
        const QMargins &p = d->padding;
        const int x = p.left() + (width() - p.left() - p.right() - size.width()) / 2;
        // Without an icon the text is centred; with one it sits at the bottom: height 60, bottom
        // padding 4 and text height 14 give y 41.
        const int y = icon().isNull() ? p.top() + (height() - p.top() - p.bottom() - size.height()) / 2
                                      : height() - 1 - p.bottom() - size.height();
        return QRect(QPoint(x, y), size);
    }
    if (text().isEmpty())
        return QRect();
    // In right-to-left layout the icon takes the left edge and the text follows: a 16 pixel icon
    // puts the text at x 24.
    if (layoutDirection() == Qt::RightToLeft && !icon().isNull())
        return QRect(QPoint(iconSize().width() + kGap, 0), size);
    return QRect(QPoint(0, 0), fontMetrics().boundingRect(text()).size());
}

QSize CHiDpiPaletteToolButton::sizeHint() const
{
    ensurePolished();
    const QSize text = textSize();
    const QSize icon = iconSize();
    switch (toolButtonStyle()) {
    case Qt::ToolButtonTextUnderIcon:
        return QSize(qMax(text.width(), icon.width()) + d->padding.left() + d->padding.right(),
                     text.height() + icon.height() + kGap + d->padding.top() + d->padding.bottom());
    case Qt::ToolButtonTextBesideIcon: {
        if (this->icon().isNull())
            return text;
        QSize hint = text == QSize(0, 0) ? QSize(0, 0) : QSize(text.width() + kGap, text.height());
        return hint + icon;
    }
    default:
        return QToolButton::sizeHint();
    }
}

void CHiDpiPaletteToolButton::paintEvent(QPaintEvent *event)
{
    const Qt::ToolButtonStyle buttonStyle = toolButtonStyle();
    if (buttonStyle != Qt::ToolButtonTextBesideIcon && buttonStyle != Qt::ToolButtonTextUnderIcon) {
        QToolButton::paintEvent(event);
        const QIcon *drawn = nullptr;
        // There is no fallback between the two: a checked button without a checked icon shows just
        // what QToolButton painted.
        if (!d->normalIcon.isNull() && !isChecked())
            drawn = &d->normalIcon;
        else if (!d->checkedIcon.isNull() && isChecked())
            drawn = &d->checkedIcon;
        if (!drawn)
            return;
        ASSERT(d->iconSize.width() > 0 && d->iconSize.height() > 0);
        QPainter painter(this);
        painter.setOpacity(d->iconOpacity);
        // Centres on whole pixels: a 16 pixel icon in a 32 pixel button starts at 15 - 7 = 8.
        const QRect target((width() - 1) / 2 - (d->iconSize.width() - 1) / 2,
                           (height() - 1) / 2 - (d->iconSize.height() - 1) / 2, d->iconSize.width(),
                           d->iconSize.height());
        drawn->paint(&painter, target, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        return;
    }

    QPainter painter(this);
    const QSize text = textSize();
    if (!this->text().isEmpty()) {
        painter.setPen(isDown() ? d->pressedTextColor : underMouse() ? d->hoverTextColor : d->normalTextColor);
        painter.drawText(textRect(), Qt::AlignCenter | Qt::TextShowMnemonic, this->text());
    }
    if (icon().isNull())
        return;
    const QSize size = iconSize();
    QRect target;
    if (buttonStyle == Qt::ToolButtonTextUnderIcon) {
        const QMargins &p = d->padding;
        const int x = p.left() + (width() - p.left() - p.right() - size.width()) / 2;
        // Stacked up from the bottom like the text: height 60, padding 4, gap 8, text 14 and icon
        // 24 give y 9, so the icon ends 8 pixels above the text at 41.
        const int y = this->text().isEmpty() ? p.top() + (height() - p.top() - p.bottom() - size.height()) / 2
                                             : height() - 1 - p.bottom() - kGap - text.height() - size.height();
        target = QRect(QPoint(x, y), size);
    } else {
        target = QRect(QPoint(0, 1), size);
        if (layoutDirection() == Qt::LeftToRight && !this->text().isEmpty())
            target.translate(text.width() + kGap, 0);
    }
    // The mode carries the pressed or hovered look, pressed winning, while the state passed below
    // is On whether or not the button is checked.
    const QIcon::Mode mode = isDown() ? QIcon::Active : underMouse() ? QIcon::Selected : QIcon::Normal;
    // Set after the text is drawn, so the opacity touches the icon alone.
    painter.setOpacity(d->iconOpacity);
    icon().paint(&painter, target, Qt::AlignCenter, mode, QIcon::On);
}
