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
#include <HandTool.h>
#include <ICorrectionModuleInterface.h>
#include <IProcessEngine.h>
#include <ZoomController.h>

#include <TriangleSignWidget.h>

#include <CAnamorphosisCorrection.h>
#include <CDistortionCorrection.h>
#include <CHorizonCorrection.h>
#include <HorizonSettings.h>
#include <CKeystoningCorrection.h>
#include <CropCorrection.h>
#include <TiltShiftCorrection.h>

#include <DelayedCall.h>
#include <FileUtils.h>
#include <LanguageManager.h>
#include <Log.h>
#include <Settings.h>
#include <SharedUtils.h>
#include <storageLocation.h>

#include <QtCore/QCoreApplication>

#include <cmath>
#include <csignal>
#include <QtGui/QCursor>
#include <QtGui/QScreen>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QActionGroup>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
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
constexpr int kStandaloneMode = 1;
}

namespace {

// The application's correction-module host: a Qt child of the application,
// made on first use.
CCorrectionModuleHost *moduleHost()
{
    QCoreApplication *app = QCoreApplication::instance();
    auto *host = app->findChild<CCorrectionModuleHost *>(QString(), Qt::FindDirectChildrenOnly);
    if (!host)
        host = new CCorrectionModuleHost(app);
    return host;
}

QObject *engineObject(IProcessEngine *engine)
{
    return engine ? engine->asQObject() : nullptr;
}

} // namespace

CMainWindow::CMainWindow(CApplication *application, QWidget *parent)
    : CBaseMainWindow(application, parent), m_app(application), m_gestureManager(new CGestureManager())
{
    ui.setupUi(this);
    if (!useActionSave())
        ui.action_Save->setVisible(false);
    if (!m_app || m_app->applicationMode() != kStandaloneMode) {
        ui.actionRecent_images->setEnabled(false);
        ui.actionRecent_images->setVisible(false);
    }
    // The file-browser pages, the recent menus and the background-saving strip
    // of the Standalone mode are wired by the browser's own set-up.

    connect(m_gestureManager, SIGNAL(panBy(int, int)), this, SLOT(onPanBy(int, int)));
    m_gestureManager->registerWidget(ui.graphicsViewSingle);
    m_gestureManager->registerWidget(ui.graphicsViewDBefore);
    m_gestureManager->registerWidget(ui.graphicsViewDAfter);
    m_gestureManager->setEnabled(false);

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    setMinimumSize(minimumSizeFor(available));

    ui.bottomToolBar->hide();

    // Bottom bar spacing, drops, title, the hidden tool strip.
    ui.horizontalLayout->insertSpacing(1, 10);
    ui.horizontalLayout->insertSpacing(5, 10);
    ui.horizontalSpacer_b1->changeSize(13, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    setAcceptDrops(true);
    setOpenedFileTitle(QString());
    ui.correctionToolPane->hide();

    setupViews();
    setupCorrectionModules();
    setupToolBarAndNavigation();
    setupActions();
    setupSettingsPanel();
    setupScripting();

    ui.dockWidgetSettings->hide();
    if (m_app && m_app->applicationMode() == kStandaloneMode)
        ui.stackedWidget->setCurrentWidget(ui.pageImageBrowser);
    else
        onViewSingle();

    const QList<QWidget *> sliders = findChildren<QWidget *>();
    Q_UNUSED(sliders);

    new QShortcut(QKeySequence(Qt::Key_Return), this, SLOT(onApplyCorrectionByEnterKey()), nullptr,
                  Qt::WindowShortcut);
    new QShortcut(QKeySequence(Qt::Key_Enter), this, SLOT(onApplyCorrectionByEnterKey()), nullptr,
                  Qt::WindowShortcut);
    qApp->installEventFilter(this);
    retranslateCustomUi();
}

CMainWindow::~CMainWindow()
{
    qApp->removeEventFilter(this);
    delete m_gestureManager;
    m_gestureManager = nullptr;
}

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
        for (CBaseGraphicsView *view : {static_cast<CBaseGraphicsView *>(ui.graphicsViewSingle),
                                        ui.graphicsViewDBefore,
                                        static_cast<CBaseGraphicsView *>(ui.graphicsViewDAfter)}) {
            connect(engineQ, SIGNAL(processingStarted()), view, SLOT(onProcessingStarted()));
            connect(engineQ, SIGNAL(processingFinished()), view, SLOT(onProcessingFinished()));
        }
    }

    CZoomController &zoom = CZoomController::instance();
    zoom.setProcessEngine(engine);
    auto zoomShortcut = [this, &zoom](const char *keys, const char *slot) {
        auto *shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, SIGNAL(activated()), &zoom, slot);
    };
    zoomShortcut("Ctrl+-", SLOT(onZoomMinus()));
    zoomShortcut("Ctrl++", SLOT(onZoomPlus()));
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
        connect(engineQ, SIGNAL(processingFinished()), this, SLOT(onFinishImageProcessing()));
        connect(engineQ, SIGNAL(initialImageSizeChanged(QSize)), this, SLOT(onInitialImageSizeChanged(QSize)));
    }
    connect(moduleHost(), SIGNAL(correctionOrModuleStateIsChanged()), this,
            SLOT(onCorrectionOrModuleStateIsChanged()));
}

void CMainWindow::setupCorrectionModules()
{
    CCorrectionModuleHost *host = moduleHost();
    host->setAfterScene(m_afterScene);
    host->registerModule(new CDistortionCorrection());
    host->registerModule(new CAnamorphosisCorrection());

    CUndoController &undo = CUndoController::instance();
    undo.setApplicationInterface(m_app);
    // The window's form state, the engine's parameters, the modules' state.
    if (auto *windowState = dynamic_cast<ISerializableInterface *>(static_cast<QObject *>(this)))
        undo.registerObject(windowState);
    if (IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr)
        undo.registerObject(engine);
    undo.registerObject(host);

    host->registerModule(new CHorizonCorrection(nullptr));
    host->registerModule(new CKeystoningCorrection(nullptr));
    host->registerModule(new CTiltShiftCorrection());
    auto *crop = new CCropCorrection();
    connect(this, SIGNAL(updateCropSizeLabelUnits()), crop, SLOT(onUpdateCropSizeLabelUnits()));
    host->registerModule(crop);

    // The views' references come after the modules.
    IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr;
    QObject *engineQ = engineObject(engine);
    ui.graphicsViewDBefore->setOwningWindow(this);
    ui.graphicsViewDBefore->setProcessEngine(engine);
    if (engineQ)
        connect(ui.graphicsViewDBefore, SIGNAL(visibleRectChanged(bool, QString, QRect)), engineQ,
                SLOT(processHiResImage(bool, QString, QRect)));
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

void CMainWindow::setupToolBarAndNavigation()
{
    auto *viewGroup = new QActionGroup(this);
    viewGroup->addAction(ui.actionView_Single);
    viewGroup->addAction(ui.actionView_Double);
    ui.actionCompareBeforeVsAfter->setShortcut(QKeySequence(QStringLiteral("D")));
    connect(ui.actionShowGridOverlay, SIGNAL(toggled(bool)), this, SLOT(onGridOverlayToggled()));
    connect(ui.actionShowGridOverlay, SIGNAL(toggled(bool)), ui.graphicsViewDAfter, SLOT(showGridOverlay(bool)));
    connect(ui.actionShowGridOverlay, SIGNAL(toggled(bool)), ui.graphicsViewSingle, SLOT(showGridOverlay(bool)));
    ui.bottomToolBar->addWidget(ui.bottomWidget);
    ui.horizontalLayout->removeWidget(ui.saveButton);
    ui.horizontalLayout->addWidget(ui.saveButton);
    addActions(ui.toolBar->actions());
}

void CMainWindow::setupActions()
{
    ui.action_Preferences->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    ui.actionFitToZoom->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    ui.actionOneByOneZoom->setShortcut(QKeySequence(QStringLiteral("Ctrl+1")));
    ui.actionOnline_User_Guide->setShortcut(QKeySequence(QStringLiteral("Ctrl+/")));
    ui.actionUndo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    ui.actionRedo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Y")));
    ui.actionFull_Screen->setShortcut(QKeySequence(QKeySequence::FullScreen));
    auto *help = new QShortcut(QKeySequence(QStringLiteral("Ctrl+?")), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, SIGNAL(activated()), ui.actionOnline_User_Guide, SLOT(trigger()));
    connect(ui.actionMinimize, SIGNAL(triggered()), this, SLOT(onMinimize()));
    ui.action_Exit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    m_escapeShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escapeShortcut->setContext(Qt::WindowShortcut);
    connect(m_escapeShortcut, SIGNAL(activated()), this, SLOT(onKeyEscPressed()));
    ui.action_Exit->setText(tr("&Exit"));
    ui.action_Preferences->setText(tr("&Preferences"));

    if (useActionSave())
        ui.action_Save->setEnabled(false);
    ui.saveButton->setEnabled(false);
    ui.action_Close->setEnabled(false);
    addActions(ui.menuBar->actions());
    addAction(ui.actionCrop);
    addAction(ui.actionUndo);
    QUndoStack *stack = CUndoController::instance().undoStack();
    connect(stack, SIGNAL(canUndoChanged(bool)), ui.actionUndo, SLOT(setEnabled(bool)));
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
    connect(ui.pushButtonHelp, SIGNAL(clicked()), ui.actionOnline_User_Guide, SIGNAL(triggered()));
    connect(ui.pushButtonPreferences, SIGNAL(clicked()), ui.action_Preferences, SIGNAL(triggered()));
    connect(ui.cancelButton, SIGNAL(clicked()), ui.action_Exit, SIGNAL(triggered()));
    if (useActionSave())
        connect(ui.saveButton, SIGNAL(clicked()), ui.action_Save, SIGNAL(triggered()));
    connect(ui.actionUndo, SIGNAL(triggered()), this, SLOT(onUndo()));
    connect(ui.actionRedo, SIGNAL(triggered()), this, SLOT(onRedo()));
    connect(ui.actionCrop, SIGNAL(triggered()), this, SLOT(onCropTool()));
}

int CMainWindow::dockWidthForLanguage() const
{
    switch (CLanguageManager::instance()->currentLanguageNumber()) {
    case 1031:
        return 374;
    case 1041:
        return 336;
    case 1036:
        return 339;
    default:
        return 324;
    }
}

void CMainWindow::setupSettingsPanel()
{
    CCorrectionModuleHost *host = moduleHost();
    ui.settingsWidget->setCorrectionModules(host->modules(), host);
    connect(this, SIGNAL(resizeSignal()), ui.dockWidgetSettings, SLOT(onHandleMouseRelease()));
    connect(ui.dockWidgetSettings, SIGNAL(topLevelChanged(bool)), this, SLOT(onDockTopLevelChanged()));
    const int w = dockWidthForLanguage();
    ui.dockWidgetSettings->setFixedWidth(w);
    ui.scrollArea->setMinimumWidth(w - 12);
    ui.scrollArea->setMaximumWidth(w);
    ui.settingsWidget->setMinimumWidth(w - 12);
    ui.settingsWidget->setMaximumWidth(w);
    onShowImageSizePropertyIsChanged();
    setBackgroundColor(-1, false);

    IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr;
    if (QObject *engineQ = engineObject(engine))
        connect(engineQ, SIGNAL(transformOutParamsChanged()), &CUndoController::instance(),
                SLOT(onUpdateLastCommand()));
}

void CMainWindow::setupScripting() {}

void CMainWindow::retranslateCustomUi() {}

void CMainWindow::applyLanguageTweaks() {}

// Slots of the views and the engine.

void CMainWindow::setBackgroundColor(int color, bool saveChanges)
{
    CSettings settings;
    if (color < 0)
        color = settings.value(QStringLiteral("sceneBackgroundColor"), 27).toInt();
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

void CMainWindow::onMakeImageSaverCrash()
{
    // The background saver's crash request comes with the saver process.
}

void CMainWindow::onPreferences()
{
    logLine('D', QStringLiteral("Preferences dialog is not available yet"));
}

void CMainWindow::on_actionAbout_triggered() {}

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

void CMainWindow::onApplyCorrectionByEnterKey() {}

void CMainWindow::onAfterLoResUpdated()
{
    if (m_currentView)
        m_currentView->updateHiResRegion(true);
}

// The file-browser slots are the browser's own; until it is wired they keep
// their contract and do nothing.
void CMainWindow::onThumbnailSizeValueChanged(CCEDualString, int) {}
void CMainWindow::onZoomFileBrowserView(int) {}
void CMainWindow::onRecentFileWasRemoved(QFileInfo) {}
void CMainWindow::onImageBrowserFolderWasRenamed(QFileInfo, QFileInfo) {}
void CMainWindow::onImageBrowserFolderWasRemoved(QFileInfo) {}
void CMainWindow::onFileWasRenamed(QFileInfo, QFileInfo) {}
void CMainWindow::delayedDoOpenFolder(QString) {}
void CMainWindow::onImageSaveComplete(QFileInfo, QFileInfo) {}
void CMainWindow::onImageSaveError(QFileInfo, ApplicationCommand::SaveErrorCode) {}
void CMainWindow::fillFileBrowserSortOrderMenu(QMenu *) {}
void CMainWindow::onFileBrowserSortOrderChanged(QAction *) {}
void CMainWindow::onUserWantsToOpenFile(QString) {}
void CMainWindow::onUserWantsToOpenFolder(QString) {}
void CMainWindow::onOpenFolder() {}
void CMainWindow::setImageBrowserLocalDir(QString newDir, bool addToRecent, bool bRescan) {}
void CMainWindow::setImageBrowserLocalDir(QString newDir, bool addToRecent)
{
    setImageBrowserLocalDir(newDir, addToRecent, true);
}
void CMainWindow::loadThumbnailsSize() {}
void CMainWindow::onUpdate_qss() {}
void CMainWindow::onImageBrowserMode(bool) {}
void CMainWindow::onRecentImagesMode(bool) {}

void CMainWindow::onViewSingle()
{
    ui.actionView_Double->setEnabled(true);
    ui.actionView_Single->setEnabled(true);
    ui.stackedWidget->setCurrentWidget(ui.pageSingleView);
    m_gestureManager->setEnabled(true);
    m_currentView = ui.graphicsViewSingle;
}

void CMainWindow::onViewDouble()
{
    ui.actionView_Double->setEnabled(true);
    ui.actionView_Single->setEnabled(true);
    ui.stackedWidget->setCurrentWidget(ui.pageBeforeAfter);
    m_gestureManager->setEnabled(true);
    m_currentView = ui.graphicsViewDAfter;
    emit updateCropSizeLabelUnits();
}

void CMainWindow::onPanBy(int dx, int dy)
{
    ui.graphicsViewSingle->scrollBy(dx, dy);
    ui.graphicsViewDBefore->scrollBy(dx, dy);
    ui.graphicsViewDAfter->scrollBy(dx, dy);
}

int CMainWindow::getAppStartupTime()
{
    const QTime start = m_app ? m_app->startTime().time() : QTime();
    return start.msecsTo(m_firstShowTime);
}

// The scripting slots are filled by the scripting interface.
bool CMainWindow::movePoint(QString, int, int) { return false; }
bool CMainWindow::movePointNormalized(QString, QString, float, float) { return false; }
QScriptValue CMainWindow::getPointPosition(QString) { return QScriptValue(); }
void CMainWindow::scriptSliderUndoHelper(QString) {}

bool CMainWindow::isSaveEnabled()
{
    return ui.saveButton->isEnabled();
}

bool CMainWindow::imageBrowserModeActive()
{
    return ui.imageBrowserStackedWidget->currentWidget() == ui.imageBrowserPage;
}

void CMainWindow::applyCurrentCorrectionAAT() {}
void CMainWindow::cancelCurrentCorrectionAAT() {}

void CMainWindow::onKeyEscPressed() {}
void CMainWindow::onCropTool() {}
void CMainWindow::onUndo()
{
    CUndoController::instance().undo();
}
void CMainWindow::onRedo()
{
    CUndoController::instance().redo();
}

void CMainWindow::onCorrectionOrModuleStateIsChanged() {}

void CMainWindow::onAfterSceneRectChanged(QRectF rect)
{
    m_resultImageSize = QSize(int(std::floor(rect.width() + 0.5)), int(std::floor(rect.height() + 0.5)));
    updateImageSizeLabels();
}

void CMainWindow::onShowImageSizePropertyIsChanged()
{
    updateImageSizeLabels();
    emit updateCropSizeLabelUnits();
}

void CMainWindow::onAfterViewIsSwithedToOtherScene()
{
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
    static int step = 1;
    QCursor::setPos(QCursor::pos() + QPoint(step, 0));
    step = -step;
}

void CMainWindow::onResetAll() {}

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
    return CBaseMainWindow::eventFilter(watched, event);
}

void CMainWindow::resizeEvent(QResizeEvent *event)
{
    CBaseMainWindow::resizeEvent(event);
    emit resizeSignal();
    emit updateCropSizeLabelUnits();
}

void CMainWindow::showEvent(QShowEvent *event)
{
    CBaseMainWindow::showEvent(event);
    if (m_firstShowPending) {
        m_firstShowPending = false;
        m_firstShowTime = QTime::currentTime();
        emit firstTimeShowed();
    }
}

void CMainWindow::changeEvent(QEvent *event)
{
    CBaseMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui.retranslateUi(this);
        retranslateCustomUi();
    }
}

QByteArray CMainWindow::serializeOwnState()
{
    return QByteArray();
}

void CMainWindow::deserializeOwnState(const QByteArray &, bool, const QString &) {}

QString CMainWindow::key() const
{
    return QString::fromLatin1(g_mainWindowSerializationKey);
}

void CMainWindow::deserialize(const QByteArray &state, bool flag, const QString &text)
{
    CBaseMainWindow::deserialize(state, flag, text);
}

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
    if (ui.menu_Help->actions().contains(ui.actionMake_Crash))
        return;
    ui.menu_Help->addSeparator();
    ui.menu_Help->addAction(ui.actionMake_Crash);
    ui.menu_Help->addAction(ui.actionMake_ImageSaverCrash);
    addAction(ui.actionMake_Crash);
    addAction(ui.actionMake_ImageSaverCrash);
    connect(ui.actionMake_Crash, SIGNAL(triggered()), this, SLOT(onMakeCrash()));
    connect(ui.actionMake_ImageSaverCrash, SIGNAL(triggered()), this, SLOT(onMakeImageSaverCrash()));
}

void CMainWindow::updateEditActions() {}

void CMainWindow::setActionEnabledByRule(QAction *action, bool enabled)
{
    action->setEnabled(enabled);
}

void CMainWindow::showToolPane(const QString &) {}

void CMainWindow::clearLayout(QWidget *widget)
{
    QLayout *layout = widget ? widget->layout() : nullptr;
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *child = item->widget())
            child->deleteLater();
        delete item;
    }
}

void CMainWindow::saveWindowState() {}
