// Rotation, view commands, screen modes, the settings dock's visibility and
// the help links of the main window.
#include "MainWindow.h"

#include "MainWindowHelpers.h"
#include "MainWindowTopToolBar.h"

#include <CBaseGraphicsScene.h>
#include <CBaseGraphicsView.h>
#include <CBeforeAfterView.h>
#include <CEutilsPoints.h>
#include <CCorrectionModuleHost.h>
#include <DelayedCall.h>
#include <DockWidget.h>
#include <ICorrectionModuleInterface.h>
#include <IProcessEngine.h>
#include <Log.h>
#include <MessageBox.h>
#include <RedirectionLinks.h>
#include <TiltShiftCorrection.h>
#include <TiltShiftItemGroup.h>

#include <QtCore/QUrl>
#include <QtGui/QCursor>
#include <QtGui/QDesktopServices>
#include <QtGui/QResizeEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace {

// Rotation directions of the process engine, in clockwise quarter turns.
constexpr int kQuarterTurnClockwise = 1;
// Three clockwise quarter turns end where one counter-clockwise turn does, so a left turn is also
// a positive step: from rotation 0 the sum is 3, not -1.
constexpr int kQuarterTurnCounterClockwise = 3;
constexpr int kRotateQuestionHeight = 165;

// Help pages open only from a well-formed https address.
void openWebLink(ORVANE_NAMESPACE::CRedirectionLinks::orvaneLinkType type)
{
    const QString link = ORVANE_NAMESPACE::CRedirectionLinks::get(type);
    // Strict parsing makes a malformed link invalid instead of repairing it, so the check below
    // can refuse it.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        ORVANE_NAMESPACE::logError(QStringLiteral("Web link refused: ") + link);
        return;
    }
    QDesktopServices::openUrl(url);
}

} // namespace

QList<IViewInterface *> CMainWindow::imageViews() const
{
    return {ui.graphicsViewSingle, ui.graphicsViewDAfter, ui.graphicsViewDBefore};
}

bool CMainWindow::isCropToolInactive() const
{
    return host()->currentCorrectionId() != QLatin1String("Crop");
}

// The native full-screen notifications (macOS only; never installed on Linux,
// where the window switches itself).
void CMainWindow::onEnteredFullScreenMode() { onFullScreenMode(); }
void CMainWindow::onExitedFullScreenMode() { onNormalScreenMode(); }

void CMainWindow::onRotateLeft()
{
    // A step is recorded only after a rotation really ran; a declined question leaves the undo
    // history alone.
    if (rotateImage(false))
        recordUndoStep(QStringLiteral("Image is rotated to Left"));
}

void CMainWindow::onRotateRight()
{
    if (rotateImage(true))
        recordUndoStep(QStringLiteral("Image is rotated to Right"));
}

// Returns false with nothing changed when no picture is loaded, processing is running or the user
// declines. The checks and the question therefore come before the first call that alters state.
bool CMainWindow::rotateImage(bool clockwise)
{
    IProcessEngine *pe = engine();
    if (!pe || !pe->isPictureLoaded() || pe->isProcessingActive())
        return false;
    if (pe->hasCorrections(true)
        && !CMessageBox::rotateQuestion(
            this, tr("All your corrections will be reset. Do you want to rotate image?"), kRotateQuestionHeight))
        return false;
    // The engine still reports the old rotation here, so the turn is added by hand. Turning right
    // from 3 gives 3 + 1 = 4, which counts as 0; turning left from 1 gives 1 + 3 = 4, the same.
    const int direction = clockwise ? kQuarterTurnClockwise : kQuarterTurnCounterClockwise;
    // The defaults read the rotation modulo 4.
    CEutils::setDefaultKeystoningPoints(pe->currentImageRotation() + direction);
    host()->processUserActionAndNotify(emptyCorrectionId(), UserActivity::resetAndCloseAllTools(), QString());
    pe->rotateImageFromCurrentState(direction, ui.actionView_Double->isChecked());
    return true;
}

bool CMainWindow::isInFullScreen() const
{
    return isFullScreen();
}

// Toggles between the two modes. The way back depends on what onFullScreenMode stored on the way
// in: the maximized flag, the plain rectangle and the saved geometry.
void CMainWindow::onChangeScreenMode()
{
    if (isFullScreen()) {
        if (m_wasMaximized) {
            // The place it had, for a desktop whose maximised windows stay
            // where they are; the window manager, if any, then maximises.
            if (m_geometryBeforeFullScreen.isValid())
                setGeometry(m_geometryBeforeFullScreen);
            showMaximized();
        } else {
            showNormal();
            if (!m_savedGeometry.isEmpty())
                restoreGeometry(m_savedGeometry);
        }
        // Has to follow the restore above, because it clears m_savedGeometry.
        onNormalScreenMode();
    } else {
        // Has to come before the window is resized: it records the geometry and the maximized
        // flag, which would otherwise describe the full-screen window.
        onFullScreenMode();
        // Without a window manager the state alone moves nothing: the window
        // takes its screen's whole area itself, before the state is set (a
        // geometry set afterwards would drop the state again).
        if (QScreen *on = screen())
            setGeometry(on->geometry());
        showFullScreen();
    }
    ui.dockWidgetSettings->adjustDockHeight(false);
    if (isFullScreen())
        repaint();
}

void CMainWindow::onExitFullScreenMode()
{
    // Without this test the toggle would put a normal window into full screen.
    if (isInFullScreen())
        onChangeScreenMode();
}

void CMainWindow::onFullScreenMode()
{
    setUnifiedTitleAndToolBarOnMac(false);
    setActionEnabledByRule(ui.actionMinimize, false);
    // Two records of the place are kept: the saved geometry serves the return to a normal window,
    // the plain rectangle the return to a maximized one.
    m_savedGeometry = saveGeometry();
    m_wasMaximized = isMaximized();
    m_geometryBeforeFullScreen = geometry();
    if (isStandalone())
        ui.menuBar->hide();
    // Queued, so it runs once control is back in the event loop. On entry from onChangeScreenMode,
    // showFullScreen() has not been called yet, and a direct call would still read the old mode in
    // updateScreenModeTexts.
    QMetaObject::invokeMethod(this, "onScreenModeChanged", Qt::QueuedConnection);
}

void CMainWindow::onNormalScreenMode()
{
    setUnifiedTitleAndToolBarOnMac(true);
    setActionEnabledByRule(ui.actionMinimize, true);
    if (isStandalone())
        ui.menuBar->show();
    // Only the saved geometry is dropped; the maximized flag and the rectangle stay until the next
    // entry overwrites them.
    m_savedGeometry.clear();
    QMetaObject::invokeMethod(this, "onScreenModeChanged", Qt::QueuedConnection);
}

void CMainWindow::onScreenModeChanged()
{
    // The tool bar drops its hover state and lays itself out for the new size.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(ui.toolBar, &leave);
    // Old and new size are equal: the event only makes the bar run its resize handling, and the
    // bar's size does not change.
    QResizeEvent resize(ui.toolBar->size(), ui.toolBar->size());
    QCoreApplication::sendEvent(ui.toolBar, &resize);
    // Pending events are handled here, so other slots may run before the texts below are updated.
    QCoreApplication::processEvents();
    // Escape stays live in every mode: it cancels the current tool first.
    updateScreenModeTexts();
    sendMouseTrackingChangeToChildren(ui.toolBar->children());
    emit screenModeChanged();
}

void CMainWindow::updateScreenModeTexts()
{
    // The action's text names the mode a click leads to, while the button's checked state shows
    // the current one.
    const bool full = isInFullScreen();
    ui.actionFull_Screen->setText(QLatin1Char('&') + (full ? tr("Standard Display") : tr("Full Screen"))
                                  + QStringLiteral("     "));
    if (m_fullScreenButton) {
        m_fullScreenButton->setToolTip(toolbarTipText(ui.actionFull_Screen, QString()));
        m_fullScreenButton->setChecked(full);
    }
}

// Walks the widget tree depth first. A child that is not a widget is skipped together with
// everything below it.
void CMainWindow::sendMouseTrackingChangeToChildren(const QObjectList &children)
{
    for (QObject *child : children) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        QEvent event(QEvent::MouseTrackingChange);
        QCoreApplication::sendEvent(widget, &event);
        sendMouseTrackingChangeToChildren(widget->children());
    }
}

void CMainWindow::onShowOrHideDockWidget()
{
    if (ui.stackedWidget->currentWidget() == ui.pageImageBrowser)
        return;
    const QList<QDockWidget *> docks = dockWidgets();
    // One hidden dock is enough to show them all: with one of two visible, the first call shows
    // both and the next hides both. Floating docks count too.
    const bool show = std::any_of(docks.cbegin(), docks.cend(), [](QDockWidget *d) { return !d->isVisible(); });
    for (QDockWidget *dock : docks)
        dock->setVisible(show);
    updateShowHideControlsAction(true);
    // Changing the docks can resize the view, so the test of the cursor against the viewport is
    // put off.
    if (host()->currentCorrectionId() == QLatin1String("TiltShift"))
        CDelayedCall::invoke(10, this, "setVisibilityTiltShiftLines", true);
}

void CMainWindow::showHideDockWidget(bool show)
{
    for (QDockWidget *dock : dockedDockWidgets(dockWidgets()))
        dock->setVisible(show);
    updateShowHideControlsAction(true);
}

void CMainWindow::onPinUnpinDockWidget()
{
    // Each dock flips on its own: if one is shown and another hidden, they swap, unlike in
    // onShowOrHideDockWidget.
    for (QDockWidget *dock : dockedDockWidgets(dockWidgets()))
        dock->setVisible(!dock->isVisible());
    updateShowHideControlsAction(true);
}

void CMainWindow::onDockTopLevelChanged()
{
    const QList<QDockWidget *> docked = dockedDockWidgets(dockWidgets());
    // The container goes away once no dock is left in it, and comes back before its docks are
    // shown.
    ui.settingsWidgetWithButton->setVisible(!docked.isEmpty());
    for (QDockWidget *dock : docked)
        dock->show();
    updateShowHideControlsAction(false);
}

void CMainWindow::updateShowHideControlsAction(bool moveCursor)
{
    // The button and the action answer different questions. With a docked panel visible and a
    // floating one hidden, the button gets the style for shown docks while the action offers to
    // show controls.
    const QList<QDockWidget *> docked = dockedDockWidgets(dockWidgets());
    const bool dockedShown =
        std::any_of(docked.cbegin(), docked.cend(), [](QDockWidget *d) { return d->isVisible(); });
    ui.settingsExpandCollapseButton->setStyleSheet(settingsExpandCollapseStyle(dockedShown));
    const QList<QDockWidget *> docks = dockWidgets();
    // True means some dock is hidden, the same test onShowOrHideDockWidget uses, so the text
    // matches what that slot will do. It must be set before updateHideControlsAction reads it.
    ui.actionHide_Controls->setData(
        std::any_of(docks.cbegin(), docks.cend(), [](QDockWidget *d) { return !d->isVisible(); }));
    updateHideControlsAction();
    if (moveCursor)
        CDelayedCall::invoke(10, this, "updateCursorOverScene", true);
}

void CMainWindow::updateHideControlsAction()
{
    const QString text = ui.actionHide_Controls->data().toBool() ? tr("&Show Controls") : tr("&Hide Controls");
    ui.actionHide_Controls->setText(text);
    // Works on a copy, since remove() edits the string in place; the tool tip has no use for the
    // mnemonic mark.
    ui.actionHide_Controls->setToolTip(QString(text).remove(QLatin1Char('&')));
}

void CMainWindow::onGridOverlayToggled() { updateGridOverlayAction(); }

void CMainWindow::updateGridOverlayAction()
{
    ui.actionShowGridOverlay->setText(ui.actionShowGridOverlay->isChecked() ? tr("Hide Grid overlay")
                                                                            : tr("Show Grid overlay"));
    ui.actionShowGridOverlay->setToolTip(ui.actionShowGridOverlay->text());
}

void CMainWindow::setVisibilityTiltShiftLines()
{
    // The call can arrive late, after the tool has changed; the cast then gives null and nothing
    // happens.
    auto *module = dynamic_cast<CTiltShiftCorrection *>(host()->currentModule());
    CBaseGraphicsView *view = m_currentView;
    if (!module || !view || !module->itemGroup())
        return;
    const QPoint pos = view->viewport()->mapFromGlobal(QCursor::pos());
    // The far edges count as inside: in a viewport 800 wide, x = 800 still passes.
    const bool inside = pos.x() >= 0 && pos.y() >= 0 && pos.x() <= view->viewport()->width()
        && pos.y() <= view->viewport()->height();
    // Shows at full opacity, or fades out unless a line is being dragged.
    module->itemGroup()->setVisible(inside);
}

void CMainWindow::placeFullScreenButton()
{
    ::placeFullScreenButton(m_fullScreenButton, ui.toolBar, ui.imageBrowserPageToolbar);
    // In the browser's bar the button takes the corner the bar's last control
    // would reach: the bar keeps that room free of controls.
    if (QLayout *layout = ui.imageBrowserPageToolbar->layout()) {
        QMargins margins = layout->contentsMargins();
        const bool here = m_fullScreenButton && m_fullScreenButton->parentWidget() == ui.imageBrowserPageToolbar;
        // The margin only grows. A button 24 wide needs 30: a margin of 10 becomes 30, and the
        // next call finds 30 and leaves the layout alone.
        if (here && margins.right() < m_fullScreenButton->width() + 6) {
            margins.setRight(m_fullScreenButton->width() + 6);
            layout->setContentsMargins(margins);
            // The bar keeps its width: the folder path is fitted again here.
            updateFolderPathControl();
        }
    }
}

void CMainWindow::onOnlineUserGuide() { openWebLink(ORVANE_NAMESPACE::CRedirectionLinks::linkUserGuide); }
void CMainWindow::onGettingStarted() { openWebLink(ORVANE_NAMESPACE::CRedirectionLinks::linkAcademy); }
void CMainWindow::onVisitWebSite() { openWebLink(ORVANE_NAMESPACE::CRedirectionLinks::linkHome); }
