/*
 * Draws the link by hand and follows the mouse over it. The mouse handlers set the hovered and
 * pressed flags and ask for a repaint, and paintEvent() picks the icon and the text colour from
 * them. Hit tests and painting share one width, computed from the icons, the text and the font as
 * drawn, so the clickable area ends where the underline ends.
 */
#include "LinkPainter.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QIcon>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace {
constexpr int kIconWidth = 21;
constexpr int kIconTextGap = 16;
constexpr int kIconLeft = 5;
} // namespace

struct LinkPainter::Private
{
    bool hovered = false;
    bool pressed = false;
    QIcon idleIcon;
    QIcon hoverIcon;
    QIcon pressedIcon;
    QString text;
    QFont font;

    bool iconsShown() const { return !idleIcon.isNull() && !hoverIcon.isNull(); }
    // The font as a painter on `widget` draws with it: what the link's font
    // leaves unset (the application's metrics strategy among it) comes from
    // the widget's, so measuring the bare font gives another width.
    QFont drawnFont(const QWidget *widget) const { return QFont(font.resolve(widget->font()), widget); }
    int textWidth(const QWidget *widget) const
    {
        return QFontMetrics(drawnFont(widget)).horizontalAdvance(text);
    }
    int hotWidth(const QWidget *widget) const
    {
        const bool icons = iconsShown();
        // With a text 60 wide this gives 21 + 16 + 60 = 97 with icons and 60 without; icons alone
        // give 21. The gap counts only between an icon and a text.
        return (icons ? kIconWidth : 0) + (text.isEmpty() ? 0 : (icons ? kIconTextGap : 0) + textWidth(widget));
    }
};

LinkPainter::LinkPainter(QWidget *parent) : QWidget(parent), d(std::make_unique<Private>())
{
    d->font = QFont(QStringLiteral("RobotoRegular"));
    d->font.setPixelSize(12);
    setStyleSheet(QStringLiteral("background: transparent;"));
    // Without tracking, moves arrive only while a button is held, and hovering would go unnoticed.
    setAttribute(Qt::WA_MouseTracking);
}

LinkPainter::~LinkPainter() = default;

void LinkPainter::setIconsAndText(const QString &idleIcon, const QString &hoverIcon, const QString &pressedIcon,
                                  const QString &text)
{
    // An empty name must leave a null icon, since the width and the painting test for null to tell
    // a text-only link.
    d->idleIcon = idleIcon.isEmpty() ? QIcon() : QIcon(idleIcon);
    d->hoverIcon = hoverIcon.isEmpty() ? QIcon() : QIcon(hoverIcon);
    d->pressedIcon = pressedIcon.isEmpty() ? QIcon() : QIcon(pressedIcon);
    d->text = text;
    update();
}

QString LinkPainter::text() const
{
    return d->text;
}

bool LinkPainter::isHovered() const
{
    return d->hovered;
}

bool LinkPainter::isPressed() const
{
    return d->pressed;
}

int LinkPainter::hotWidth() const
{
    return d->hotWidth(this);
}

namespace {
bool inHotArea(const QPointF &pos, int width, int height)
{
    // The position is rounded first, so x = -0.4 still counts as 0. The far edges are exclusive: a
    // width of 97 accepts 0 to 96.
    const QPoint p = pos.toPoint();
    return p.x() >= 0 && p.y() >= 0 && p.x() < width && p.y() < height;
}
} // namespace

void LinkPainter::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    d->hovered = inHotArea(event->localPos(), d->hotWidth(this), height());
    update();
}

void LinkPainter::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (inHotArea(event->localPos(), d->hotWidth(this), height())) {
        d->pressed = true;
        update();
    }
}

void LinkPainter::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (!inHotArea(event->localPos(), d->hotWidth(this), height()))
        return;
    // A release that follows a press elsewhere is no click on the link.
    const bool clicked = d->pressed;
    // Cleared before the signal goes out, so a slot that asks isPressed() already gets false.
    d->pressed = false;
    update();
    if (clicked)
        emit linkActivated();
}

void LinkPainter::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // No more moves arrive once the pointer is outside, so the flags have to be dropped here or
    // the link would stay highlighted.
    d->hovered = false;
    d->pressed = false;
    update();
}

void LinkPainter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int h = height();
    if (!d->idleIcon.isNull() && !d->hoverIcon.isNull() && !d->pressedIcon.isNull()) {
        const QIcon &icon = d->pressed ? d->pressedIcon : (d->hovered ? d->hoverIcon : d->idleIcon);
        icon.paint(&painter, QRect(kIconLeft, 0, kIconWidth, kIconWidth), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    if (d->text.isEmpty())
        return;
    const int textWidth = d->textWidth(this);
    const int hot = d->hotWidth(this);
    // Counted back from the right end: a hot width of 97 and a text of 60 give left = 36, and the
    // underline runs from 36 to 96, the last clickable column. The icon covers 5 to 25.
    const int left = hot - 1 - textWidth;
    painter.setPen(QColor(d->hovered ? QStringLiteral("#bbbbbb") : QStringLiteral("#ffffff")));
    painter.setFont(d->drawnFont(this));
    painter.drawText(QRect(left, 0, textWidth + 1, h - 4), Qt::AlignLeft | Qt::AlignBottom, d->text);
    painter.drawLine(QPoint(left, h - 2), QPoint(hot - 1, h - 2));
}
