/*
 * Paints a vertical scroll bar by hand and works out for itself whether the cursor is over the
 * handle. Mouse and window events, as well as value and range changes, lead to updateHoverState,
 * which compares the cursor with handleRect and requests a repaint only when the answer changes.
 * paintEvent then takes the handle's place from the style through handleRect and its brush from
 * m_hovered.
 */
#include "CustomScrollBar.h"

#include <QtCore/QEvent>
#include <QtGui/QCursor>
#include <QtGui/QPainter>

CustomScrollBar::CustomScrollBar(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent),
      m_trackBrush(QColor(QStringLiteral("#343434"))),
      m_handleBrush(QColor(QStringLiteral("#555555"))),
      m_hoverHandleBrush(QColor(QStringLiteral("#777777")))
{
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_MouseTracking);
    // A new value or range moves or resizes the handle under a resting cursor, when no mouse event
    // would refresh m_hovered.
    connect(this, &QScrollBar::valueChanged, this, &CustomScrollBar::updateHoverState);
    connect(this, &QScrollBar::rangeChanged, this, &CustomScrollBar::updateHoverState);
}

CustomScrollBar::~CustomScrollBar() = default;

QRect CustomScrollBar::handleRect()
{
    initStyleOption(&m_option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &m_option, QStyle::SC_ScrollBarSlider, this);
}

void CustomScrollBar::updateHoverState()
{
    const bool hovered = handleRect().contains(mapFromGlobal(QCursor::pos()));
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

bool CustomScrollBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::WindowActivate:
    case QEvent::HoverEnter:
        updateHoverState();
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        m_hovered = false;
        update();
        break;
    default:
        break;
    }
    return QScrollBar::event(event);
}

void CustomScrollBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect handle = handleRect();
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(QRect(0, 0, width() - m_trackMargin, height()), m_trackBrush);
    // Antialiased corners would bleed into the margin column, which stays black.
    painter.setClipRect(QRect(0, 0, width() - m_trackMargin, height()));
    painter.setBrush(isSliderDown() || m_hovered ? m_hoverHandleBrush : m_handleBrush);
    // Half a pixel of inset puts the edges on pixel centres: a handle at y 20 and 40 high is
    // filled from 20.5 to 59.5.
    painter.drawRoundedRect(QRectF(handle.x() + 0.5, handle.y() + 0.5, handle.width() - m_trackMargin,
                                   handle.height() - 1),
                            3.0, 3.0, Qt::AbsoluteSize);
}
