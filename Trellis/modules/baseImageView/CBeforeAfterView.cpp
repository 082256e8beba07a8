/*
 * Shows the initial scene in place of the result while the middle button is held or a caller asks,
 * then restores the own scene, its scroll position and a fitted zoom. A set m_ownScene marks the
 * switched state: it blocks a second switch, and switchToThisScene does nothing without it.
 * m_switching mutes visible-rect handling during a swap, and requestVisibleRegionNow lifts it for
 * one request in each direction.
 */
#include "CBeforeAfterView.h"

#include "CBaseGraphicsScene.h"
#include "ICorrectionModuleHost.h"
#include "Log.h"
#include "ViewCoordinatesConverter.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QScrollBar>

CBeforeAfterView::CBeforeAfterView(QWidget *parent) : CBaseGraphicsView(parent)
{
    setBeforeView(false);
}

bool CBeforeAfterView::switchToOtherScene(const QPoint &viewPos)
{
    // Only while no correction tool is active.
    if (!m_host || m_host->currentCorrectionId() != emptyCorrectionId() || !m_otherScene)
        return false;
    if (m_ownScene)
        return false;
    CBaseGraphicsScene *current = imageScene();
    ASSERT(current != m_otherScene);
    // Refused while a scene item holds the mouse grab, because its remaining mouse events belong
    // to the current scene.
    if (!current || current->mouseGrabberItem())
        return false;

    setUpdatesEnabled(false);
    // Must run before the scene changes; the same three values go out with updateCenters both now
    // and on the way back.
    ViewCoordinatesConverter::anchorPoints(processEngine(), this, QPointF(viewPos), &m_offset, &m_beforeMousePoint,
                                           &m_afterMousePoint);
    setBeforeView(true);
    m_savedVertical = verticalScrollBar()->value();
    m_savedHorizontal = horizontalScrollBar()->value();
    m_ownScene = current;
    // Raised before attachScene and setZoom, so that passing scroll and zoom states are not taken
    // for the region to render.
    m_switching = true;
    // Only the single full view follows the other image's own fit.
    m_wasFit = fitToViewZoom() == zoom() && !otherVisibleView();
    QPoint loupeViewPos;
    const bool loupeClosed = attachScene(m_otherScene, &loupeViewPos);
    if (m_wasFit)
        setZoom(fitToViewZoom());
    emit updateCenters(this, m_offset, m_beforeMousePoint, m_afterMousePoint, true);
    // Ask at once for the initial image's visible region, then ignore scrolling while switched.
    requestVisibleRegionNow();
    m_switching = true;
    restartHiResTimer();
    emit switchedToOtherScene();
    if (loupeClosed) {
        emit mouseOnScenePoint(mapToScene(loupeViewPos), m_otherScene->isInitialScene(), false);
        emit mouseEnteredOnView(m_otherScene->isInitialScene());
    }
    setUpdatesEnabled(true);
    return true;
}

bool CBeforeAfterView::switchToThisScene()
{
    if (!m_ownScene)
        return false;
    ASSERT(m_ownScene != m_otherScene);
    setBeforeView(false);
    attachScene(m_ownScene, nullptr);
    if (m_wasFit) {
        setZoom(fitToViewZoom());
        m_wasFit = false;
    }
    // Restored only after scene and zoom, since a scroll bar clamps its value to the range it has
    // at that moment.
    verticalScrollBar()->setValue(m_savedVertical);
    horizontalScrollBar()->setValue(m_savedHorizontal);
    emit updateCenters(this, m_offset, m_beforeMousePoint, m_afterMousePoint, false);
    emit fitToViewZoomIsChanged(this);
    requestVisibleRegionNow();
    // Kept until here, so isShowingOtherScene is still true in slots reached by the signals above.
    m_ownScene.clear();
    restartHiResTimer();
    emit switchedToThisScene();
    return true;
}

void CBeforeAfterView::requestVisibleRegionNow()
{
    // Has to fall first, or the override below would drop the call.
    m_switching = false;
    resetVisibleImageRect();
    onVisibleRectChanged(false);
}

void CBeforeAfterView::onVisibleRectChanged(bool isDelayedRender)
{
    if (m_switching)
        return;
    CBaseGraphicsView::onVisibleRectChanged(isDelayedRender);
}

void CBeforeAfterView::mousePressEvent(QMouseEvent *event)
{
    CBaseGraphicsView::mousePressEvent(event);
    if (event->button() == Qt::MiddleButton)
        switchToOtherScene(event->pos());
}

void CBeforeAfterView::mouseReleaseEvent(QMouseEvent *event)
{
    CBaseGraphicsView::mouseReleaseEvent(event);
    // The release of whichever button ends the switch, not just the middle one.
    switchToThisScene();
}

void CBeforeAfterView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        // Qt sends a double click in place of the second press, so it has to start the switch like
        // a press.
        switchToThisScene();
        if (switchToOtherScene(event->pos()))
            return;
    }
    CBaseGraphicsView::mouseDoubleClickEvent(event);
}
