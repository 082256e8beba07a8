#include "CInternalSlider.h"

#include "CBubbleWidget.h"
#include "CESlider.h"

#include "DelayedCall.h"
#include "Log.h"
#include "MathUtils.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionSlider>

namespace {

const QColor kAccent(QStringLiteral("#8cbcda"));
const QColor kDimGroove(QStringLiteral("#444444"));
const QColor kBrightGroove(QStringLiteral("#999999"));
const QColor kZeroMark(QStringLiteral("#666666"));

// The groove leaves this many pixels free at each end for the handle.
constexpr int kGrooveInset = 5;
// The bubble stands this far above the handle's top.
constexpr int kBubbleLift = 10;
const QString kClearPages = QStringLiteral(
    "QSlider::sub-page:horizontal, QSlider::add-page:horizontal { background: transparent; border: none; }");
// Repaints after value changes are gathered: one per burst.
constexpr int kRepaintDelayMs = 100;

} // namespace

QRect SliderWithHandleFunction::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

CInternalSlider::CInternalSlider(CESlider *owner) : SliderWithHandleFunction(Qt::Horizontal, owner), m_owner(owner)
{
    setAttribute(Qt::WA_Hover);
    // Style sheets draw a slider's pages together with its handle; this
    // slider paints its own groove and bar, so its pages must stay clear.
    setStyleSheet(kClearPages);
    qApp->installEventFilter(this);
}

// The bubble lives in the host, which may outlive the slider; its filter must
// not see a dead slider.
CInternalSlider::~CInternalSlider()
{
    qApp->removeEventFilter(this);
    delete m_bubble.data();
}

QWidget *CInternalSlider::bubble() const
{
    return m_bubble.data();
}

void CInternalSlider::setBubblePinned(bool pinned)
{
    m_bubblePinned = pinned;
    if (pinned)
        showBubble();
}

void CInternalSlider::createBubble()
{
    ASSERT_X(m_bubbleHost, QStringLiteral("Bubble slider without bubble host"));
    m_bubble = new CBubbleWidget(this, m_bubbleMode, m_bubbleHost);
    m_bubble->hide();
    updateBubbleText();
}

void CInternalSlider::showBubble()
{
    if (m_bubbleDisabled)
        return;
    if (!m_bubble)
        createBubble();
    placeBubble();
    m_bubble->setActive(true);
    m_bubble->show();
    m_bubble->raise();
}

void CInternalSlider::placeBubble()
{
    if (!m_bubble)
        return;
    const QRect r = handleRect();
    const QPoint local(r.left() + r.width() / 2 - m_bubble->width() / 2, r.top() - kBubbleLift);
    const QPoint global = mapToGlobal(local);
    QWidget *parent = m_bubble->parentWidget();
    m_bubble->move(parent ? parent->mapFromGlobal(global) : global);
}

void CInternalSlider::updateBubbleText()
{
    if (!m_bubble)
        return;
    m_bubble->setText(m_owner->valueText(value(), locale()));
    placeBubble();
}

void CInternalSlider::updateBubbleValueFromEdit(const QString &text)
{
    if (!m_bubble)
        return;
    m_bubble->setText(text);
    placeBubble();
}

void CInternalSlider::hideBubbleIfIdle()
{
    if (m_bubble && !m_bubblePinned && !m_bubble->isEditing())
        m_bubble->hide();
}

// A bubble that only the pointer's hover holds goes once a layout change or a
// move of the window has left the pointer outside the slider: no hover leave
// comes until the pointer moves.
void CInternalSlider::dropStaleHoverBubble()
{
    if (!m_bubble || !m_bubble->isVisible() || hasFocus() || m_activated || m_bubblePinned || m_bubble->isEditing())
        return;
    if (rect().contains(mapFromGlobal(QCursor::pos())) || cursorOverBubble())
        return;
    m_bubble->setActive(false);
    m_bubble->hide();
}

bool CInternalSlider::cursorOverBubble() const
{
    return m_bubble && m_bubble->isVisible() && m_bubble->rect().contains(m_bubble->mapFromGlobal(QCursor::pos()));
}

void CInternalSlider::sliderChange(SliderChange change)
{
    SliderWithHandleFunction::sliderChange(change);
    if (change != SliderValueChange)
        return;
    placeBubble();
    updateBubbleText();
    CDelayedCall::invoke(kRepaintDelayMs, this, "update", true);
}

// The style sets a slider straight to a left-clicked point, through the
// pixel of the handle's left edge; with more values than pixels that pixel
// may stand for a neighbouring value. A press on the handle takes the handle
// where it stands, so the jump is put back before anyone hears of it.
bool CInternalSlider::pressHandle(QEvent *event)
{
    const int before = value();
    const bool blocked = blockSignals(true);
    const bool handled = SliderWithHandleFunction::event(event);
    if (value() != before)
        setValue(before);
    blockSignals(blocked);
    if (isSliderDown())
        emit sliderPressed();
    return handled;
}

bool CInternalSlider::event(QEvent *event)
{
    const bool onHandle = event->type() == QEvent::MouseButtonPress
                          && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                          && handleRect().contains(static_cast<QMouseEvent *>(event)->pos());
    const bool handled = onHandle ? pressHandle(event) : SliderWithHandleFunction::event(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
        m_activated = true;
        Q_FALLTHROUGH();
    case QEvent::HoverEnter:
        if (isVisible() && !(m_bubble && m_bubble->isVisible()) && !m_bubbleDisabled) {
            showBubble();
            return true;
        }
        return handled;
    case QEvent::Move:
    case QEvent::Resize:
        placeBubble();
        dropStaleHoverBubble();
        return handled;
    case QEvent::FocusOut:
        if (m_bubble && !cursorOverBubble()) {
            m_bubble->setActive(false);
            hideBubbleIfIdle();
            return true;
        }
        return handled;
    case QEvent::HoverLeave:
        if (m_bubble && m_bubble->isVisible() && !hasFocus() && !cursorOverBubble()) {
            m_bubble->setActive(false);
            hideBubbleIfIdle();
            return true;
        }
        return handled;
    default:
        return handled;
    }
}

bool CInternalSlider::eventFilter(QObject *watched, QEvent *event)
{
    // Runs for every event of the application: type and flag checks first.
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress) {
        if (watched != this && (m_activated || m_bubble)) {
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPos();
            if (!rect().contains(mapFromGlobal(global))) {
                m_activated = false;
                if (m_bubble) {
                    m_bubble->setActive(false);
                    hideBubbleIfIdle();
                }
            }
        }
    } else if ((type == QEvent::Move || type == QEvent::Resize) && m_bubble && m_bubble->isVisible()) {
        placeBubble();
        // Moved with a parent: the pointer may have been left behind.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isAncestorOf(this))
            dropStaleHoverBubble();
    }
    return false;
}

CInternalSlider::Geometry CInternalSlider::paintGeometry(int width, int height, int minimum, int maximum, int value)
{
    Geometry g{};
    const int L = width - 2 * kGrooveInset;
    g.grooveLeft = kGrooveInset;
    g.grooveRight = width - kGrooveInset - 1;
    g.grooveTop = height / 2 - 1;
    g.hasZeroMark = minimum < 0 && 0 < maximum;
    if (g.hasZeroMark)
        g.zeroX = roundHalfUp(double(L) * (0 - minimum) / (maximum - minimum) + 5.0);
    g.hasBar = minimum != maximum;
    g.barLeft = 0;
    g.barRight = -1;
    if (g.hasBar) {
        const int span = maximum - minimum;
        const int base = minimum >= 0 ? minimum : 0;
        const int z = (minimum < 0 && 0 < maximum) ? qAbs(minimum) * L / span : 0;
        const int w = (value - base) * L / span;
        const int start = z + (L % 2) + kGrooveInset;
        // A value below zero extends the bar to the left of the zero point.
        g.barLeft = w >= 0 ? start : start + w;
        g.barRight = w >= 0 ? start + w - 1 : start - 1;
    }
    return g;
}

void CInternalSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    const Geometry g = paintGeometry(width(), height(), minimum(), maximum(), value());
    const QColor groove = m_bubbleMode == DimText ? kDimGroove : kBrightGroove;
    painter.fillRect(QRect(QPoint(g.grooveLeft, g.grooveTop), QPoint(g.grooveRight, g.grooveTop + 1)), groove);
    if (g.hasZeroMark) {
        painter.setPen(QPen(kZeroMark, 1));
        painter.drawLine(g.zeroX, height() / 2 - 5, g.zeroX, height() / 2 + 4);
        painter.setPen(Qt::NoPen);
    }
    if (g.hasBar && g.barRight >= g.barLeft)
        painter.fillRect(QRect(QPoint(g.barLeft, g.grooveTop), QPoint(g.barRight, g.grooveTop + 1)), kAccent);

    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderHandle;
    const bool inside = rect().contains(mapFromGlobal(QCursor::pos()));
    if (inside && (QApplication::mouseButtons() & Qt::LeftButton)) {
        option.activeSubControls = QStyle::SC_SliderHandle;
        option.state |= QStyle::State_Sunken;
    } else if (handleRect().contains(mapFromGlobal(QCursor::pos()))) {
        option.activeSubControls = QStyle::SC_SliderHandle;
    }
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
