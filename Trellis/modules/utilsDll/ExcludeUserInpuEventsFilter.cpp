/*
 * Blocks input by sitting as an event filter on another object and reporting the listed event
 * types as handled. The constructor makes the watched object the parent when it installs the
 * filter, and the destructor relies on that parent to undo it.
 */
#include "ExcludeUserInpuEventsFilter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QThread>

CExcludeUserInpuEventsFilter::CExcludeUserInpuEventsFilter(QObject *watched)
{
    if (!watched)
        return;
    // Qt allows neither a parent nor an event filter from another thread, so the filter then stays
    // without a parent and inactive.
    if (watched->thread() == thread() && thread() == QThread::currentThread()) {
        setParent(watched);
        watched->installEventFilter(this);
    } else if (watched != QCoreApplication::instance()) {
        // Waits on worker threads ask for the application object routinely;
        // anything else is a caller's mistake.
        qWarning("Logic error: can't install event filter in different thread");
    }
}

CExcludeUserInpuEventsFilter::~CExcludeUserInpuEventsFilter()
{
    // No parent means that nothing was installed, so there is nothing to remove.
    if (QObject *watched = parent())
        watched->removeEventFilter(this);
}

bool CExcludeUserInpuEventsFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched && event) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Close:
        case QEvent::ShortcutOverride:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
        case QEvent::Shortcut:
        case QEvent::GraphicsSceneMouseMove:
        case QEvent::GraphicsSceneMousePress:
        case QEvent::GraphicsSceneMouseRelease:
        case QEvent::GraphicsSceneMouseDoubleClick:
        case QEvent::GraphicsSceneContextMenu:
        case QEvent::GraphicsSceneDragEnter:
        case QEvent::GraphicsSceneDragMove:
        case QEvent::GraphicsSceneDragLeave:
        case QEvent::GraphicsSceneDrop:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
            // Returning true keeps the event from its target; ignoring it as well matters for
            // Close, where an ignored event leaves the window open.
            event->ignore();
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
