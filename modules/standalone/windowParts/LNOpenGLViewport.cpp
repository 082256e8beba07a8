/*
 * Puts an OpenGL surface into a scroll area and keeps it repainting along with the view around it.
 * installOn creates the surface without a parent; setViewport then reparents it, and event moves
 * the event filter to the new parent. From there eventFilter turns the parent's show, hide and
 * resize into repaints.
 */
#include "LNOpenGLViewport.h"

#include <DelayedCall.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QGraphicsView>

CLNOpenGLViewport::CLNOpenGLViewport(QWidget *parent) : QOpenGLWidget(parent)
{
    if (parent)
        parent->installEventFilter(this);
}

CLNOpenGLViewport::~CLNOpenGLViewport()
{
    if (QWidget *parent = parentWidget())
        parent->removeEventFilter(this);
}

bool CLNOpenGLViewport::installOn(QAbstractScrollArea *view)
{
    if (!view)
        return false;
    // Tested before the attribute, so a second call keeps the existing surface and still returns
    // true.
    if (qobject_cast<CLNOpenGLViewport *>(view->viewport()))
        return true;
    if (!QCoreApplication::testAttribute(Qt::AA_UseDesktopOpenGL))
        return false;
    view->setViewport(new CLNOpenGLViewport);
    // Partial updates of an OpenGL surface leave stale areas.
    if (auto *graphicsView = qobject_cast<QGraphicsView *>(view))
        graphicsView->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    return true;
}

bool CLNOpenGLViewport::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        CDelayedCall::invoke(0, this, "update", true);
        break;
    case QEvent::ParentChange:
        if (QWidget *parent = parentWidget())
            parent->installEventFilter(this);
        break;
    case QEvent::ParentAboutToChange:
        // parentWidget() is still the old parent here; by ParentChange it is the new one.
        if (QWidget *parent = parentWidget())
            parent->removeEventFilter(this);
        break;
    default:
        break;
    }
    return QOpenGLWidget::event(event);
}

bool CLNOpenGLViewport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            // Repaint now, not after the show or hide has settled.
            update();
            // update() only posts a request to the top-level window; delivering it here paints
            // before the parent handles its own event.
            QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
            break;
        case QEvent::Resize:
            update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
