// Opening and closing images in the main window: handing a loaded image to
// the process engine and the views, the no-image state, the title, the
// modified state and the reactions to the engine's first processing and to
// its processing errors.
#include "MainWindow.h"

#include "Application.h"

#include <MainWindowHelpers.h>
#include <MainWindowUiLocker.h>

#include <CBaseGraphicsScene.h>
#include <CBaseGraphicsView.h>
#include <CBeforeAfterView.h>
#include <CCorrectionModuleHost.h>
#include <CESupportedFileFormat.h>
#include <CSettingsWidget.h>
#include <CUndoController.h>
#include <CZoomLevelLabel.h>
#include <ZoomController.h>
#include <GestureManager.h>
#include <HandTool.h>
#include <IProcessEngine.h>
#include <OrvaneImageWrapper.h>
#include <PerformanceLogger.h>
#include <RecentItems.h>

#include <DelayedCall.h>
#include <FileUtils.h>
#include <Log.h>
#include <MacOSFunctions.h>

#include <QtCore/QTimer>
#include <MessageBox.h>
#include <OperationCompletionWaiter.h>
#include <SharedConstants.h>
#include <SharedUtils.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolBar>

#include <utility>

using namespace ORVANE_NAMESPACE;

namespace {

constexpr int kBoxHeight = 165;
// Host modes (the image view's headers bring the process engine's own
// ApplicationMode type, so the application's enumeration is not included).
constexpr int kStandalone = 1;
constexpr int kPhotoshop = 2;
constexpr int kAperture = 4;

// One processing-error box at a time, for the whole program.
bool s_errorBoxShown = false;

// Blocks the window at once for an open and releases it on every way out.
class CBlockDuringOpen
{
public:
    explicit CBlockDuringOpen(CMainWindowUiLocker *locker) : m_locker(locker)
    {
        if (m_locker)
            m_locker->block(false);
    }
    ~CBlockDuringOpen() { release(); }
    void release()
    {
        if (m_locker)
            m_locker->unblock(true);
        m_locker.clear();
    }

private:
    QPointer<CMainWindowUiLocker> m_locker;
};

// Opens the image in the engine and waits for "fileOpenCompleted(bool)".
bool openInEngine(IProcessEngine *engine, const COrvaneImageWrapperPtr &image, int mode)
{
    COperationCompletionWaiterWithResult waiter(engine->asQObject(), SIGNAL(fileOpenCompleted(bool)));
    engine->openImage(image, mode);
    waiter.startWaiting();
    return waiter.isOperationSuccess();
}

QString baseTitle()
{
    return QStringLiteral("%1.%2").arg(g_appTitle).arg(1);
}

// Observable in every run, with or without the logger: scripted and program
// tests wait for it.
void reportOpened(const QString &what)
{
    logLine('D', what);
    qInfo("%s", qPrintable(what));
}

bool isValidSize(const QSize &size)
{
    return size.width() >= 1 && size.height() >= 1;
}

} // namespace

bool CMainWindow::openImage(const COrvaneImageWrapperPtr &image, bool addToRecentFiles)
{
    if (!image || image->storedFilePath().isEmpty())
        return false;
    CBlockDuringOpen block(m_uiLocker);
    IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr;
    if (!engine) {
        ASSERT_X(false, QStringLiteral("no process engine to open the image"));
        return false;
    }
    if (engine->isPictureLoaded())
        storeDockLayout();
    const int mode = m_app->applicationMode();
    if (!openInEngine(engine, image, mode)) {
        CMessageBox::warning(this, tr("Sorry, file could not be opened"), kBoxHeight);
        return false;
    }
    const QString path = image->storedFilePath();
    reportOpened(QStringLiteral("Image opened: ") + path);

    ui.actionView_Double->setEnabled(true);
    ui.actionView_Single->setEnabled(true);
    if (ui.actionView_Double->isChecked())
        onViewDouble();
    else
        onViewSingle();
    if (mode == kStandalone)
        setCorrectionControlsVisible(true);
    if (!isValidSize(m_initialImageSize)) {
        m_initialImageSize = engine->originalImageSize();
        CPerformanceLogger::instance()->setPicture(m_initialImageSize, path);
    }
    m_openedImageFolder = QFileInfo(path).absolutePath();
    if (addToRecentFiles && mode == kStandalone && m_recentFilesMenu)
        m_recentFilesMenu->addItem(path);
    if (isMinimized())
        showNormal();
    return true;
}

bool CMainWindow::openHostImage(const COrvaneImageWrapperPtr &image)
{
    bool opened = false;
    if (image) {
        CBlockDuringOpen block(m_uiLocker);
        IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr;
        if (engine && openInEngine(engine, image, m_app->applicationMode())) {
            opened = true;
            const QSize size = image->size();
            reportOpened(QStringLiteral("Host image opened: %1 x %2").arg(size.width()).arg(size.height()));
            CUndoController::instance().createUndoCommand(QStringLiteral("Image is opened"));
            if (!isValidSize(m_initialImageSize))
                m_initialImageSize = engine->originalImageSize();
        }
        block.release();
        activateWindow();
    }
    if (!opened)
        CMessageBox::warning(this, tr("Sorry, file could not be opened"), kBoxHeight);
    return opened;
}

bool CMainWindow::openFolder(const QString &path)
{
    if (path.isEmpty() || !QDir().exists(path))
        return false;
    CDelayedCall::invokeWithArgs(0, this, "delayedDoOpenFolder", path, true);
    return true;
}

void CMainWindow::clearOpenedImage()
{
    delete m_zoomLevelLabel.data();
    if (m_uiLocker) {
        // Its destructor restores the interface and may still ask the window.
        CMainWindowUiLocker *locker = m_uiLocker;
        m_uiLocker = nullptr;
        delete locker;
    }
    switchToImageBrowser(true);
}

void CMainWindow::resetForNewImage()
{
    if (m_app && m_app->applicationMode() == kStandalone)
        storeDockLayout();
    IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr;
    if (engine)
        engine->resetBeforeOpen();
    m_initialImageSize = QSize(-1, -1);
    m_resultImageSize = QSize(-1, -1);
    m_afterShowsBefore = false;
    for (QLabel *label : {ui.labelSingleSize, ui.labelDBeforeSize, ui.labelDAfterSize})
        label->setText(QString());
    m_processingFinished = false;
    m_openErrorShown = false;
    setImageModified(false);
    setActionEnabledByRule(ui.action_Close, false);
    ui.graphicsViewSingle->resetForClosedImage();
    ui.graphicsViewDBefore->resetForClosedImage();
    ui.graphicsViewDAfter->resetForClosedImage();
    m_beforeScene->clearImage();
    m_afterScene->clearImage();
    // The new picture opens fitted: at the fit zoom the views follow the
    // new picture's fit when it arrives, whatever zoom the old one had.
    CZoomController::instance().onFit();
    m_app->correctionModuleHost()->resetForNewImage();
    CUndoController::instance().resetUndoStack();
    m_lastCorrectionKey.clear();
    onCorrectionOrModuleStateIsChanged();
    CHandTool::instance().setBlocked(true);
    setOpenedFileTitle(QString());
    setImageActionsEnabled(false);

    replaceUiLocker();
}

void CMainWindow::browseFolderOfFile(const QString &path)
{
    if (!m_app || m_app->applicationMode() != kStandalone)
        return;
    const QFileInfo file(path);
    if (!file.isFile()) {
        ASSERT(false);
        return;
    }
    m_openedImageFolder = file.absolutePath();
    setImageBrowserLocalDir(m_openedImageFolder, true, true);
}

bool CMainWindow::openMultipleImages()
{
    MacOSEnableMenuBar(false);
    QCoreApplication::processEvents();
    WindowActivator::activate(this);
    CMessageBox::warning(this, tr("Sorry but this application doesn't support opening multiply images"), kBoxHeight);
    MacOSEnableMenuBar(true);
    return true;
}

void CMainWindow::setImageActionsEnabled(bool enabled)
{
    m_imageActionsEnabled = enabled;
    for (QAction *action : {ui.actionSave_As, ui.action_Close, ui.actionRotate_Left, ui.actionRotate_Right,
                            ui.actionCompareBeforeVsAfter})
        setActionEnabledByRule(action, enabled);
    if (enabled) {
        ASSERT_X(!m_zoomLevelLabel, QStringLiteral("the zoom-level label exists already"));
        // It places itself centred, 18 pixels below the top of the page stack.
        // A child of the window, not of the stack: switching the stack's page
        // raises the new page over the stack's other children.
        auto *label = new CZoomLevelLabel(ui.stackedWidget, this);
        label->textLabel()->setAlignment(Qt::AlignCenter);
        label->layout()->setContentsMargins(0, 0, 0, 0);
        label->hide();
        m_zoomLevelLabel = label;
        CHandTool::instance().onHandTool();
    } else {
        delete m_zoomLevelLabel.data();
    }
    for (QAction *action : {ui.actionFitToZoom, ui.actionOneByOneZoom, ui.actionShowGridOverlay})
        setActionEnabledByRule(action, enabled);
}

void CMainWindow::setCorrectionControlsVisible(bool visible)
{
    const QList<QDockWidget *> docks = dockWidgets();
    if (visible) {
        restoreDockWidgetsState(this, docks);
        ui.settingsWidgetWithButton->setVisible(!dockedDockWidgets(docks).isEmpty());
    } else {
        storeDockLayout();
        for (QDockWidget *dock : docks)
            dock->hide();
        ui.settingsWidgetWithButton->hide();
    }
    ui.actionHide_Controls->setVisible(visible);
}

void CMainWindow::storeDockLayout()
{
    // On the browser page the docks are hidden: the stored layout is the editor's.
    if (ui.stackedWidget->currentWidget() != ui.pageImageBrowser)
        saveDockWidgetsState(dockWidgets());
}

void CMainWindow::setOpenedFileTitle(const QString &path)
{
    const int mode = m_app ? m_app->applicationMode() : 0;
    if (path.isEmpty() || mode == kPhotoshop || mode == kAperture) {
        setWindowTitle(baseTitle());
        return;
    }
    const QFileInfo file(path);
    logLine('D', QStringLiteral("Opened image file size: ") + QString::number(file.size()));
    setWindowTitle(baseTitle() + QStringLiteral(" - ") + file.fileName());
}

void CMainWindow::onFinishImageProcessing()
{
    // An open tool's view is not the edit: the mark waits for the tool to close.
    IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr;
    if (!isToolOpen())
        setImageModified(engine && engine->isPictureChanged());
    if (m_processingFinished)
        return;
    // The first processing that puts a picture on the before scene counts.
    if (!m_beforeScene || m_beforeScene->isEmpty())
        return;
    ui.settingsWidget->setEnabled(true);
    CHandTool::instance().setBlocked(false);
    m_processingFinished = true;
    // The history of the new image starts here.
    CUndoController &undo = CUndoController::instance();
    undo.resetUndoStack();
    undo.createUndoCommand();
    m_refusalTakenOut = RefusalTakenOut();
    setFocus(Qt::OtherFocusReason);
}

// The picture counts as changed, or unchanged again, as soon as the engine's
// parameters say so, not only when the rendering has been reported: a quit or
// another picture asked for in between (a slider's change waits 200 ms for its
// rendering, and the worker's report comes after the engine is idle) would
// otherwise drop a change without the save question.
void CMainWindow::onEngineParametersChanged()
{
    if (!m_processingFinished)
        return;
    // A state handed back (undo, redo, Escape) passes through states that
    // never existed: the one it ends in is judged once control returns.
    if (CUndoController::instance().busyCounter() > 0) {
        QMetaObject::invokeMethod(this, "onEngineParametersChanged", Qt::QueuedConnection);
        return;
    }
    if (isToolOpen())
        return;
    IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr;
    const bool changed = engine && engine->isPictureChanged();
    if (changed != m_modified)
        setImageModified(changed);
}

void CMainWindow::quitIfAskedDuringProcessing()
{
    if (!m_quitAfterProcessing)
        return;
    m_quitAfterProcessing = false;
    const bool confirmsSaveAs = std::exchange(m_deferredQuitConfirmsSaveAs, false);
    // After the other receivers of the end of processing.
    QTimer::singleShot(0, this, [this, confirmsSaveAs] {
        m_saveAsConfirmedForInput = confirmsSaveAs;
        closeApp();
        m_saveAsConfirmedForInput = false;
    });
}

void CMainWindow::onImageProcessingError(int errorCode)
{
    if (errorCode == 0 || errorCode == 3)
        return;
    if (m_processingFinished) {
        CUndoController &undo = CUndoController::instance();
        IProcessEngine *engine = m_app ? m_app->processEngine() : nullptr;
        // The step before a refused one can hold the same refusal (a tool
        // that another tool took over from applied in a step of its own): it
        // goes too, and the user has been told already, or is being told.
        auto takeOut = [&] {
            undo.removeLastStep();
            QUndoStack *stack = undo.undoStack();
            m_refusalTakenOut = {stack->index(), stack->count(), engine ? engine->serialize() : QByteArray(), errorCode};
        };
        const RefusalTakenOut &last = m_refusalTakenOut;
        if (engine && last.error == errorCode && last.index == undo.undoStack()->index()
            && last.count == undo.undoStack()->count() && last.parameters == engine->serialize()) {
            takeOut();
            return;
        }
        if (s_errorBoxShown)
            return;
        QString text;
        if (errorCode == 7) {
            text = tr("Perspective correction cannot be applied from current anchor points location");
        } else if (undo.undoStack()->undoText() == QLatin1String("Activate auto distortion correction")) {
            text = tr("Orvane Lineavo cannot find the EXIF data it needs in this file. It is probably not the "
                      "original image file.");
        } else {
            logError(QStringLiteral("Unhandled processing error, code = %1").arg(errorCode));
            text = tr("Image can not be processed with current parameters");
        }
        // Out before the box: behind it the window shows the state the user
        // returns to.
        s_errorBoxShown = true;
        takeOut();
        CMessageBox::critical(this, text, kBoxHeight);
        s_errorBoxShown = false;
        return;
    }
    if (m_openErrorShown)
        return;
    m_openErrorShown = true;
    CMessageBox::critical(this, tr("Sorry, file could not be opened"), kBoxHeight);
    if (!m_app || m_app->applicationMode() == kStandalone) {
        closeOpenedFile();
        return;
    }
    // A host gets no window on an image that never processed: the run ends with -1.
    m_app->endRunWithOpenFailure();
    close();
}

void CMainWindow::setImageModified(bool modified)
{
    // Observable in every run: program tests wait for it before they ask to quit.
    if (modified && !m_modified)
        qInfo("Picture modified");
    m_modified = modified;
    IProcessEngine *engine = modified && m_app ? m_app->processEngine() : nullptr;
    bool canSave = engine && engine->isPictureLoaded()
                   && m_app->correctionModuleHost()->currentCorrectionId() == emptyCorrectionId();
    if (canSave && m_app->applicationMode() != kPhotoshop) {
        const Orvane::FileFormat format = engine->inputFormat();
        canSave = (format == Orvane::kFileFormatJPEG || format == Orvane::kFileFormatTIFF)
                  && CESupportedFileFormat::isFormatSupported(format);
    }
    if (useActionSave())
        setActionEnabledByRule(ui.action_Save, canSave);
    ui.saveButton->setEnabled(canSave);
}

bool CMainWindow::isImageModified() const
{
    if (!m_app || m_app->applicationMode() != kStandalone || !m_modified)
        return m_modified;
    const QString opened = openedFilePath();
    if (opened.isEmpty())
        return m_modified;
    if (!m_recentFilesMenu) {
        ASSERT_X(false, QStringLiteral("Attempt to access not created CRecentItems object!"));
        return m_modified;
    }
    // Unsaved work keeps its file at the top of the recent files.
    const QStringList &recent = m_recentFilesMenu->items();
    if (recent.isEmpty() || !isEqualFileOrDirNames(QFileInfo(recent.first()), QFileInfo(opened), ComparePath))
        m_recentFilesMenu->addItem(opened);
    return m_modified;
}

void CMainWindow::setQuitEnabled(bool enabled)
{
    ui.action_Exit->setEnabled(enabled);
    enableWindowCloseButton(winId(), enabled);
}
