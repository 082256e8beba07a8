/*
 * Paints a progress bar in two stages: resizeEvent draws the stripes once for the whole widget,
 * and paintEvent uses that pixmap as a brush for the filled part. setValue stores the fraction and
 * asks for a repaint, so progress never redraws the stripes.
 */
#include "ProgressWidget.h"

#include "Log.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <vector>

namespace {

// Colours p, p + period, ... (count entries each) of the diagonal table.
void fillStripeColors(const QColor &colour, int offset, int period, int count, std::vector<QColor> &table)
{
    const int n = int(table.size());
    ASSERT_X_RETURN(n > offset, QStringLiteral("Bug!!!"));
    for (int p = offset; p < n; p += period) {
        for (int i = p; i < p + count && i < n; ++i)
            table[size_t(i)] = colour;
    }
}

} // namespace

ProgressWidget::ProgressWidget(QWidget *parent)
    : QWidget(parent)
    , m_backgroundBrush(Qt::white)
    , m_trackBrush(QColor(0xce, 0xce, 0xce))
{
}

void ProgressWidget::setValue(double fraction)
{
    m_value = fraction;
    update();
}

QSize ProgressWidget::sizeHint() const
{
    return QSize(249, 9);
}

void ProgressWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::transparent);
    painter.fillRect(rect(), m_backgroundBrush);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setBrush(m_trackBrush);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius, Qt::AbsoluteSize);
    // Negative fractions count as empty, and a fill of one pixel or less is left out. At width
    // 249, 0.5 fills 124.5 pixels.
    const double fill = std::max(0.0, width() * m_value);
    if (fill > 1 && !m_stripes.isNull()) {
        painter.setBrush(QBrush(m_stripes));
        painter.drawRoundedRect(QRectF(0, 0, fill, height()), m_radius, m_radius, Qt::AbsoluteSize);
    }
}

void ProgressWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_stripes = QPixmap(std::max(w, 1), std::max(h, 1));
    m_stripes.fill(Qt::transparent);
    // Each diagonal x + y = i takes one colour: a period of six.
    std::vector<QColor> table(size_t(w + h));
    // The three calls together must cover each entry, as the loop below asserts: within a period
    // the first colour takes 0 and 1, the second 2 and 5, the third 3 and 4.
    fillStripeColors(QColor(0xa5, 0xc1, 0xd3), 0, 6, 2, table);
    fillStripeColors(QColor(0x8c, 0xab, 0xbf), 2, 3, 1, table);
    fillStripeColors(QColor(0x68, 0x8f, 0xa7), 3, 6, 2, table);
    QPainter painter(&m_stripes);
    for (int i = 0; i < int(table.size()); ++i) {
        if (!table[size_t(i)].isValid()) {
            ASSERT(false);
            continue;
        }
        painter.setPen(QPen(table[size_t(i)], 1));
        // For height 9, diagonal 4 runs from (4,0) to (0,4) and diagonal 20 from (20,0) to (11,9).
        painter.drawLine(QPoint(i, 0), QPoint(std::max(i - h, 0), std::min(i, h)));
    }
    painter.end();
    update();
}
