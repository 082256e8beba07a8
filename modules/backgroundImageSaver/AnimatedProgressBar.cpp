/*
 * Draws a progress bar whose striped fill keeps moving while work goes on. The constructor cuts
 * eight brushes from one pattern, a delayed call runs repaintRequest, and that paints the current
 * brush and steps to the next. The bar counts as running from construction, so its first show
 * event starts the movement without startAnimation.
 */
#include "AnimatedProgressBar.h"

#include <DelayedCall.h>
#include <Log.h>

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QStyleOptionProgressBar>

namespace {
constexpr int kStepMs = 30;
const char kRepaintSlot[] = "repaintRequest";
} // namespace

AnimatedProgressBar::AnimatedProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    Singleton<CDelayedCall>::instance();
    // The stripes cover every pixel the frames use (columns 0..14, rows 0..7).
    QPixmap pattern(16, 16);
    {
        QPainter painter(&pattern);
        const QColor colours[2] = {QColor(0xA5, 0xC1, 0xD3), QColor(0x8C, 0xAB, 0xBF)};
        int colour = 0;
        for (int i = 0; i < pattern.width() + pattern.height(); i += m_stripeWidth) {
            painter.setPen(QPen(QBrush(colours[colour]), qreal(m_stripeWidth), Qt::SolidLine, Qt::SquareCap,
                                Qt::BevelJoin));
            painter.drawLine(i, 0, i - 16, 16);
            colour = 1 - colour;
        }
    }
    // Two colours of 4 pixels each repeat after 8 pixels, so eight frames shifted by one pixel
    // join without a jump when the index goes from 7 back to 0.
    for (int k = 0; k < 8; ++k)
        m_frames.append(QBrush(pattern.copy(k, 0, 8, 8)));
}

AnimatedProgressBar::~AnimatedProgressBar()
{
    CDelayedCall::discard(this, kRepaintSlot);
}

bool AnimatedProgressBar::framesAreSound() const
{
    return m_frames.size() >= 2 && m_frameIndex >= 0 && m_frameIndex < m_frames.size();
}

void AnimatedProgressBar::startAnimation()
{
    if (!m_running) {
        CDelayedCall::invoke(kStepMs, this, kRepaintSlot, false);
        m_running = true;
    }
    repaintRequest();
}

void AnimatedProgressBar::stopAnimation()
{
    m_running = false;
    CDelayedCall::discard(this, kRepaintSlot);
    update();
}

void AnimatedProgressBar::repaintRequest()
{
    if (!m_running) {
        update();
        return;
    }
    ASSERT_X_RETURN(framesAreSound(), QStringLiteral("Bug!!!"));
    repaint();
    m_frameIndex = (m_frameIndex + 1) % m_frames.size();
}

void AnimatedProgressBar::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    if (m_running)
        CDelayedCall::invoke(kStepMs, this, kRepaintSlot, false);
}

void AnimatedProgressBar::hideEvent(QHideEvent *event)
{
    // Leaves m_running as it is, so that showEvent can resume from the same frame.
    CDelayedCall::discard(this, kRepaintSlot);
    QProgressBar::hideEvent(event);
}

void AnimatedProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);

    int w = width();
    const int h = height();
    // With a range of 0 to 100, value 30 on a width of 200 fills 60 pixels. The 64-bit product
    // cannot overflow, and the bounds catch the -1 that such a bar holds after reset(). An empty
    // range fills the whole width and avoids a division by zero.
    if (maximum() != minimum())
        w = int(qBound<qint64>(0, qint64(value()) * width() / (qint64(maximum()) - minimum()), width()));
    painter.setPen(Qt::transparent);
    ASSERT_X_RETURN(framesAreSound(), QStringLiteral("Bug!!!"));
    painter.setBrush(m_frames.at(m_frameIndex));
    painter.drawRoundedRect(QRect(0, 0, w, h), m_stripeWidth, m_stripeWidth, Qt::AbsoluteSize);
}
