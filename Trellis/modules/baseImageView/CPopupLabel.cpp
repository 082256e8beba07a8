/*
 * Floats a text box over a target widget and keeps it in place as the target moves or resizes. The
 * label filters the target's events only while shown: showEvent installs the filter, hideEvent
 * removes it, and eventFilter repositions the label after the target has handled an event.
 * Subclasses change placement and sizing by overriding updatePosition and updateSize.
 */
#include "CPopupLabel.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyleOption>

CPopupLabel::CPopupLabel(QWidget *watched, QWidget *parent) : QWidget(parent), m_watched(watched)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumHeight(65);
    setMinimumWidth(140);
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Minimum);
    policy.setVerticalPolicy(QSizePolicy::Fixed);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    setSizePolicy(policy);
    auto *layout = new QHBoxLayout(this);
    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName(QStringLiteral("popupTextLabel"));
    layout->addWidget(m_textLabel);
    // Qt shows child widgets together with their parent unless they were hidden explicitly.
    hide();
}

QWidget *CPopupLabel::targetWidget() const
{
    return m_watched ? m_watched.data() : parentWidget();
}

QPoint CPopupLabel::targetOrigin() const
{
    QWidget *target = targetWidget();
    QWidget *parent = parentWidget();
    if (!target || !parent || target == parent)
        return QPoint();
    // mapTo needs an ancestor of the target; for an unrelated widget the position goes through
    // global coordinates instead.
    if (parent->isAncestorOf(target))
        return target->mapTo(parent, QPoint(0, 0));
    return parent->mapFromGlobal(target->mapToGlobal(QPoint(0, 0)));
}

void CPopupLabel::updatePosition()
{
    QWidget *target = targetWidget();
    if (!target)
        return;
    const QPoint origin = targetOrigin();
    // Centred across, three quarters down the free height: a 500-pixel target and a 100-pixel
    // label give (400 / 4) * 3 = 300.
    move(origin.x() + (target->width() - width()) / 2, origin.y() + ((target->height() - height()) / 4) * 3);
    target->update();
}

void CPopupLabel::updateSize()
{
    setFixedWidth(QWIDGETSIZE_MAX);
    adjustSize();
    // Text width plus 100 pixels, so 80 pixels of text give 180; this replaces the width from
    // adjustSize.
    setFixedWidth(m_textLabel->fontMetrics().horizontalAdvance(m_textLabel->text()) + 100);
}

void CPopupLabel::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A plain QWidget subclass does not draw its style sheet background unless paintEvent draws
    // PE_Widget.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CPopupLabel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Events of the target were not followed while the label was hidden, so the position is
    // refreshed here.
    updatePosition();
    if (QWidget *target = targetWidget())
        target->installEventFilter(this);
}

void CPopupLabel::hideEvent(QHideEvent *event)
{
    if (QWidget *target = targetWidget())
        target->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool CPopupLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        if (isVisible() && parentWidget() && targetWidget() == parentWidget())
            parentWidget()->installEventFilter(this);
    } else if (event->type() == QEvent::ParentAboutToChange) {
        // The old parent is still set at this point, so its filter can be removed before
        // ParentChange installs one on the new parent.
        if (parentWidget() && targetWidget() == parentWidget())
            parentWidget()->removeEventFilter(this);
    }
    return QWidget::event(event);
}

bool CPopupLabel::eventFilter(QObject *object, QEvent *event)
{
    QWidget *target = targetWidget();
    if (object == target && isVisible()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Wheel:
        case QEvent::LayoutRequest:
        case QEvent::MacSizeChange:
        case QEvent::Scroll:
            // Let the target handle it first, then follow its new geometry.
            target->removeEventFilter(this);
            // With the filter still installed, this nested delivery would come back here and
            // recurse.
            QCoreApplication::sendEvent(target, event);
            updatePosition();
            target->installEventFilter(this);
            // The target already has the event; returning true keeps Qt from delivering it a
            // second time.
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(object, event);
}
