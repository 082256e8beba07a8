// Rotation, view commands, screen modes and the settings dock's visibility.
#include "MainWindow.h"

#include <CBaseGraphicsScene.h>
#include <CBaseGraphicsView.h>
#include <CBeforeAfterView.h>

QList<IViewInterface *> CMainWindow::imageViews() const
{
    return {ui.graphicsViewSingle, ui.graphicsViewDAfter, ui.graphicsViewDBefore};
}

bool CMainWindow::isCropToolInactive() const
{
    return true;
}

void CMainWindow::onEnteredFullScreenMode() {}
void CMainWindow::onExitedFullScreenMode() {}
void CMainWindow::onRotateLeft() {}
void CMainWindow::onRotateRight() {}
bool CMainWindow::rotateImage(bool)
{
    return false;
}
void CMainWindow::onChangeScreenMode() {}
void CMainWindow::onExitFullScreenMode() {}
void CMainWindow::onFullScreenMode() {}
void CMainWindow::onNormalScreenMode() {}
void CMainWindow::onScreenModeChanged() {}
void CMainWindow::onShowOrHideDockWidget() {}
void CMainWindow::showHideDockWidget(bool) {}
void CMainWindow::onPinUnpinDockWidget() {}
void CMainWindow::onDockTopLevelChanged() {}
void CMainWindow::onOnlineUserGuide() {}
void CMainWindow::onGettingStarted() {}
void CMainWindow::onVisitWebSite() {}
void CMainWindow::onGridOverlayToggled() {}
void CMainWindow::setVisibilityTiltShiftLines() {}
bool CMainWindow::isInFullScreen() const
{
    return isFullScreen();
}
void CMainWindow::placeFullScreenButton() {}
void CMainWindow::updateHideControlsAction() {}
void CMainWindow::updateShowHideControlsAction(bool) {}
void CMainWindow::updateGridOverlayAction() {}
void CMainWindow::updateScreenModeTexts() {}
void CMainWindow::sendMouseTrackingChangeToChildren(const QObjectList &) {}
