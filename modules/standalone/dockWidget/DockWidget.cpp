#include "DockWidget.h"

#include <DelayedCall.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QMoveEvent>
#include <QtGui/QScreen>


CDockWidget::CDockWidget(const QString &title, QWidget *ownerWindow, QWidget *parent)
    : QDockWidget(title, parent), m_ownerWindow(ownerWindow)
{
    installEventFilter(this);
}

CDockWidget::~CDockWidget() = default;

void CDockWidget::onHandleMouseRelease() {}

void CDockWidget::moveEvent(QMoveEvent *event)
{
    if (m_moveGuard) {
        QDockWidget::moveEvent(event);
        return;
    }
    m_moveGuard = true;
    QRect area;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        area |= screen->availableGeometry();
    if (!(m_ownerWindow && m_ownerWindow->isFullScreen())) {
        // The dock may hang off the left edge but for the margin; its corner
        // stays the margin away from the right and bottom edges.
        area.setLeft(area.left() + g_visibleMargin - width());
        area.setRight(area.right() - g_visibleMargin);
        area.setBottom(area.bottom() - g_visibleMargin);
    }
    if (area.contains(event->pos())) {
        QDockWidget::moveEvent(event);
    } else {
        event->ignore();
        move(event->oldPos());
    }
    m_moveGuard = false;
}

bool CDockWidget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::CursorChange:
        if (cursor().shape() == Qt::SizeVerCursor || cursor().shape() == Qt::SizeHorCursor)
            setCursor(Qt::ArrowCursor);
        break;
    case QEvent::Enter:
        if (watched == this)
            activateWindow();
        break;
    case QEvent::Leave:
        if (watched == this && parentWidget())
            parentWidget()->activateWindow();
        break;
    case QEvent::MouseButtonRelease:
        if (watched == this) {
            CDelayedCall::invoke(1000, this, "onHandleMouseRelease", true);
            m_moveGuard = false;
        }
        break;
    default:
        break;
    }
    return false;
}
