#pragma once
// The main window of the program, in every mode: the single and before/after
// views with zoom and the hand tool, the six correction modules with their
// panes in the settings dock and their tool panes in the strip under the
// views, the menus, the tool bar and the shortcuts. The base window supplies
// the file workflow. GUI thread only.
//
// Its bodies are spread over several sources: MainWindow.cpp (construction,
// life cycle, state reactions, editing commands), MainWindowImage.cpp
// (opening and closing images) and MainWindowScreen.cpp (rotation, view
// commands, screen modes and the dock's visibility). MainWindowScript.cpp
// holds the slots for test scripts; CMainWindowFilesNavigator the
// previous/next image of the Standalone mode.
#include "MainWindowForm.h"

#include <BaseMainWindow.h>
#include <CEDualString.h>
#include <IImageViewWindow.h>
#include <MacOSFunctions.h>

#include <QtCore/QByteArray>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QSharedPointer>
#include <QtCore/QSize>
#include <QtCore/QTime>
#include <QtScript/QScriptValue>

#include <memory>

class CApplication;
class CCheckForUpdateManager;
class CBaseGraphicsScene;
class CBaseGraphicsView;
class CBeforeAfterView;
class CBalloonMenuButton;
class CBeforeVsAfterSceneSwitcher;
class COrvaneImageWrapper;
class CCorrectionModuleHost;
class CGestureManager;
class IProcessEngine;
class CIntegerBubbleCESlider;
class CMainWindowUiLocker;
// Navigation and scripting.
class CMainWindowFilesNavigator;
class CRecentItems;
class CTriangleSignWidget;
class CThumbnailsView;
class CZoomLevelLabel;
class IViewInterface;
class QAction;
class QDockWidget;
class QKeyEvent;
class QMenu;
class QShortcut;
class QToolButton;

namespace DiskCache {
class CQImageDiskCache;
}

namespace ApplicationCommand {
enum SaveErrorCode : int;
}

class CMainWindow : public CBaseMainWindow, public CWindowFullScreenModeSwitchHandler_Abstract, public IImageViewWindow
{
    Q_OBJECT
public:
    // `application` is not owned and outlives the window; its mode is chosen.
    explicit CMainWindow(CApplication *application, QWidget *parent = nullptr);
    ~CMainWindow() override;

    CMainWindow *mainWindow() { return this; }

    // The base window's abstract operations.
    void setImageActionsEnabled(bool enabled) override;
    void browseFolderOfFile(const QString &path) override;
    void resetForNewImage() override;
    bool openImage(const QSharedPointer<COrvaneImageWrapper> &image, bool addToRecentFiles) override;
    bool openHostImage(const QSharedPointer<COrvaneImageWrapper> &image) override;
    bool openFolder(const QString &path) override;
    void clearOpenedImage() override;
    bool returnResultToPhotoshop() override;
    bool saveOpenedFileTo(const QString &path) override;
    // Saving and quitting (MainWindowSave.cpp): refuses while the user keeps
    // unsaved work, and waits for a save started by the quit itself.
    int canQuit() override;
    bool isQuitEnabled() const override;
    // Besides an unsaved edit, an open tool (its edit is judged once it has
    // closed) and files the background saver is still writing.
    bool hasWorkToLose() const override;
    void setImageModified(bool modified) override;
    bool isImageModified() const override;
    void setOpenedFileTitle(const QString &path) override;
    void saveWindowState() override;
    bool openMultipleImages() override;

    // Operations that other subsystems reach through the window.
    int availableDockHeight() const override;
    void setQuitEnabled(bool enabled) override;
    bool isCropToolInactive() const override;
    QList<IViewInterface *> imageViews() const override;
    void enableClosing(bool enable) override { setQuitEnabled(enable); }
    // Adds the crash-test actions when asked for on this machine or run.
    void registerCrashActions();

    // The full-screen notifications.
    void onEnteredFullScreenMode() override;
    void onExitedFullScreenMode() override;

    // The window's own part of every undo step: page and keyboard focus.
    QByteArray serializeOwnState() override;
    void deserializeOwnState(const QByteArray &state, bool flag, const QString &text) override;
    void deserialize(const QByteArray &state, bool flag, const QString &text) override;
    QString key() const override;

    // The minimum window size for an available screen rectangle.
    static QSize minimumSizeFor(const QRect &available);

    // File browser (MainWindowBrowser.cpp).
    struct DiskCacheDeleter
    {
        void operator()(DiskCache::CQImageDiskCache *cache) const;
    };
    using DiskCachePtr = std::unique_ptr<DiskCache::CQImageDiskCache, DiskCacheDeleter>;
    // The thumbnail cache of the browser pages, after "diskCacheLocation" and
    // "diskCacheMaxItemsCount" (3000, at least 2). It refuses to delete its
    // files. Null, with the warning "disk cache is unavailable", when it
    // cannot open its store.
    static DiskCachePtr createThumbnailDiskCache();

    // The form, for the window's companions and tests.
    Ui_MainWindow &form() { return ui; }
    CBaseGraphicsScene *afterScene() const { return m_afterScene; }
    CBaseGraphicsScene *beforeScene() const { return m_beforeScene; }
    CBeforeAfterView *currentView() const { return m_currentView; }
    CMainWindowUiLocker *uiLocker() const { return m_uiLocker; }
    // Navigation and scripting: the application, and the previous/next
    // navigator (null outside Standalone).
    CApplication *application() const { return m_app; }
    CMainWindowFilesNavigator *filesNavigator() const { return m_filesNavigator; }
    QList<QDockWidget *> dockWidgets() const;
    // Shows or hides the settings dock and column (the image editor's controls).
    void setCorrectionControlsVisible(bool visible);
    // Writes the docks' layout to the settings, unless the browser page hides them.
    void storeDockLayout();
    // Preferences and update check: the window's update-check client; never null.
    CCheckForUpdateManager *checkForUpdateManager() const { return m_checkForUpdateManager.data(); }

signals:
    void keyPressedSignal(QKeyEvent *pEvent);
    void keyReleasedSignal(QKeyEvent *pEvent);
    void resizeSignal();
    void toolStateIsChanged(bool isAnyToolActive);
    void updateCropSizeLabelUnits();
    void firstTimeShowed();
    void updateImageSavedStatistics(const QString &format);
    void screenModeChanged();
    // The saver's and this process's saves have all ended.
    void savesUnderWayEnded();

private slots:
    void setBackgroundColor(int color, bool saveChanges);
    void onImageProcessingError(int errorCode);
    void onFinishImageProcessing();
    void onEngineParametersChanged();
    void quitIfAskedDuringProcessing();
    void onInitialImageSizeChanged(QSize size);
    void onZoomChanged(double z, bool bIsUserInput);
    void onMinimize();
    void onMakeCrash();
    void onMakeImageSaverCrash();
    void onPreferences();
    void on_actionAbout_triggered();
    void onViewSingleManually();
    void onViewDoubleManually();
    void onApplyCorrectionByEnterKey();
    void onAfterLoResUpdated();
    void onThumbnailSizeValueChanged(CCEDualString, int val);
    void onZoomFileBrowserView(int delta);
    void onRecentFileWasRemoved(QFileInfo filePath);
    void onImageBrowserFolderWasRenamed(QFileInfo oldFolderPath, QFileInfo newFolderPath);
    void onImageBrowserFolderWasRemoved(QFileInfo folderPath);
    void onFileWasRenamed(QFileInfo oldFilename, QFileInfo newFilename);
    void delayedDoOpenFolder(QString folderPath);
    void onImageSaveComplete(QFileInfo inputFile, QFileInfo outputFile);
    void onLocalSaveEnded(quint64 id, bool saved, const QString &output);
    void lookAtSavesUnderWay();
    // A save ended: the way out that waits for the picture's saves looks again.
    void lookAtLeaveWait();
    void onImageSaveError(QFileInfo file, ApplicationCommand::SaveErrorCode error);

public slots:
    void onViewSingle();
    void onViewDouble();
    void onRotateLeft();
    void onRotateRight();
    void onPanBy(int dx, int dy);
    int getAppStartupTime();
    bool movePoint(QString name, int x, int y);
    bool movePointNormalized(QString name, QString sourceImagePath, float x, float y);
    QScriptValue getPointPosition(QString name);
    void scriptSliderUndoHelper(QString sliderName);
    bool isSaveEnabled();
    void showHideDockWidget(bool show);
    bool imageBrowserModeActive();
    void applyCurrentCorrectionAAT();
    void cancelCurrentCorrectionAAT();

private slots:
    void fillFileBrowserSortOrderMenu(QMenu *menu);
    void onFileBrowserSortOrderChanged(QAction *act);
    void onChangeScreenMode();
    void onKeyEscPressed();
    void onExitFullScreenMode();
    void onFullScreenMode();
    void onNormalScreenMode();
    void onScreenModeChanged();
    void onShowOrHideDockWidget();
    void onPinUnpinDockWidget();
    void onDockTopLevelChanged();
    void onOnlineUserGuide();
    void onGettingStarted();
    void onVisitWebSite();
    void onGridOverlayToggled();
    void onCropTool();
    void onUserWantsToOpenFile(QString filePath);
    void onUserWantsToOpenFolder(QString folderPath);
    void onUpdate_qss();
    // Navigation and scripting: the previous/next actions, re-evaluated by
    // the window's locker when it lifts.
    void updateFileNavigationButtons();
    void onUndo();
    void onRedo();
    void onCorrectionOrModuleStateIsChanged();
    void onAfterSceneRectChanged(QRectF rect);
    void onShowImageSizePropertyIsChanged();
    void onAfterViewIsSwithedToOtherScene();
    void onAfterViewIsSwithedToThisScene();
    void updateCursorOverScene();
    void onImageBrowserMode(bool checked);
    void onRecentImagesMode(bool checked);
    void onOpenFolder();
    void setImageBrowserLocalDir(QString newDir, bool addToRecent, bool bRescan);
    void setImageBrowserLocalDir(QString newDir, bool addToRecent);
    void loadThumbnailsSize();

public slots:
    void onResetAll();
    void setVisibilityTiltShiftLines();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // File browser (MainWindowBrowser.cpp).
    void setupFileBrowser();
    void closeFileBrowser();
    void retranslateFileBrowser();
    void showImageBrowserPage(QWidget *page, bool force);
    void placePageMarker();
    void updateFolderPathControl();
    void updateCloseActionToolTip(QAction *closeAction);
    void fitThumbnailSliderToWidth();
    CThumbnailsView *currentBrowserView() const;
    QString imageBrowserStartFolder() const;
    bool restoreExistingImageBrowserFolder();
    void returnBrowserToOpenedFolder();
    void refreshRecentFilesView();

    // Saving and quitting (MainWindowSave.cpp).
    void setupBackgroundSaving();
    bool askSaveOptions(int format, int *jpegQuality, bool *tiffCompress, bool *tiffConvert);
    bool isPhotoshopHostAlive() const;
    // Renders the corrected picture for the host and keeps it for the run to write.
    bool returnPixelsToPhotoshop();
    enum class SaveWithoutHost { Declined, Saved, NotSaved };
    // The host is gone: offers to save the picture to a file instead.
    SaveWithoutHost offerSaveWithoutHost();
    int returnResultOnQuit() override;
    HandBack handBackOnSave() override;
    void reportImageSaved(const QString &filePath);

    // Construction steps (MainWindow.cpp).
    void setupViews();
    void setupCorrectionModules();
    void setupActions();
    void setupToolBarAndNavigation();
    void setupSettingsPanel();
    void setupScripting();
    void retranslateCustomUi();
    void applyLanguageTweaks();
    void switchToImageBrowser(bool hideCorrectionControls);
    void replaceUiLocker();
    bool isImageOpen() const;
    QString currentCorrectionKey() const;
    void applyDockWidth();

    // State reactions.
    void updateImageSizeLabels();
    void updateEditActions();
    // The window's enabling rules; while the locker blocks, the decision is
    // kept for its unblock.
    void setActionEnabledByRule(QAction *action, bool enabled);
    void setActionEnabledByRule(QWidget *widget, bool enabled);
    bool isStandalone() const;
    CCorrectionModuleHost *host() const;
    IProcessEngine *engine() const;
    void showToolPane(const QString &correctionId);
    void clearLayout(QWidget *widget);
    void recordUndoStep(const QString &text);

    // Screen and dock (MainWindowScreen.cpp).
    bool rotateImage(bool clockwise);
    bool isInFullScreen() const;
    void placeFullScreenButton();
    void updateHideControlsAction();
    void updateShowHideControlsAction(bool moveCursor);
    void updateGridOverlayAction();
    void updateScreenModeTexts();
    void sendMouseTrackingChangeToChildren(const QObjectList &children);

    // Preferences and update check (MainWindowServices.cpp).
    void setupUpdateCheck();
    void scheduleUpdateCheck();

    CApplication *m_app;
    Ui_MainWindow ui;

    CGestureManager *m_gestureManager = nullptr;
    CBaseGraphicsScene *m_afterScene = nullptr;
    CBaseGraphicsScene *m_beforeScene = nullptr;
    CBeforeAfterView *m_currentView = nullptr;
    QToolButton *m_resetAllButton = nullptr;
    QToolButton *m_fullScreenButton = nullptr;
    QShortcut *m_escapeShortcut = nullptr;
    QShortcut *m_deferredQuitShortcut = nullptr;
    bool m_quitAfterProcessing = false;
    bool m_deferredQuitConfirmsSaveAs = false;
    QPointer<CZoomLevelLabel> m_zoomLevelLabel;
    CIntegerBubbleCESlider *m_thumbnailSizeSlider = nullptr;
    CRecentItems *m_recentFilesMenu = nullptr;
    CRecentItems *m_recentFoldersMenu = nullptr;
    QPointer<CBalloonMenuButton> m_sortButton;
    std::unique_ptr<CTriangleSignWidget> m_pageMarker;
    CMainWindowUiLocker *m_uiLocker = nullptr;
    CBeforeVsAfterSceneSwitcher *m_sceneSwitcher = nullptr;
    // Navigation and scripting.
    CMainWindowFilesNavigator *m_filesNavigator = nullptr;

    QSize m_initialImageSize = QSize(-1, -1);
    QSize m_resultImageSize = QSize(-1, -1);
    bool m_afterShowsBefore = false;
    QTime m_firstShowTime;
    bool m_firstShowPending = true;
    bool m_modified = false;
    bool m_imageActionsEnabled = false;
    bool m_processingFinished = false;
    bool m_openErrorShown = false;
    // The last refused step taken back out of the history: the history's
    // position and length after it, the engine's parameters it handed back
    // and the error. A refusal of those same parameters is the same one.
    struct RefusalTakenOut
    {
        int index = -1;
        int count = -1;
        QByteArray parameters;
        int error = 0;
    } m_refusalTakenOut;
    bool m_spacePan = false;
    bool m_forwardingEnter = false;
    bool m_sendingMenuEscape = false;
    QString m_lastCorrectionKey;
    QString m_imageBrowserLocalDir;
    QString m_openedImageFolder;
    QByteArray m_savedGeometry;
    bool m_wasMaximized = false;
    QRect m_geometryBeforeFullScreen;
    bool m_dockHiddenByMinimize = false;
    // Preferences and update check.
    QSharedPointer<CCheckForUpdateManager> m_checkForUpdateManager;

    // The way out (MainWindowSave.cpp).
    bool closeOpenTool() override;
    bool isToolOpen() const override;
    // The question about saves still under way, which closes by itself when
    // they have ended: Cancel (don't quit), Discard (quit without them) or
    // Ignore (they ended while it was open).
    int askAboutSavesUnderWay();
    // Files the background saver still holds, or is about to be sent.
    bool hasSavesUnderWay() const;
    // The quit waits for the saver to end its files, then closes the window,
    // or stays when one of them failed.
    void waitForSavesBeforeQuit();
    void onQuitWaitOver();
    // The quit's and the way out's wait: its time-out and the saver's reports
    // (made once), the time-out started and the window's input held.
    void startSavesWait();
    // Leaving the picture waits for its saves (see CBaseMainWindow::leavePicture).
    bool waitForPictureSaves(const WayOut &again) override;
    bool isWayOutAnswered() const override { return m_leaveWaiting || m_leaveGoingOn; }
    void onLeaveWaitOver();
    // The end of the quit's or the way out's wait: the window takes input again.
    void endSavesWait();
    // What a wait shows while it runs: a line that says what it waits for.
    void showSavesWait(bool shown);
    // Names the pictures handed over that a way out did not open.
    static QString notOpenedText(const QStringList &files);
    // A quit takes over from a way out that waits: the way out is dropped.
    void dropLeaveWait();
    // The views' and menus' requests that leave the picture, carried on as a whole after its saves.
    void openPictureFromView(const QString &filePath, bool fromRecent);
    void showFolderAfterClosing(const QString &folder);

    // Saving and quitting.
    bool m_discardingPendingSaves = false;
    // Saves handed to the saver since the way out under way began.
    int m_savesConfirmedOnWayOut = 0;
    bool m_wayOutUnderway = false;
    // The quit's wait: a save that failed meanwhile, the saver's end while it
    // held a file, the time-out.
    bool m_quitWaitFailed = false;
    // A save its caller waits for (a host's, a script's) is under way.
    bool m_savingHere = false;
    bool m_quitWaitSaverEnded = false;
    // Its failure is being shown.
    bool m_quitWaitEnding = false;
    QTimer *m_quitWaitTimer = nullptr;
    // A way out of the picture waits for the picture's saves: what it goes on
    // with once they are all written, and the count of its failed saves when it began.
    bool m_leaveWaiting = false;
    WayOut m_leaveAgain;
    int m_leaveFailedBefore = 0;
    // It goes on after its wait, with the answer it had.
    bool m_leaveGoingOn = false;
    // The pictures handed over to the request carried on, and those of the
    // requests it replaced, which are not opened.
    QStringList m_leaveHandOver;
    QStringList m_leaveNotOpened;
    QLabel *m_savesWaitLabel = nullptr;
    // Set while a save is being handed to the saver, and when the saver
    // refused it at once.
    bool m_handingOverSave = false;
    bool m_handOverFailed = false;

    // File browser.
    DiskCachePtr m_diskCache;
    QAction *m_sortByShootingDateAction = nullptr;
    QAction *m_sortByModificationDateAction = nullptr;
    QAction *m_sortAlphabeticallyAction = nullptr;
    QAction *m_sortByFileTypeAction = nullptr;
    QAction *m_sortAscendingAction = nullptr;
    QAction *m_sortDescendingAction = nullptr;
};
