/*
 * Gives a window without a system frame its own placing and dragging. The first showEvent
 * registers the dialog with the script runner, sizes and centres it and schedules
 * sendNotification. A left press stores an offset that mouseMoveEvent applies until a release.
 */
#include "BaseDialog.h"

#include "DelayedCall.h"
#include "DrawingUtils.h"
#include "Scripting.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QShowEvent>

namespace ORVANE_NAMESPACE {

CBaseDialog::CBaseDialog(QWidget *parent)
    : QDialog(parent)
{
    // On Windows a translucent background works only on a frameless window.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags()
                   & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                       | Qt::WindowContextHelpButtonHint));
}

CBaseDialog::~CBaseDialog() = default;

QString CBaseDialog::getObjectName()
{
    return objectName();
}

bool CBaseDialog::canUseInAATSignalService() const
{
    return true;
}

void CBaseDialog::sendNotification()
{
    // An override returning false stops only this signal; showEvent registers the dialog
    // regardless.
    if (canUseInAATSignalService())
        emit Singleton<CScripting>::instance().resendSignal(this);
}

void CBaseDialog::moveToScreenCenter()
{
    adjustSize();
    moveWindowToScreenCenter(this, parentWidget());
}

void CBaseDialog::showEvent(QShowEvent *event)
{
    // A dialog shown again keeps its place and is not announced again.
    if (!m_firstShow)
        return;
    // Set the object name before the first show, since registration uses it.
    Singleton<CScripting>::instance().makeObjectScriptable(objectName(), this);
    m_firstShow = false;
    // The opening animation that macOS gives windows has no counterpart here.
    QDialog::showEvent(event);
    adjustSize();
    moveWindowToScreenCenter(this, parentWidget());
    CDelayedCall::invoke(100, this, "sendNotification", true);
}

void CBaseDialog::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // With a height of 30, a press at y 30 drags and one at 31 does not.
    if (m_dragAreaHeight != 0 && qRound(event->localPos().y()) > m_dragAreaHeight)
        return;
    m_dragging = true;
    // Pressing at (510, 320) on a dialog at (500, 300) stores (10, 20); moving to (600, 400) puts
    // it at (590, 380).
    m_dragOffset = QPoint(qRound(event->screenPos().x()), qRound(event->screenPos().y())) - pos();
}

void CBaseDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(QPoint(qRound(event->screenPos().x()), qRound(event->screenPos().y())) - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void CBaseDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace ORVANE_NAMESPACE
