/*
 * Paints a small fixed-size triangle from one open path, used first for the fill and then for the
 * outline.
 */
#include "TriangleSignWidget.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

CTriangleSignWidget::CTriangleSignWidget(QWidget *parent)
    : QWidget(parent), m_brush(QColor(0x1b, 0x1b, 0x1b)),
      m_pen(QBrush(QColor(0x77, 0x77, 0x77)), 1.1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin)
{
    setFixedSize(g_width, g_height);
    setStyleSheet(QStringLiteral("background: transparent;"));
}

void CTriangleSignWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal w = width();
    const qreal h = height();
    // Left open: the right side is the edge of the tool bar, not outlined.
    QPainterPath path;
    path.moveTo(w, 0);
    path.lineTo(0, h / 2);
    path.lineTo(w, h);
    // Filling closes the path implicitly, so the triangle is filled up to the right edge, while
    // stroking draws just its two lines.
    painter.fillPath(path, m_brush);
    painter.strokePath(path, m_pen);
}
