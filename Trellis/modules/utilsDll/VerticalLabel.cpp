/*
 * Paints a label's text a quarter turn counter-clockwise and swaps the base label's size hints to
 * match.
 */
#include "VerticalLabel.h"

#include <QtGui/QPainter>

namespace ORVANE_NAMESPACE {

CVerticalLabel::CVerticalLabel(QWidget *parent)
    : QLabel(parent)
{
}

CVerticalLabel::CVerticalLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

void CVerticalLabel::setLeftMargin(int margin)
{
    m_leftMargin = margin;
}

void CVerticalLabel::setTopMargin(int margin)
{
    m_topMargin = margin;
}

QSize CVerticalLabel::sizeHint() const
{
    // A horizontal hint of 80 x 20 becomes 20 x 80.
    return QLabel::sizeHint().transposed();
}

QSize CVerticalLabel::minimumSizeHint() const
{
    return QLabel::minimumSizeHint().transposed();
}

void CVerticalLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // With height 100 and left margin 10, text starts at x = -90, ten pixels above the bottom.
    painter.rotate(270);
    // In the rotated system x runs upwards from the bottom edge (at -height).
    painter.drawText(QPoint(m_leftMargin - height(), m_topMargin + font().pixelSize()), text());
}

} // namespace ORVANE_NAMESPACE
