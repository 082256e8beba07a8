/*
 * Runs the main window in two modes, Standalone with a file browser, or as a plug-in whose host
 * owns the file. The constructor wires views, correction modules, tool bar, actions, settings
 * panel and scripting, in an order where later steps use what earlier ones made. After that it is
 * driven by signals: a change of tool reaches onCorrectionOrModuleStateIsChanged, which sets the
 * tool pane and the enabled actions, and view or zoom changes ask the engine for fresh detail.
 * User actions end in recordUndoStep, and undo hands the window its page and focus back through
 * deserializeOwnState. An application-wide event filter settles competing keys.
 */
#include "MainWindow.h"

#include "Application.h"

#include <CBaseGraphicsScene.h>
#include <CBaseGraphicsView.h>
#include <CZoomLevelLabel.h>
#include <CBeforeAfterView.h>
#include <CCorrectionModuleHost.h>
#include <CSettingsWidget.h>
#include <CUndoController.h>
#include <DockWidget.h>
#include <GestureManager.h>
#include <HiDpiPaletteToolButton.h>
#include <HandTool.h>
#include <ICorrectionModuleInterface.h>
#include <IProcessEngine.h>
#include <ZoomController.h>

#include <BeforeVsAfterSceneSwitcher.h>
#include <LNOpenGLViewport.h>
#include <MainWindowHelpers.h>
#include "MainWindowFilesNavigator.h"
#include <MainWindowTopToolBar.h>
#include <MainWindowUiLocker.h>
#include <TriangleSignWidget.h>

#include <ThumbnailsView.h>

#include <BackgroundSaver.h>
#include <CBaseCorrectionSettings.h>
#include <COutsidePanelWidget.h>
#include <ColorBubbleCESlider.h>
#include <NativeDialogs.h>
#include <PerformanceLogger.h>

#include <CAnamorphosisCorrection.h>
#include <CDistortionCorrection.h>
#include <CHorizonCorrection.h>
#include <HorizonSettings.h>
#include <CKeystoningCorrection.h>
#include <CropCorrection.h>
#include <TiltShiftCorrection.h>

#include <AboutDlg.h>
#include <DelayedCall.h>
#include <DrawingUtils.h>
#include <MacOSFunctions.h>
#include <MessageBox.h>
#include <Scripting.h>
#include <FileUtils.h>
#include <LanguageManager.h>
#include <Log.h>
#include <Settings.h>
#include <SharedUtils.h>
#include <storageLocation.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QItemSelectionModel>

#include <cmath>
#include <csignal>
#include <QtGui/QCursor>
#include <QtGui/QScreen>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QActionGroup>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QShortcut>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

using namespace ORVANE_NAMESPACE;

namespace {
// Compared with the application's mode in isStandalone() and availableDockHeight(); any other mode
// takes the plug-in branches.
constexpr int kStandaloneMode = 1;
const QString kKeystoningId = QStringLiteral("Keystoning");
const QString kHorizonId = QStringLiteral("Horizon");
const QString kCropId = QStringLiteral("Crop");
const QString kTiltShiftId = QStringLiteral("TiltShift");
// The id the host reports while no tool is open. Code here compares against it to tell "no tool"
// from a tool, so it must stay equal to the host's own value.
const QString kEmptyCorrectionId = QStringLiteral("Empty_Correction_ID");
} // namespace

namespace {

// The engine interface is not used as a QObject directly, while string-based connect() needs one.
// A missing engine gives null, which the callers test before they connect.
QObject *engineObject(IProcessEngine *engine)
{
    return engine ? engine->asQObject() : nullptr;
}

} // namespace

// The set-up calls depend on their order. setupViews makes the scene that setupCorrectionModules
// hands to the host; the modules must be registered before setupSettingsPanel passes
// host->modules() to the settings widget; setupScripting then finds panels with findChildren,
// which sees only widgets that already exist.
CMainWindow::CMainWindow(CApplication *application, QWidget *parent)
    : CBaseMainWindow(application, parent), m_app(application), m_gestureManager(new CGestureManager())
{
    // Creates every widget and action behind `ui`, so nothing that touches `ui` may come before
    // it.
    ui.setupUi(this);
    if (!useActionSave())
        ui.action_Save->setVisible(false);
    if (!isStandalone()) {
        ui.actionRecent_images->setEnabled(false);
        ui.actionRecent_images->setVisible(false);
    }
    // The file-browser pages, the recent menus and the background-saving strip
    // of the Standalone mode are wired by the browser's own set-up.
    if (isStandalone())
        setupFileBrowser();
    // Saving and quitting: the saving strip and the saver's reports.
    if (isStandalone())
        setupBackgroundSaving();

    connect(m_gestureManager, SIGNAL(panBy(int, int)), this, SLOT(onPanBy(int, int)));
    m_gestureManager->registerWidget(ui.graphicsViewSingle);
    m_gestureManager->registerWidget(ui.graphicsViewDBefore);
    m_gestureManager->registerWidget(ui.graphicsViewDAfter);
    // Gestures start switched off, since a Standalone window opens on the browser page.
    // onViewSingle and onViewDouble switch them on, and switchToImageBrowser switches them off
    // again.
    m_gestureManager->setEnabled(false);

    setMinimumSize(minimumSizeFor(QGuiApplication::primaryScreen()->availableGeometry()));

    m_resetAllButton = ui.dockWidgetSettings->addTitleButton(QStringLiteral("resetAllCorrections"));
    if (m_resetAllButton) {
        m_resetAllButton->setAttribute(Qt::WA_MouseTracking);
        m_resetAllButton->setAttribute(Qt::WA_Hover);
        m_resetAllButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_resetAllButton->setLayoutDirection(Qt::LeftToRight);
        QIcon icon;
        icon.addFile(QStringLiteral(":/icons/reset/local_reset_idle.svg"), QSize(12, 11), QIcon::Normal, QIcon::On);
        icon.addFile(QStringLiteral(":/icons/reset/local_reset_hover.svg"), QSize(12, 11), QIcon::Selected, QIcon::On);
        icon.addFile(QStringLiteral(":/icons/reset/local_reset_down.svg"), QSize(12, 11), QIcon::Active, QIcon::On);
        m_resetAllButton->setIcon(icon);
        m_resetAllButton->setIconSize(QSize(12, 11));
        connect(m_resetAllButton, SIGNAL(clicked()), this, SLOT(onResetAll()));
    }
    ui.bottomToolBar->hide();

    // Bottom bar spacing, drops, title, the hidden tool strip.
    ui.horizontalLayout->insertSpacing(1, 10);
    ui.horizontalLayout->insertSpacing(5, 10);
    ui.horizontalSpacer_b1->changeSize(13, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    setAcceptDrops(true);
    setOpenedFileTitle(QString());
    ui.correctionToolPane->hide();

    // The full-screen button of systems without a native full-screen mode.
    m_fullScreenButton = new QToolButton(ui.toolBar);
    m_fullScreenButton->setCheckable(true);
    m_fullScreenButton->setObjectName(QStringLiteral("actionFull_Screen_button"));
    m_fullScreenButton->setFocusPolicy(Qt::NoFocus);
    m_fullScreenButton->setFixedSize(39, 37);
    // The button only triggers the menu action, so button, menu entry and shortcut all run
    // onChangeScreenMode by the same path.
    connect(m_fullScreenButton, SIGNAL(clicked()), ui.actionFull_Screen, SLOT(trigger()));

    setupUpdateCheck();
    setupViews();
    setupCorrectionModules();
    setupToolBarAndNavigation();
    connect(&CZoomController::instance(), SIGNAL(zoomChanged(double, bool)), this, SLOT(onZoomChanged(double, bool)));
    setupActions();
    setupSettingsPanel();
    setupScripting();

    // The docks stay hidden until the first showEvent, which either restores their saved layout
    // or, on the browser page, keeps them hidden.
    for (QDockWidget *dock : dockWidgets())
        dock->hide();
    if (isStandalone())
        switchToImageBrowser(false);
    else
        onViewSingle();

    // findChildren returns only the sliders that exist at this moment, so this has to follow the
    // set-up of the settings panel.
    for (ColorBubbleCESlider *slider : findChildren<ColorBubbleCESlider *>())
        slider->setScrollArea(ui.scrollArea);
    // Qt knows Return on the main block and Enter on the keypad as two different keys, so each
    // gets a shortcut of its own to the same slot.
    new QShortcut(QKeySequence(Qt::Key_Return), this, SLOT(onApplyCorrectionByEnterKey()), nullptr,
                  Qt::WindowShortcut);
    new QShortcut(QKeySequence(Qt::Key_Enter), this, SLOT(onApplyCorrectionByEnterKey()), nullptr,
                  Qt::WindowShortcut);
    // Installed on the application, the filter sees the events of every object in the GUI thread,
    // not just this window's children. It reads `ui` members, so it goes in after the set-up, and
    // the destructor takes it out before anything else is torn down.
    qApp->installEventFilter(this);
    retranslateCustomUi();
    replaceUiLocker();
}

CMainWindow::~CMainWindow()
{
    qApp->removeEventFilter(this);
    // The history's steps capture this window: the engine's late output,
    // which outlives it, no longer updates them.
    if (QObject *engineQ = engineObject(engine()))
        disconnect(engineQ, SIGNAL(transformOutParamsChanged()), &CUndoController::instance(),
                   SLOT(onUpdateLastCommand()));
    // Only a Standalone window sends files to a saver; a plug-in window never
    // makes one, so it cannot quit the saver of another instance.
    if (isStandalone())
        CBackgroundSaver::instance().closeDaemon();
    // File browser: the thumbnail size and the disk cache.
    closeFileBrowser();
    // The locker and the gesture manager work on this window's widgets, so both are deleted here
    // by hand while those widgets still exist, before the base destructors run.
    delete m_uiLocker;
    m_uiLocker = nullptr;
    m_pageMarker.reset();
    delete m_gestureManager;
    m_gestureManager = nullptr;
}

// Without an application object the window counts as a plug-in window.
bool CMainWindow::isStandalone() const
{
    return m_app && m_app->applicationMode() == kStandaloneMode;
}

// Needs m_app to be set; unlike engine(), it has no null result for a missing application.
CCorrectionModuleHost *CMainWindow::host() const
{
    return m_app->correctionModuleHost();
}

IProcessEngine *CMainWindow::engine() const
{
    return m_app ? m_app->processEngine() : nullptr;
}

// Makes the new locker and connects it before the old one goes. After the swap the local pointer
// holds the previous locker, or null on the first call, where delete does nothing; Qt drops the
// connections of the deleted one by itself. The locker then blocks between the engine's
// processingStarted and processingFinished.
void CMainWindow::replaceUiLocker()
{
    auto *locker = new CMainWindowUiLocker(this);
    if (QObject *engineQ = engineObject(engine())) {
        connect(engineQ, SIGNAL(processingStarted()), locker, SLOT(block()));
        connect(engineQ, SIGNAL(processingFinished()), locker, SLOT(unblock()));
    }
    std::swap(locker, m_uiLocker);
    delete locker;
}

// The one list behind hiding, restoring and saving the docks; a dock added to the form takes part
// in those steps only when it is listed here.
QList<QDockWidget *> CMainWindow::dockWidgets() const
{
    return {ui.dockWidgetSettings};
}

// QRect::right() and bottom() lie one less than left + width and top + height, hence the + 1. A
// 1280 x 800 area gives 1008 x 729. At 1024 x 700 the height is too small, so the result is
// min(1024, 1000) x min(700, 530) = 1000 x 530; a 900 x 500 area gives 900 x 500, so the minimum
// never exceeds the screen.
QSize CMainWindow::minimumSizeFor(const QRect &available)
{
    const int w = available.right() - available.left() + 1;
    const int h = available.bottom() - available.top() + 1;
    if (w >= 1008 && h >= 729)
        return QSize(1008, 729);
    return QSize(qMin(w, 1000), qMin(h, 530));
}

void CMainWindow::setupViews()
{
    // The single view and the right-hand view of the double page share this one scene, so a result
    // shows in both without being loaded twice. The before scene is attached to the left-hand view
    // and is also the "other" scene that the two after views switch to for comparison.
    m_afterScene = new CBaseGraphicsScene(false, this);
    connect(m_afterScene, SIGNAL(sceneRectChanged(QRectF)), this, SLOT(onAfterSceneRectChanged(QRectF)));
    connect(m_afterScene, SIGNAL(loResUpdated()), this, SLOT(onAfterLoResUpdated()));
    m_beforeScene = new CBaseGraphicsScene(true, this);
    ui.graphicsViewDAfter->attachScene(m_afterScene);
    ui.graphicsViewSingle->attachScene(m_afterScene);
    ui.graphicsViewDBefore->attachScene(m_beforeScene);
    ui.graphicsViewDAfter->setOtherScene(m_beforeScene);
    ui.graphicsViewSingle->setOtherScene(m_beforeScene);
    ui.graphicsViewDBefore->setShowCaption(true);
    ui.graphicsViewDAfter->setShowCaption(true);

    for (QAbstractScrollArea *view : {static_cast<QAbstractScrollArea *>(ui.graphicsViewSingle),
                                       static_cast<QAbstractScrollArea *>(ui.graphicsViewDAfter),
                                       static_cast<QAbstractScrollArea *>(ui.graphicsViewDBefore)})
        CLNOpenGLViewport::installOn(view);
    connect(ui.graphicsViewSingle, SIGNAL(visibleRectChanged(bool, QString, QRect)), ui.pageSingleView,
            SLOT(update()));
    connect(ui.graphicsViewDAfter, SIGNAL(visibleRectChanged(bool, QString, QRect)), ui.widgetGVAfter,
            SLOT(update()));
    connect(ui.graphicsViewDBefore, SIGNAL(visibleRectChanged(bool, QString, QRect)), ui.widgetGVBefore,
            SLOT(update()));
    for (CBeforeAfterView *view : {ui.graphicsViewSingle, ui.graphicsViewDAfter}) {
        connect(view, SIGNAL(switchedToThisScene()), this, SLOT(onAfterViewIsSwithedToThisScene()));
        connect(view, SIGNAL(switchedToOtherScene()), this, SLOT(onAfterViewIsSwithedToOtherScene()));
    }
    IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr;
    if (QObject *engineQ = engineObject(engine)) {
        // engineQ is the context object of the lambda below, so Qt drops that connection when the
        // engine is destroyed and the captured pointer is not used after that.
        for (CBaseGraphicsView *view : {static_cast<CBaseGraphicsView *>(ui.graphicsViewSingle),
                                        ui.graphicsViewDBefore,
                                        static_cast<CBaseGraphicsView *>(ui.graphicsViewDAfter)}) {
            connect(engineQ, SIGNAL(processingStarted()), view, SLOT(onProcessingStarted()));
            connect(engineQ, SIGNAL(processingFinished()), view, SLOT(onProcessingFinished()));
            // A view asks for its detail tile inside its zoom change, before
            // the zoom controller tells the window: the engine picks the
            // tile's level from the zoom it knows at that request.
            connect(view, &CBaseGraphicsView::zoomFactorChanged, engineQ, [engine](double f) {
                // Zero and negative factors are held back from the engine. The factor here is a
                // fraction, as in onZoomChanged, which divides its percentage by 100 before the
                // same call: 50 percent reaches the engine as 0.5 on both ways.
                if (f > 0)
                    engine->setZoomFactor(f);
            });
        }
    }

    CZoomController &zoom = CZoomController::instance();
    zoom.setProcessEngine(engine);
    // The lambda's reference to the zoom controller is to the singleton, and the shortcuts connect
    // to that object directly, so nothing here outlives what it refers to.
    auto zoomShortcut = [this, &zoom](const char *keys, const char *slot) {
        auto *shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, SIGNAL(activated()), &zoom, slot);
    };
    zoomShortcut("Ctrl+-", SLOT(onZoomMinus()));
    zoomShortcut("Ctrl++", SLOT(onZoomPlus()));
    // On many keyboards plus is Shift and the = key, so Ctrl+= lets the user zoom in without
    // holding Shift.
    zoomShortcut("Ctrl+=", SLOT(onZoomPlus()));
    zoom.registerView(ui.graphicsViewSingle, 0);
    zoom.registerView(ui.graphicsViewDBefore, 0);
    zoom.registerView(ui.graphicsViewDAfter, 1);

    CHandTool &hand = CHandTool::instance();
    hand.setProcessEngine(engine);
    hand.registerView(ui.graphicsViewSingle);
    hand.registerView(ui.graphicsViewDBefore);
    hand.registerView(ui.graphicsViewDAfter);

    if (QObject *engineQ = engineObject(engine)) {
        connect(engineQ, SIGNAL(processingError(int)), this, SLOT(onImageProcessingError(int)));
        // Directly connected slots of one signal run in the order they were connected, so
        // onFinishImageProcessing completes before a quit kept during the processing is carried
        // out by the next connection.
        connect(engineQ, SIGNAL(processingFinished()), this, SLOT(onFinishImageProcessing()));
        connect(engineQ, SIGNAL(processingFinished()), this, SLOT(quitIfAskedDuringProcessing()));
        connect(engineQ, SIGNAL(ceParamsChanged()), this, SLOT(onEngineParametersChanged()));
        connect(engineQ, SIGNAL(rotationProcessed(RotationDirection)), this, SLOT(onEngineParametersChanged()));
        // The end of a background save decides whether its edit is saved or work to lose again.
        connect(engineQ, SIGNAL(backgroundSaveEnded(quint64,bool)), this, SLOT(onEngineParametersChanged()));
        connect(engineQ, SIGNAL(localSaveEnded(quint64,bool,QString)), this,
                SLOT(onLocalSaveEnded(quint64,bool,QString)));
        connect(engineQ, SIGNAL(backgroundSaveEnded(quint64,bool)), this, SLOT(lookAtLeaveWait()));
        // A state handed back by undo, redo or Escape changes the parameters
        // without a change signal of the engine's.
        connect(CUndoController::instance().undoStack(), &QUndoStack::indexChanged, this,
                &CMainWindow::onEngineParametersChanged);
        connect(engineQ, SIGNAL(initialImageSizeChanged(QSize)), this, SLOT(onInitialImageSizeChanged(QSize)));
    }
    // The host's signal is what starts the whole refresh of tool pane, zoom limits and enabled
    // actions.
    connect(host(), SIGNAL(correctionOrModuleStateIsChanged()), this,
            SLOT(onCorrectionOrModuleStateIsChanged()));
}

void CMainWindow::setupCorrectionModules()
{
    CCorrectionModuleHost *host = this->host();
    // The host gets the after scene before the first module is registered, so a module never meets
    // a host without one.
    host->setAfterScene(m_afterScene);
    host->registerModule(new CDistortionCorrection());
    host->registerModule(new CAnamorphosisCorrection());

    CUndoController &undo = CUndoController::instance();
    undo.setApplicationInterface(m_app);
    // The window's form state, the engine's parameters, the modules' state.
    undo.registerObject(static_cast<SerializableUiImpl *>(this));
    if (IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr)
        undo.registerObject(engine);
    undo.registerObject(host);

    host->registerModule(new CHorizonCorrection(nullptr));
    host->registerModule(new CKeystoningCorrection(nullptr));
    host->registerModule(new CTiltShiftCorrection());
    auto *crop = new CCropCorrection();
    // The crop module shows sizes that depend on the view, so this window emits the signal after a
    // zoom, a change of view page, a resize and a change of the image size setting.
    connect(this, SIGNAL(updateCropSizeLabelUnits()), crop, SLOT(onUpdateCropSizeLabelUnits()));
    host->registerModule(crop);

    // The views' references come after the modules.
    IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr;
    QObject *engineQ = engineObject(engine);
    ui.graphicsViewDBefore->setOwningWindow(this);
    ui.graphicsViewDBefore->setProcessEngine(engine);
    // Here the request for detail is closed into a loop: a view reports the part of the picture it
    // shows, and the engine works out the high-resolution image for that rectangle.
    if (engineQ)
        connect(ui.graphicsViewDBefore, SIGNAL(visibleRectChanged(bool, QString, QRect)), engineQ,
                SLOT(processHiResImage(bool, QString, QRect)));
    // Only the two after views are given the module host; the before view shows the untouched
    // input and takes no part in corrections.
    for (CBeforeAfterView *view : {ui.graphicsViewDAfter, ui.graphicsViewSingle}) {
        view->setCorrectionModuleHost(host);
        view->setOwningWindow(this);
        view->setProcessEngine(engine);
        if (engineQ)
            connect(view, SIGNAL(visibleRectChanged(bool, QString, QRect)), engineQ,
                    SLOT(processHiResImage(bool, QString, QRect)));
    }
    CHandTool &hand = CHandTool::instance();
    for (CBaseGraphicsView *view : {ui.graphicsViewDBefore, static_cast<CBaseGraphicsView *>(ui.graphicsViewDAfter),
                                    static_cast<CBaseGraphicsView *>(ui.graphicsViewSingle)})
        connect(view, SIGNAL(moveCentersToPointOfScene(IViewInterface *, QPointF)), &hand,
                SLOT(onMoveCentersToPointOfScene(IViewInterface *, QPointF)));
}

// In plug-in mode this strips tool bar and Edit menu; in Standalone mode it makes the navigator
// and connects rotation. What follows the two branches is common to both. The stripping must come
// first, because the last line adds whatever is left in the tool bar to the window.
void CMainWindow::setupToolBarAndNavigation()
{
    if (!isStandalone()) {
        // The host owns the file: no open, save-as, rotation, navigation or close.
        const QList<QAction *> stripped = {ui.action_Open, ui.actionSave_As, ui.actionRotate_Left,
                                           ui.actionRotate_Right, ui.actionSwitchToPrevFile,
                                           ui.actionSwitchToNextFile, ui.action_Close};
        QList<QAction *> separators;
        // actions() returns a list by value, so removing actions from the tool bar inside the loop
        // does not disturb the iteration.
        for (QAction *action : ui.toolBar->actions()) {
            if (stripped.contains(action))
                ui.toolBar->removeAction(action);
            else if (action->isSeparator())
                separators.append(action);
        }
        // Takes out the separators that the stripped actions would leave stranded: the first one,
        // then three from the end. With five, S1 goes and then S5, S4 and S3, which leaves S2.
        // With fewer than four in all, the remaining turns assert and go on, so a change of the
        // form's tool bar has to be matched here.
        if (!separators.isEmpty()) {
            ui.toolBar->removeAction(separators.takeFirst());
            for (int turn = 0; turn < 3; ++turn) {
                if (separators.isEmpty()) {
                    ASSERT(false);
                    continue;
                }
                ui.toolBar->removeAction(separators.takeLast());
            }
        }
        ui.menu_Edit->removeAction(ui.actionRotate_Left);
        ui.menu_Edit->removeAction(ui.actionRotate_Right);
        for (QAction *action : ui.menu_Edit->actions()) {
            if (action->isSeparator())
                ui.menu_Edit->removeAction(action);
        }
    } else {
        // Navigation and scripting: previous/next image, also on Left and Right.
        delete m_filesNavigator;
        // Only this branch makes the navigator, so retranslateCustomUi tests the pointer before it
        // builds the navigation tool tips. Any earlier navigator has just been deleted, and its
        // connections went with it.
        m_filesNavigator = new CMainWindowFilesNavigator(this);
        connect(ui.actionRotate_Left, SIGNAL(triggered()), this, SLOT(onRotateLeft()));
        connect(ui.actionRotate_Right, SIGNAL(triggered()), this, SLOT(onRotateRight()));
        connect(ui.actionSwitchToPrevFile, SIGNAL(triggered()), m_filesNavigator, SLOT(triggerPrevFromUi()));
        connect(ui.actionSwitchToNextFile, SIGNAL(triggered()), m_filesNavigator, SLOT(triggerNextFromUi()));
        // The last argument is the direction, false for the previous and true for the next file,
        // the same meaning as in shortcutKey().
        m_filesNavigator->setNavigationShortcut(ui.actionSwitchToPrevFile, QKeySequence(Qt::Key_Left), false);
        m_filesNavigator->setNavigationShortcut(ui.actionSwitchToNextFile, QKeySequence(Qt::Key_Right), true);
    }

    // An action group is exclusive by default, so choosing one view in the menu or tool bar
    // unchecks the other.
    auto *viewGroup = new QActionGroup(this);
    viewGroup->addAction(ui.actionView_Single);
    viewGroup->addAction(ui.actionView_Double);
    // The key must be set before the scene switcher is made below, since the switcher is given the
    // action's shortcut at construction.
    ui.actionCompareBeforeVsAfter->setShortcut(QKeySequence(QStringLiteral("D")));
    auto *compareButton = qobject_cast<QAbstractButton *>(ui.toolBar->widgetForAction(ui.actionCompareBeforeVsAfter));
    if (!compareButton) {
        ASSERT(false);
    } else {
        // The switcher receives the address of m_currentView, not its value, so it works on
        // whichever view onViewSingle or onViewDouble set last without being told.
        m_sceneSwitcher =
            new CBeforeVsAfterSceneSwitcher(compareButton, ui.actionCompareBeforeVsAfter->shortcut(), &m_currentView);
        // Holding the button shows the before picture and letting go brings the result back.
        // sceneChanged then sets the action's check mark, so it follows the picture shown even if
        // the switch came from elsewhere.
        connect(compareButton, SIGNAL(pressed()), m_sceneSwitcher, SLOT(switchFromAfterToBefore()));
        connect(compareButton, SIGNAL(released()), m_sceneSwitcher, SLOT(switchFromBeforeToAfter()));
        connect(compareButton, SIGNAL(toggled(bool)), m_sceneSwitcher, SLOT(switchScene(bool)));
        connect(m_sceneSwitcher, SIGNAL(sceneChanged(bool)), ui.actionCompareBeforeVsAfter, SLOT(setChecked(bool)));
    }
    connect(ui.actionShowGridOverlay, SIGNAL(toggled(bool)), this, SLOT(onGridOverlayToggled()));
    connect(ui.actionShowGridOverlay, SIGNAL(toggled(bool)), ui.graphicsViewDAfter, SLOT(showGridOverlay(bool)));
    connect(ui.actionShowGridOverlay, SIGNAL(toggled(bool)), ui.graphicsViewSingle, SLOT(showGridOverlay(bool)));
    ui.bottomToolBar->addWidget(ui.bottomWidget);
    // Removing the button and adding it again moves it to the end of the row, behind the items the
    // form placed after it.
    ui.horizontalLayout->removeWidget(ui.saveButton);
    ui.horizontalLayout->addWidget(ui.saveButton);
    // Qt lets an action's shortcut work only through a visible widget that holds the action. With
    // the actions added to the window as well, their keys keep working while the tool bar is
    // hidden.
    addActions(ui.toolBar->actions());
}

// Sets the shortcuts, the first enabled states and the slots of the menu and button actions.
// Everything that depends on an open image starts disabled and is released later, mainly by
// onCorrectionOrModuleStateIsChanged.
void CMainWindow::setupActions()
{
    ui.action_Preferences->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    ui.actionFitToZoom->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    ui.actionOneByOneZoom->setShortcut(QKeySequence(QStringLiteral("Ctrl+1")));
    ui.actionOnline_User_Guide->setShortcut(QKeySequence(QStringLiteral("Ctrl+/")));
    ui.actionUndo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    ui.actionRedo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Y")));
    // A desktop without its own full-screen binding (plain X11) gets F11.
    QKeySequence fullScreenKeys(QKeySequence::FullScreen);
    if (fullScreenKeys.isEmpty())
        fullScreenKeys = QKeySequence(Qt::Key_F11);
    ui.actionFull_Screen->setShortcut(fullScreenKeys);
    auto *help = new QShortcut(QKeySequence(QStringLiteral("Ctrl+?")), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, SIGNAL(activated()), ui.actionOnline_User_Guide, SLOT(trigger()));
    connect(ui.actionMinimize, SIGNAL(triggered()), this, SLOT(onMinimize()));
    ui.action_Exit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // While processing keeps Exit disabled, Ctrl+Q is kept and carried out when the
    // processing ends: a quit is never dropped.
    m_deferredQuitShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this);
    m_deferredQuitShortcut->setContext(Qt::WindowShortcut);
    m_deferredQuitShortcut->setEnabled(false);
    connect(ui.action_Exit, &QAction::changed, this, [this] {
        // The two Ctrl+Q bindings must never be enabled together: Qt reports a key with two active
        // shortcuts as ambiguous and triggers neither. The deferred one is therefore on exactly
        // while Exit is off.
        m_deferredQuitShortcut->setEnabled(!ui.action_Exit->isEnabled());
        // The views allow closing a moment after the processing ended: a quit
        // kept in that moment goes now, not at some later end of processing.
        if (ui.action_Exit->isEnabled())
            quitIfAskedDuringProcessing();
    });
    connect(m_deferredQuitShortcut, &QShortcut::activated, this, [this] {
        // The key press only leaves a mark. The quit itself goes through
        // quitIfAskedDuringProcessing, called at the end of processing or as soon as Exit is
        // enabled again, whichever comes first.
        m_quitAfterProcessing = true;
        // The Save As this key opened stays confirmed for the quit carried out later.
        m_deferredQuitConfirmsSaveAs = m_deferredQuitConfirmsSaveAs || m_saveAsConfirmedForInput;
    });
    m_escapeShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escapeShortcut->setContext(Qt::WindowShortcut);
    connect(m_escapeShortcut, SIGNAL(activated()), this, SLOT(onKeyEscPressed()));
    ui.action_Exit->setText(tr("&Exit"));
    ui.action_Preferences->setText(tr("&Preferences"));

    if (useActionSave())
        ui.action_Save->setEnabled(false);
    ui.saveButton->setEnabled(false);
    ui.action_Close->setEnabled(false);
    // Added to the window for the same reason as the tool bar's actions: a plug-in window hides
    // its menu bar, and the menu shortcuts would stop with it.
    addActions(ui.menuBar->actions());
    addAction(ui.actionCrop);
    addAction(ui.actionUndo);
    QUndoStack *stack = CUndoController::instance().undoStack();
    connect(stack, SIGNAL(canUndoChanged(bool)), ui.actionUndo, SLOT(setEnabled(bool)));
    // The stack signals only changes of canUndo and canRedo, not the state at the time of
    // connecting, so the first state of both actions is set by hand.
    ui.actionUndo->setEnabled(false);
    addAction(ui.actionRedo);
    connect(stack, SIGNAL(canRedoChanged(bool)), ui.actionRedo, SLOT(setEnabled(bool)));
    ui.actionRedo->setEnabled(false);

    if (useActionSave())
        connect(ui.action_Save, SIGNAL(triggered()), this, SLOT(saveOpenedFile()));
    connect(ui.actionSave_As, SIGNAL(triggered()), this, SLOT(saveOpenedFileAsSlot()));
    connect(ui.action_Close, SIGNAL(triggered()), this, SLOT(closeOpenedFile()));
    connect(ui.action_Open, SIGNAL(triggered()), this, SLOT(saveOldAndOpenNewFile()));
    connect(ui.actionOpen_Folder, SIGNAL(triggered()), this, SLOT(onOpenFolder()));
    connect(ui.actionOpen_Folder_2, SIGNAL(triggered()), this, SLOT(onOpenFolder()));
    connect(ui.action_Exit, SIGNAL(triggered()), this, SLOT(closeApp()));
    connect(ui.action_Preferences, SIGNAL(triggered()), this, SLOT(onPreferences()));
    connect(ui.actionView_Single, SIGNAL(triggered()), this, SLOT(onViewSingleManually()));
    connect(ui.actionView_Double, SIGNAL(triggered()), this, SLOT(onViewDoubleManually()));
    connect(ui.actionFitToZoom, SIGNAL(triggered()), &CZoomController::instance(), SLOT(onFit()));
    connect(ui.actionOneByOneZoom, SIGNAL(triggered()), &CZoomController::instance(), SLOT(onZoomDefault()));
    connect(ui.actionFull_Screen, SIGNAL(triggered()), this, SLOT(onChangeScreenMode()));
    connect(ui.actionHide_Controls, SIGNAL(triggered()), this, SLOT(onShowOrHideDockWidget()));
    connect(ui.actionOnline_User_Guide, SIGNAL(triggered()), this, SLOT(onOnlineUserGuide()));
    connect(ui.actionGetting_started, SIGNAL(triggered()), this, SLOT(onGettingStarted()));
    connect(ui.actionVisit_web_site, SIGNAL(triggered()), this, SLOT(onVisitWebSite()));
    // These connections emit triggered() directly instead of calling trigger(), so whether the
    // action is enabled plays no part. What holds the buttons back is their own enabled state or
    // that of the bottom bar they sit in.
    connect(ui.pushButtonHelp, SIGNAL(clicked()), ui.actionOnline_User_Guide, SIGNAL(triggered()));
    connect(ui.pushButtonPreferences, SIGNAL(clicked()), ui.action_Preferences, SIGNAL(triggered()));
    connect(ui.cancelButton, SIGNAL(clicked()), ui.action_Exit, SIGNAL(triggered()));
    if (useActionSave())
        connect(ui.saveButton, SIGNAL(clicked()), ui.action_Save, SIGNAL(triggered()));
    connect(ui.actionUndo, SIGNAL(triggered()), this, SLOT(onUndo()));
    connect(ui.actionRedo, SIGNAL(triggered()), this, SLOT(onRedo()));
    connect(ui.actionCrop, SIGNAL(triggered()), this, SLOT(onCropTool()));
}

// The dock's width depends on the current language, so this runs again after every change of
// language. For a width of 300, the title bar and dock are fixed at 300, while scroll area and
// settings widget may range from 288 to 300.
void CMainWindow::applyDockWidth()
{
    const int w = CDockWidget::currentLanguageWidth();
    if (QWidget *title = ui.dockWidgetSettings->titleBarWidget()) {
        title->setFixedSize(w, CDockWidget::g_titleHeight);
        title->updateGeometry();
    }
    ui.dockWidgetSettings->setFixedWidth(w);
    ui.scrollArea->setMinimumWidth(w - 12);
    ui.scrollArea->setMaximumWidth(w);
    ui.settingsWidget->setMinimumWidth(w - 12);
    ui.settingsWidget->setMaximumWidth(w);
}

void CMainWindow::setupSettingsPanel()
{
    CCorrectionModuleHost *host = this->host();
    // Takes the modules as they are now, so a module registered after this call would have no
    // place in the panel.
    ui.settingsWidget->setCorrectionModules(host->modules(), host);
    connect(ui.settingsWidget, SIGNAL(heightIsChanged(int)), ui.dockWidgetSettings, SLOT(onWidgetHeightChanged(int)));
    ui.dockWidgetSettings->setMainWindow(this);
    connect(this, SIGNAL(resizeSignal()), ui.dockWidgetSettings, SLOT(adjustDockHeight()));
    connect(ui.dockWidgetSettings, SIGNAL(topLevelChanged(bool)), this, SLOT(onDockTopLevelChanged()));
    applyDockWidth();
    onShowImageSizePropertyIsChanged();
    // A negative colour means "use the stored one", and false keeps it from being written back.
    setBackgroundColor(-1, false);

    IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr;
    // The engine's output parameters can arrive after an undo step has been recorded, so the
    // controller brings its last step up to date then. The destructor takes down exactly this
    // connection.
    if (QObject *engineQ = engineObject(engine))
        connect(engineQ, SIGNAL(transformOutParamsChanged()), &CUndoController::instance(),
                SLOT(onUpdateLastCommand()));
}

// Gives scripts access to the window, the engine, the modules and the settings panels under fixed
// names or under the objects' own names. Changing an object name in the form or a module's key
// therefore also changes what a script has to write.
void CMainWindow::setupScripting()
{
    CScripting &scripting = CScripting::instance();
    // The end of a script test closes the window through the normal close(), so the usual close
    // handling still runs.
    connect(&scripting, SIGNAL(testFinished()), this, SLOT(close()));
    connect(&scripting, SIGNAL(createUndoCommandForSlider(const QString &)), this,
            SLOT(scriptSliderUndoHelper(const QString &)));
    CMessageBox::initializeScripting();
    // Scripts run only when given on the program's own command line.
    scripting.makeObjectScriptable(QStringLiteral("mainWindow"), this);
    if (QObject *engineQ = engineObject(engine()))
        scripting.makeObjectScriptable(QStringLiteral("processEngine"), engineQ);
    scripting.makeObjectScriptable(QStringLiteral("undoController"), &CUndoController::instance());
    scripting.makeObjectScriptable(QStringLiteral("nativeDialogs"), &CNativeDialogs::instance());
    scripting.makeObjectScriptable(QStringLiteral("performanceLogger"), CPerformanceLogger::instance().data());
    // The report folder comes from the script run, so an ordinary start leaves the logger's own
    // setting alone.
    if (scripting.isScriptingMode())
        CPerformanceLogger::instance()->setReportFolder(scripting.reportFolder());
    scripting.makeObjectScriptable(QStringLiteral("application"), m_app);
    for (COutsidePanelWidget *panel : findChildren<COutsidePanelWidget *>())
        scripting.makeObjectScriptable(panel->objectName(), panel);
    for (ICorrectionModuleInterface *module : host()->modules())
        scripting.makeObjectScriptable(module->serializableInterface()->key(), module->qobject());
    for (CBaseCorrectionSettings *settings : findChildren<CBaseCorrectionSettings *>())
        scripting.makeObjectScriptable(settings->objectName(), settings);
}

// Sets the texts that the form's own retranslateUi cannot know: composed tool tips, the empty-list
// texts and those that depend on state. It runs at the end of the constructor and after each
// retranslateUi, which has just put the plain form texts back.
void CMainWindow::retranslateCustomUi()
{
    applyDockWidth();
    ui.recentFilesView->m_emptyText = tr("You have no image history yet");
    ui.imageBrowserView->m_emptyText = tr("No image found in current directory");

    if (m_filesNavigator) {
        // Navigation and scripting.
        ui.actionSwitchToPrevFile->setToolTip(
            formatToolbarTip(ui.actionSwitchToPrevFile->text(), m_filesNavigator->shortcutKey(false), QString()));
        ui.actionSwitchToNextFile->setToolTip(
            formatToolbarTip(ui.actionSwitchToNextFile->text(), m_filesNavigator->shortcutKey(true), QString()));
        ui.openImageButton->setToolTip(ui.action_Open->toolTip());
        ui.openFolderButton->setToolTip(ui.actionOpen_Folder->toolTip());
    }
    ui.actionView_Single->setToolTip(formatToolbarTip(tr("Display corrected and initial image one behind the other"),
                                                      ui.actionCompareBeforeVsAfter->shortcut(),
                                                      tr("Press \"%1\" to toggle")));
    ui.actionShowGridOverlay->setToolTip(ui.actionShowGridOverlay->text());
    ui.actionCrop->setToolTip(toolbarTipText(ui.actionCrop));
    if (m_fullScreenButton)
        m_fullScreenButton->setToolTip(toolbarTipText(ui.actionFull_Screen));
    updateCloseActionToolTip(ui.action_Close);
    updateHideControlsAction();
    updateGridOverlayAction();
    if (m_resetAllButton) {
        m_resetAllButton->setToolTip(tr("Reset all tools"));
        m_resetAllButton->setText(tr("Reset all"));
    }
    updateScreenModeTexts();
    retranslateFileBrowser();
    applyLanguageTweaks();
}

// Adds trailing spaces to some menu texts for two languages at scalings of 1.5 and 2.5. For
// language 1031 at 1.5, Preferences gets 20 spaces and the grid entry 10; at 2.5 both get 10.
// Other scalings add none. The spaces are appended to the current text, so this may only follow
// retranslateUi, which resets the texts; otherwise they would pile up with each call.
void CMainWindow::applyLanguageTweaks()
{
    const unsigned int language = CLanguageManager::instance()->currentLanguageNumber();
    const double scaling = systemScalingFactor();
    ui.menu_Edit->setProperty("lang", int(language));
    auto pad = [](QAction *action, int spaces) { action->setText(action->text() + QString(spaces, QLatin1Char(' '))); };
    if (language == 1036) {
        if (qFuzzyCompare(scaling, 1.5)) {
            pad(ui.actionShowGridOverlay, 10);
            pad(ui.actionOpen_Folder_2, 10);
        } else if (qFuzzyCompare(scaling, 2.5)) {
            pad(ui.actionShowGridOverlay, 5);
            pad(ui.actionOpen_Folder_2, 5);
        }
        // Qt does not look at a style sheet's property selectors again when a dynamic property
        // changes, so the menu's style has to be applied anew after "lang" is set.
        reapplyWidgetQss(*ui.menu_Edit);
    } else if (language == 1031) {
        ui.menu_Edit->setProperty("scaling", scaling);
        if (qFuzzyCompare(scaling, 1.5)) {
            pad(ui.action_Preferences, 20);
            pad(ui.actionShowGridOverlay, 10);
        } else if (qFuzzyCompare(scaling, 2.5)) {
            pad(ui.action_Preferences, 10);
            pad(ui.actionShowGridOverlay, 10);
        }
        reapplyWidgetQss(*ui.menu_Edit);
    }
}

// Slots of the views and the engine.

void CMainWindow::setBackgroundColor(int color, bool saveChanges)
{
    CSettings settings;
    if (color < 0)
        color = settings.value(QStringLiteral("sceneBackgroundColor"), 27).toInt();
    // Clamped before it is used and saved, so a stored value stays within 0 to 255 whatever was
    // passed: 300 becomes 255. A negative argument has already been replaced by the stored colour,
    // or by 27 if none is stored.
    color = qBound(0, color, 255);
    ui.stackedWidget->setStyleSheet(QString::fromLatin1(g_mainWindowBackgroundStyle).arg(color));
    const QBrush brush(QColor(color, color, color, 255));
    ui.graphicsViewSingle->setBackgroundBrush(brush);
    ui.graphicsViewDAfter->setBackgroundBrush(brush);
    ui.graphicsViewDBefore->setBackgroundBrush(brush);
    if (saveChanges)
        settings.setValue(QStringLiteral("sceneBackgroundColor"), color);
}

void CMainWindow::onInitialImageSizeChanged(QSize size)
{
    m_initialImageSize = size;
    updateImageSizeLabels();
}

// The zoom arrives as a percentage and the engine wants a fraction, so 150 becomes 1.5. The level
// label appears only for a zoom made by the user, not for one that follows from a fit or a resize,
// and it drops the decimals: 66.7 is shown as 66.
void CMainWindow::onZoomChanged(double z, bool bIsUserInput)
{
    if (IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr)
        engine->setZoomFactor(z / 100.0);
    emit updateCropSizeLabelUnits();
    if (bIsUserInput && m_zoomLevelLabel)
        m_zoomLevelLabel->showZoom(int(z));
}

void CMainWindow::onMinimize()
{
    MacOSMinimizeWindow(winId());
}

void CMainWindow::onMakeCrash()
{
    // A real fault signal, so that the crash watcher records it.
    std::raise(SIGSEGV);
}

void CMainWindow::on_actionAbout_triggered()
{
    // show() returns at once, so the dialog must live on the heap; with WA_DeleteOnClose it
    // deletes itself when the user closes it.
    auto *about = new CAboutDlg(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowState(Qt::WindowNoState);
    about->show();
}

// The user's choice of view is an undo step of its own. Code that changes the view for other
// reasons calls onViewSingle directly, above all deserializeOwnState, where recording a step in
// the middle of an undo would spoil the history.
void CMainWindow::onViewSingleManually()
{
    onViewSingle();
    recordUndoStep(QStringLiteral("Switch to Single view"));
}

void CMainWindow::onViewDoubleManually()
{
    onViewDouble();
    recordUndoStep(QStringLiteral("Switch to Double view"));
}

// Enter is offered to the focused editor first. Only if that does not take it, and no panning with
// Space is under way, does it apply the open tool and record a step. Tools other than the four
// listed, and having no tool at all, leave the key without effect.
void CMainWindow::onApplyCorrectionByEnterKey()
{
    // The key handed to the editor passes Qt's shortcut map again and would
    // come back here through the Enter shortcut.
    if (m_forwardingEnter)
        return;
    m_forwardingEnter = true;
    const bool taken = forwardKeyToFocusedEditor(Qt::Key_Enter, this);
    m_forwardingEnter = false;
    if (taken || m_spacePan)
        return;
    const QString key = currentCorrectionKey();
    if (key == kKeystoningId || key == kHorizonId || key == kCropId || key == kTiltShiftId) {
        host()->processUserActionAndNotify(key, UserActivity::correctionApplyed());
        recordUndoStep(QStringLiteral("Apply and close tool"));
    }
}

// Only the view in use asks for new detail. The pointer is set by onViewSingle and onViewDouble,
// so the test covers updates that arrive before either has run.
void CMainWindow::onAfterLoResUpdated()
{
    if (m_currentView)
        m_currentView->updateHiResRegion(true);
}


void CMainWindow::onViewSingle()
{
    // The page is switched first, so that the request for detail at the end of the method is made
    // by a view that is already the current page.
    ui.stackedWidget->setCurrentWidget(ui.pageSingleView);
    m_gestureManager->setEnabled(true);
    ui.menuBar->setVisible(isStandalone());
    // The full-screen button is positioned by hand, so it is placed again after each bar that
    // appears or disappears, here and in the other page switches.
    placeFullScreenButton();
    ui.toolBar->show();
    placeFullScreenButton();
    m_currentView = ui.graphicsViewSingle;
    {
        // With the signals blocked, setting the check marks cannot set off any slot or the group's
        // own unchecking, so both actions are set explicitly.
        const QSignalBlocker singleBlocker(ui.actionView_Single);
        const QSignalBlocker doubleBlocker(ui.actionView_Double);
        ui.actionView_Single->setChecked(true);
        ui.actionView_Double->setChecked(false);
    }
    if (ui.actionView_Single->isChecked())
        ui.graphicsViewSingle->updateHiResRegion(true);
    emit updateCropSizeLabelUnits();
}

// Shows the before and after pictures side by side. Both view actions are enabled first, since the
// browser page disables them. The after view becomes the current one, the target of the compare
// button and of later detail updates, but here both views ask for detail because both are visible.
void CMainWindow::onViewDouble()
{
    ui.actionView_Double->setEnabled(true);
    ui.actionView_Single->setEnabled(true);
    ui.stackedWidget->setCurrentWidget(ui.pageBeforeAfter);
    m_gestureManager->setEnabled(true);
    ui.menuBar->setVisible(isStandalone());
    placeFullScreenButton();
    ui.toolBar->show();
    placeFullScreenButton();
    m_currentView = ui.graphicsViewDAfter;
    {
        const QSignalBlocker singleBlocker(ui.actionView_Single);
        const QSignalBlocker doubleBlocker(ui.actionView_Double);
        ui.actionView_Single->setChecked(false);
        ui.actionView_Double->setChecked(true);
    }
    if (ui.actionView_Double->isChecked()) {
        ui.graphicsViewDBefore->updateHiResRegion(true);
        ui.graphicsViewDAfter->updateHiResRegion(true);
    }
    emit updateCropSizeLabelUnits();
}

// Returns to the file browser, in Standalone mode only. The constructor passes false for hiding
// the controls, because it has just hidden the docks and the first showEvent deals with the rest.
void CMainWindow::switchToImageBrowser(bool hideCorrectionControls)
{
    ASSERT(isStandalone());
    ui.actionView_Single->setEnabled(false);
    ui.actionView_Double->setEnabled(false);
    if (hideCorrectionControls) {
        for (QDockWidget *dock : dockWidgets())
            dock->hide();
        ui.settingsWidgetWithButton->hide();
        ui.actionHide_Controls->setVisible(false);
    }
    returnBrowserToOpenedFolder();
    ui.toolBar->hide();
    placeFullScreenButton();
    ui.stackedWidget->setCurrentWidget(ui.pageImageBrowser);
    // Disabling also ends a gesture under way.
    m_gestureManager->setEnabled(false);
    refreshRecentFilesView();
    // The browser's tool bar became visible only with its page.
    placeFullScreenButton();
    QWidget *page = ui.imageBrowserStackedWidget->currentWidget();
    // currentBrowserView() is of use only when one of these two pages is shown; with another page
    // the method ends here, before any selection is looked up.
    ASSERT_X_RETURN(page == ui.imageBrowserPage || page == ui.recentFilesPage,
                    QStringLiteral("no browser page shown"));
    // Back from the editor, the picture just edited is in view again.
    CThumbnailsView *view = currentBrowserView();
    if (QItemSelectionModel *selection = view->selectionModel()) {
        for (const QModelIndex &index : selection->selectedIndexes())
            view->scrollTo(index, QAbstractItemView::EnsureVisible);
    }
}

// All three views scroll, including those on the hidden page, so the same part of the picture is
// in view after switching between single and double.
void CMainWindow::onPanBy(int dx, int dy)
{
    ui.graphicsViewSingle->scrollBy(dx, dy);
    ui.graphicsViewDBefore->scrollBy(dx, dy);
    ui.graphicsViewDAfter->scrollBy(dx, dy);
}

void CMainWindow::onKeyEscPressed()
{
    // Set while eventFilter sends its own Escape to the menu bar. Without this test, pressing Tab
    // would cancel the open tool or leave full screen.
    if (m_sendingMenuEscape)
        return;
    // Escape cancels the current tool; without one it leaves full screen.
    if (host()->cancelCurrentCorrection())
        return;
    if (isInFullScreen())
        onChangeScreenMode();
}
void CMainWindow::onCropTool()
{
    if (!isImageOpen())
        return;
    // The second C applies the crop that the first one opened.
    if (currentCorrectionKey() == kCropId)
        host()->processUserActionAndNotify(kCropId, UserActivity::correctionApplyed());
    else
        host()->processUserActionAndNotify(kCropId, UserActivity::specificCorrectionActivated(),
                                           QStringLiteral("manualCrop"));
    recordUndoStep(QStringLiteral("Activate crop tool"));
}
void CMainWindow::onUndo()
{
    CUndoController::instance().undo();
}
void CMainWindow::onRedo()
{
    CUndoController::instance().redo();
}

// False without an engine as well, so callers need no null test of their own.
bool CMainWindow::isImageOpen() const
{
    IProcessEngine *processEngine = engine();
    return processEngine && processEngine->isPictureLoaded();
}

QString CMainWindow::currentCorrectionKey() const
{
    return host()->currentCorrectionId();
}

// Brings the window in line with the host's current tool. There are three cases: no tool, the same
// tool as last time, or another one. Crop always takes the third way, so its pane is built anew on
// each change. The lines after the branches then apply rules that hold for all cases, and the
// signal at the end tells listeners whether a tool is open.
void CMainWindow::onCorrectionOrModuleStateIsChanged()
{
    CCorrectionModuleHost *modules = host();
    const QString key = modules->currentCorrectionId();
    const bool open = isImageOpen();
    CZoomController &zoom = CZoomController::instance();
    if (key == kEmptyCorrectionId) {
        zoom.setAllowZoomBelowFit(false);
        // Also remembered when no tool is open, so that opening the same tool again counts as a
        // change and its pane is built again.
        m_lastCorrectionKey = key;
        clearLayout(ui.correctionToolPane);
        ui.correctionToolPane->hide();
        if (useActionSave())
            setActionEnabledByRule(ui.action_Save, open && m_modified);
        // Saving needs an open image with changes, while Save As and rotation, set just below,
        // need only an open image.
        setActionEnabledByRule(ui.saveButton, open && m_modified);
        setActionEnabledByRule(ui.actionSave_As, open);
        setActionEnabledByRule(ui.actionRotate_Left, open);
        setActionEnabledByRule(ui.actionRotate_Right, open);
        setActionEnabledByRule(ui.actionView_Double, open);
        CHandTool::instance().onHandTool();
    } else if (key == m_lastCorrectionKey && key != kCropId) {
        // The tool has not changed, so its pane stays, along with whatever the user has entered or
        // focused in it, and only the icon is refreshed.
        if (ICorrectionModuleInterface *module = modules->moduleById(key))
            module->updateToolPaneIcon();
    } else {
        clearLayout(ui.correctionToolPane);
        m_lastCorrectionKey = key;
        ICorrectionModuleInterface *module = modules->moduleById(key);
        // A module may have no pane. The holder then stays empty and the hand tool keeps its mode,
        // but saving and rotating are still disabled below.
        if (QWidget *pane = module ? module->createToolPane(this) : nullptr) {
            CHandTool::instance().onFastPreview();
            ui.correctionToolPane->layout()->addWidget(pane);
            // Tilt-shift is the one tool that may zoom out beyond the fitted size, and it works in
            // the single view only. The other tools, and having no tool, take that permission
            // back.
            if (key == kTiltShiftId) {
                zoom.setAllowZoomBelowFit(true);
                onViewSingle();
                setActionEnabledByRule(ui.actionView_Double, false);
            } else {
                zoom.setAllowZoomBelowFit(false);
                setActionEnabledByRule(ui.actionView_Double, true);
            }
            ui.correctionToolPane->show();
        }
        // While a tool is open its change is neither applied nor dropped, so saving and rotating
        // wait until the user does one or the other.
        if (useActionSave())
            setActionEnabledByRule(ui.action_Save, false);
        setActionEnabledByRule(ui.saveButton, false);
        setActionEnabledByRule(ui.actionSave_As, false);
        setActionEnabledByRule(ui.actionRotate_Left, false);
        setActionEnabledByRule(ui.actionRotate_Right, false);
    }
    // Index 0 is the single view. A tool in use on any other page moves the window there.
    if (ui.stackedWidget->currentIndex() != 0 && modules->isToolInUse()) {
        onViewSingle();
        CHandTool::instance().onFastPreview();
    }
    // These come after the branches and have the last word: double view and comparison need an
    // open image and no tool in use, whatever was set above.
    setActionEnabledByRule(ui.actionView_Double, !modules->isToolInUse() && open);
    setActionEnabledByRule(ui.actionCompareBeforeVsAfter, !modules->isToolInUse() && open);
    emit toolStateIsChanged(key != kEmptyCorrectionId);
}

void CMainWindow::onAfterSceneRectChanged(QRectF rect)
{
    // Rounds to the nearest whole pixel: a scene of 3999.6 x 2999.4 is shown as 4000 x 2999.
    m_resultImageSize = QSize(int(std::floor(rect.width() + 0.5)), int(std::floor(rect.height() + 0.5)));
    updateImageSizeLabels();
}

void CMainWindow::onShowImageSizePropertyIsChanged()
{
    // The sizes are shown unless the user has switched them off, since a missing setting counts as
    // true.
    const bool show = CSettings().value(QStringLiteral("showImageSize"), true).toBool();
    ui.widgetDAfterSize->setVisible(show);
    ui.widgetDBeforeSize->setVisible(show);
    ui.widgetSingleSize->setVisible(show);
    updateImageSizeLabels();
    emit updateCropSizeLabelUnits();
}

void CMainWindow::onAfterViewIsSwithedToOtherScene()
{
    // The flag is set before the labels are refreshed, because updateImageSizeLabels picks the
    // size to show from it. The check mark keeps the compare action in step when the switch did
    // not come from its button.
    m_afterShowsBefore = true;
    updateImageSizeLabels();
    ui.actionCompareBeforeVsAfter->setChecked(true);
}

void CMainWindow::onAfterViewIsSwithedToThisScene()
{
    m_afterShowsBefore = false;
    updateImageSizeLabels();
    ui.actionCompareBeforeVsAfter->setChecked(false);
}

void CMainWindow::updateCursorOverScene()
{
    // The step alternates between one pixel right and one pixel left, so each call moves the
    // pointer a little but repeated calls do not make it drift.
    static int step = 1;
    QCursor::setPos(QCursor::pos() + QPoint(step, 0));
    step = -step;
}

void CMainWindow::onResetAll()
{
    IProcessEngine *processEngine = engine();
    // The edit, the settings on show and the open tool are noted before the reset, since
    // afterwards there is nothing left to compare with. The settings are compared as well as the
    // edit because the panel can show a value that leaves the result unchanged, and closing a tool
    // also counts as something the user sees.
    const Orvane::Dictionary before = processEngine ? processEngine->resultDictionary() : Orvane::Dictionary();
    const QStringList shownBefore = COutsidePanelWidget::shownSettings(ui.settingsWidget);
    const bool toolWasCurrent = host()->currentCorrectionId() != kEmptyCorrectionId;
    host()->processUserActionAndNotify(kEmptyCorrectionId, UserActivity::resetAll());
    // Nothing reset that the user sees: a step would only drop the redo branch.
    if (processEngine && processEngine->isSameEdit(before)
        && COutsidePanelWidget::shownSettings(ui.settingsWidget) == shownBefore && !toolWasCurrent)
        return;
    // The undo controller takes no "Reset All" step on a fresh history.
    recordUndoStep(QStringLiteral("Reset All"));
}

// Texts appear only when both sizes are known; otherwise all three labels are cleared. With an
// input of 6000 x 4000 and a result of 5800 x 3900, the after labels show the result's size, but
// the input's while those views show the before picture.
void CMainWindow::updateImageSizeLabels()
{
    if (m_initialImageSize.width() > 0 && m_initialImageSize.height() > 0 && m_resultImageSize.width() > 0 &&
        m_resultImageSize.height() > 0) {
        ui.labelDBeforeSize->setText(sizeToString(m_initialImageSize));
        const QString after = sizeToString(m_afterShowsBefore ? m_initialImageSize : m_resultImageSize);
        ui.labelDAfterSize->setText(after);
        ui.labelSingleSize->setText(after);
    } else {
        ui.labelDBeforeSize->clear();
        ui.labelDAfterSize->clear();
        ui.labelSingleSize->clear();
    }
}

void CMainWindow::recordUndoStep(const QString &text)
{
    CUndoController::instance().createUndoCommand(text);
}

// Life cycle and events.

bool CMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the event reaches its receiver. Returning true keeps it from the
    // receiver, returning false lets it go on, so each early return below decides who gets the
    // key.
    if (!event)
        return false;
    const QEvent::Type type = event->type();
    // File browser: the breadcrumb follows the page tool bar, the marker its button.
    if (type == QEvent::Resize && watched == ui.imageBrowserPageToolbar)
        updateFolderPathControl();
    else if (type == QEvent::Move && (watched == ui.imageBrowserButton || watched == ui.recentImagesButton))
        placePageMarker();
    // The menu bar is switched off while a window-modal dialog is shown and on again when it
    // hides. isWidgetType() is a cheap test that spares the cast for the many events of other
    // objects.
    if ((type == QEvent::Show || type == QEvent::HideToParent) && watched->isWidgetType()) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && dialog->windowModality() == Qt::WindowModal)
            MacOSEnableMenuBar(type != QEvent::Show);
    }
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && ui.menuBar && !m_sendingMenuEscape) {
            // Qt offers the synthetic key to the shortcuts as well; it only
            // closes the menu bar and never reaches the window's Escape.
            m_sendingMenuEscape = true;
            // sendEvent() delivers at once, so the event can live on the stack, and this filter is
            // entered again before the call returns; the flag covers that nested pass.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(ui.menuBar, &escape);
            m_sendingMenuEscape = false;
        }
    }
    if (type == QEvent::MouseButtonRelease && watched == ui.settingsExpandCollapseButton && isActiveWindow())
        onPinUnpinDockWidget();
    if (type == QEvent::ShortcutOverride) {
        // An open drop-down list keeps its keys: Qt closes it on Escape or
        // Return while offering the key to the shortcuts without taking it,
        // and the window's Escape or Return would then close the tool too.
        const QWidget *popup = QApplication::activePopupWidget();
        // An accepted ShortcutOverride tells Qt to deliver the key as an ordinary key press
        // instead of looking for a shortcut. The event is not swallowed here, so the list itself
        // still receives it.
        if (popup && popup->inherits("QComboBoxPrivateContainer"))
            event->accept();
    }
    if (type == QEvent::ShortcutOverride &&
        (qobject_cast<QLineEdit *>(watched) || qobject_cast<QComboBox *>(watched)) &&
        watched->objectName() != QLatin1String("ThumbnailsViewEditor")) {
        // The window's shortcuts with a modifier win over a text field; plain
        // keys stay the field's, so typing never triggers a tool.
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers commandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        // Ignoring the event and keeping it from the field means the field cannot claim the key,
        // so the shortcut wins: Ctrl+Z in a text field undoes the last step of the window, while a
        // plain D is typed. The thumbnail name editor is left out above and keeps its own keys.
        if (keyEvent->modifiers() & commandModifiers) {
            event->ignore();
            return true;
        }
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && isActiveWindow() &&
        ui.stackedWidget->currentWidget() != ui.pageImageBrowser) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // Space does not start panning while a mouse button is down, so a drag under way keeps its
        // tool. If panning has already begun, the key is still handled, so that letting go of
        // Space can end it.
        if (QApplication::mouseButtons() != Qt::NoButton && !m_spacePan)
            return false;
        if (keyEvent->key() != Qt::Key_Space)
            return false;
        CHandTool &hand = CHandTool::instance();
        // A held key repeats its press events. The repeats must not switch the tool again, but
        // they are still swallowed below.
        if (!keyEvent->isAutoRepeat()) {
            const bool toolActive = currentCorrectionKey() != kEmptyCorrectionId;
            // With a correction tool open, Space borrows the hand tool and its release goes back
            // to the preview. Without one, nothing needs switching, because
            // onCorrectionOrModuleStateIsChanged has already chosen the hand tool.
            if (type == QEvent::KeyPress && toolActive && !hand.isActive())
                hand.onHandTool();
            else if (type == QEvent::KeyRelease && toolActive && hand.isActive())
                hand.onFastPreview();
        }
        m_spacePan = hand.isActive();
        event->accept();
        // Swallowed so that Space does not also press a button that happens to have the focus.
        return true;
    }
    return false;
}

void CMainWindow::resizeEvent(QResizeEvent *event)
{
    // The base class handles the new size first; the button, the thumbnail slider and, through
    // resizeSignal, the settings dock are then fitted to it.
    CBaseMainWindow::resizeEvent(event);
    placeFullScreenButton();
    fitThumbnailSliderToWidth();
    emit resizeSignal();
    emit updateCropSizeLabelUnits();
}

// The first showing completes the start: scripts, the update check, dock layout, screen and the
// visible bars of the mode. Later showings, for instance after the window was hidden, only adjust
// the menu bar, so a script is started once and the user's layout is not reset.
void CMainWindow::showEvent(QShowEvent *event)
{
    CBaseMainWindow::showEvent(event);
    if (!m_firstShowPending) {
        ui.menuBar->adjustSize();
        return;
    }
    CScripting::instance().startScript();
    scheduleUpdateCheck();
    m_firstShowTime = QTime::currentTime();
    m_firstShowPending = false;
    const bool standalone = isStandalone();
    if (ui.stackedWidget->currentWidget() == ui.pageImageBrowser && standalone) {
        for (QDockWidget *dock : dockWidgets())
            dock->hide();
        ui.settingsWidgetWithButton->hide();
        ui.actionHide_Controls->setVisible(false);
    } else {
        restoreDockWidgetsState(this, dockWidgets());
    }
    bool read = false;
    const int screenNumber = CSettings().value(QString::fromLatin1(g_mwScreenNumberKey), 0).toInt(&read);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The stored index is used only if it still names a screen. With 1 stored and a single screen
    // left, 1 < 1 fails and the window stays where it is; it also stays if it is already on that
    // screen.
    if (read && screenNumber >= 0 && screenNumber < screens.size() && screens.at(screenNumber) != screen())
        move(screens.at(screenNumber)->availableGeometry().topLeft());
    for (QAction *action : {ui.action_Open, ui.actionOpen_Folder, ui.actionOpen_Folder_2, ui.actionRecent_folders,
                            ui.actionSave_As, ui.action_Close, ui.actionRotate_Left, ui.actionRotate_Right})
        action->setVisible(standalone);
    ui.menuBar->setVisible(standalone);
    placeFullScreenButton();
    ui.bottomToolBar->setVisible(!standalone);
    placeFullScreenButton();
    setBackgroundColor(-1, false);
    emit firstTimeShowed();
    // The method is called later and by name, so renaming loadThumbnailsSize means changing this
    // string too; the compiler will not point it out.
    CDelayedCall::invoke(100, this, "loadThumbnailsSize", true);
    ui.menuBar->adjustSize();
}

void CMainWindow::changeEvent(QEvent *event)
{
    CBaseMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The form's texts come first, then the composed ones, which replace some of them; the
        // other way round, the form would overwrite the tool tips and padding.
        ui.retranslateUi(this);
        retranslateCustomUi();
        // The form's texts leave the size labels empty.
        updateImageSizeLabels();
    } else if (event->type() == QEvent::WindowStateChange) {
        // A floating dock is a window of its own: it goes and comes back
        // with the main window.
        CDockWidget *dock = ui.dockWidgetSettings;
        if (isMinimized()) {
            // Only a dock that was visible is marked, so one the user had closed does not appear
            // when the window comes back. On return it is shown only if it is still floating.
            if (dock->isFloating() && dock->isVisible()) {
                m_dockHiddenByMinimize = true;
                dock->hide();
            }
        } else if (m_dockHiddenByMinimize) {
            m_dockHiddenByMinimize = false;
            if (dock->isFloating())
                dock->show();
        }
    }
}

// Writes the page index and then a map with the focused widget. deserializeOwnState reads the same
// two values in the same order and with the same types, so the two methods must change together.
// Without a focused widget the map is empty, and restoring leaves the focus alone.
QByteArray CMainWindow::serializeOwnState()
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint32(ui.stackedWidget->currentIndex());
    QVariantMap focus;
    if (QWidget *widget = QApplication::focusWidget()) {
        // The address is good only within this run of the program and may be reused after a widget
        // is deleted, so the object name is stored as a second proof.
        focus.insert(QStringLiteral("focusWidget"), quint64(quintptr(widget)));
        focus.insert(QStringLiteral("focusWidgetObjectName"), widget->objectName());
    }
    stream << focus;
    return bytes;
}

void CMainWindow::deserializeOwnState(const QByteArray &state, bool, const QString &)
{
    QDataStream stream(state);
    qint32 page = 0;
    QVariantMap focus;
    // Each read is checked. Empty or cut-off data gives page 0, the single view, and an empty
    // focus map, so a damaged state still leaves the window usable.
    stream >> page;
    if (stream.status() != QDataStream::Ok)
        page = 0;
    else
        stream >> focus;
    if (stream.status() != QDataStream::Ok)
        focus.clear();
    if (page == 1) {
        // The view is switched only if it differs, which avoids asking for detail again on every
        // undo within the same view.
        if (!ui.actionView_Double->isChecked())
            onViewDouble();
    } else if (!ui.actionView_Single->isChecked() || ui.stackedWidget->currentIndex() != 0) {
        // A step taken on the browser page comes back as the single view.
        onViewSingle();
    }
    if (!focus.contains(QStringLiteral("focusWidget")) || !focus.contains(QStringLiteral("focusWidgetObjectName")))
        return;
    const quint64 address = focus.value(QStringLiteral("focusWidget")).toULongLong();
    const QString name = focus.value(QStringLiteral("focusWidgetObjectName")).toString();
    if (address == 0)
        return;
    // The stored address is only compared with those of living widgets and never used as a
    // pointer, so a widget deleted since then is simply not found.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (quint64(quintptr(widget)) == address && widget->objectName() == name) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

QString CMainWindow::key() const
{
    return QString::fromLatin1(g_mainWindowSerializationKey);
}

void CMainWindow::deserialize(const QByteArray &state, bool flag, const QString &text)
{
    QScrollBar *bar = ui.scrollArea->verticalScrollBar();
    const bool wasVisible = bar->isVisible();
    CBaseMainWindow::deserialize(state, flag, text);
    // The restored state may have made the scroll bar appear. Switching the policy off and back
    // makes the scroll area work out again whether it needs the bar.
    if (!wasVisible && bar->isVisible()) {
        ui.scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ui.scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

// The height left for the dock beside the picture. With a window of 900, a tool bar of 40 and a
// menu bar of 22, Standalone mode gives 838; a plug-in window subtracts its bottom bar instead of
// the menu bar.
int CMainWindow::availableDockHeight() const
{
    int height = this->height() - ui.toolBar->height();
    if (m_app && m_app->applicationMode() == kStandaloneMode)
        height -= ui.menuBar->height();
    else
        height -= ui.bottomToolBar->height();
    return height;
}

void CMainWindow::registerCrashActions()
{
    // The window holding the action is the mark of an earlier call. A second pass would connect
    // the slots twice, and one click would then run them twice.
    if (actions().contains(ui.actionMake_Crash))
        return;
    ui.actionMake_Crash->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(ui.actionMake_Crash, SIGNAL(triggered()), this, SLOT(onMakeCrash()));
    addAction(ui.actionMake_Crash);
    ui.menu_Help->insertAction(ui.actionAbout, ui.actionMake_Crash);
    connect(ui.actionMake_ImageSaverCrash, SIGNAL(triggered()), this, SLOT(onMakeImageSaverCrash()));
    addAction(ui.actionMake_ImageSaverCrash);
    ui.menu_Help->insertAction(ui.actionAbout, ui.actionMake_ImageSaverCrash);
    ui.menu_Help->insertSeparator(ui.actionAbout);
}

// Nothing to do here: Undo and Redo follow the undo stack's signals, connected in setupActions.
void CMainWindow::updateEditActions() {}

// Actions go through the locker instead of being set directly, because the locker also governs
// them while the engine is processing. Code that enables an action outside this method would
// bypass that.
void CMainWindow::setActionEnabledByRule(QAction *action, bool enabled)
{
    CMainWindowUiLocker::setActionEnabled(m_uiLocker, action, enabled);
}

void CMainWindow::setActionEnabledByRule(QWidget *widget, bool enabled)
{
    // The locker keeps the bottom bar disabled as a whole while it blocks.
    widget->setEnabled(enabled);
}

void CMainWindow::showToolPane(const QString &) {}

void CMainWindow::clearLayout(QWidget *widget)
{
    QLayout *layout = widget ? widget->layout() : nullptr;
    if (!layout)
        return;
    // takeAt() hands over the item but leaves its widget alive, so both are disposed of here. The
    // item goes at once, the widget only on return to the event loop, since the call may come from
    // one of its own signals. The layout itself stays and takes the next tool's pane.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *child = item->widget())
            child->deleteLater();
        delete item;
    }
}

void CMainWindow::saveWindowState()
{
    // The browser page keeps the docks hidden; their layout is that of the editor.
    if (!(isStandalone() && ui.stackedWidget->currentWidget() == ui.pageImageBrowser))
        saveDockWidgetsState(dockWidgets());
    const int screenNumber = QGuiApplication::screens().indexOf(screen());
    // indexOf() gives -1 for a screen that is not in the list, which is stored as 0. The first
    // showEvent of the next run reads the same key.
    CSettings().setValue(QString::fromLatin1(g_mwScreenNumberKey), qMax(0, screenNumber));
}
